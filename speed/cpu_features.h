// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// Which loops take 32 or 64 bytes or characters at a time, and the switch that holds them back.
//
// The loops use the widest registers the processor has, up to a ceiling the environment
// variable BRELIX_KERNELS sets: "plain" (no vector loops, as on a processor without AVX2),
// "avx2" (AVX2 at most, AVX-512 left unused) or "avx512" (whatever the processor has, as when
// the variable is unset). The switch only holds back, never asks for instructions the processor
// lacks, and changes no output: the tests run once more with BRELIX_KERNELS=plain, so that the
// plain loops are checked on a processor with AVX2 too. The answer is fixed at the first call.

namespace brelix {

// Widest first, so that a ceiling and what the processor has compare with <.
enum class KernelWidth { kPlain, kAvx2, kAvx512 };

// The ceiling that a value of BRELIX_KERNELS sets, nullptr standing for unset. The names are
// taken in any case; an empty, unset or unknown value sets none (kAvx512): a mistyped value
// costs nothing but speed, and refusing to run over a switch that changes no output would help
// nobody.
KernelWidth kernelCeiling(const char* value);

// The widest loops this processor has, whatever the switch says.
KernelWidth processorKernelWidth();

// The widest loops the program runs: what the processor has, held to BRELIX_KERNELS' ceiling.
KernelWidth kernelWidth();

// kernelWidth() is kAvx2 or wider.
bool useAvx2();

// Whether those loops may take 64 bytes at a time in AVX-512 registers, with VBMI's byte permutes
// for the table lookups and VBMI2's expand and compress: where the processor has AVX2 and
// AVX-512 VBMI, VBMI2, VL and BW, and BRELIX_KERNELS is neither "plain" nor "avx2".
bool useAvx512();

}  // namespace brelix
