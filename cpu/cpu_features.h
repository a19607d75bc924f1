// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Whether the loops that take 32 bytes or characters at a time may use AVX2.
//
// They do where the processor has it, unless the environment variable BRELIX_NO_AVX2 is set:
// the tests run once more with it set, so that the plain loops, the only ones on processors
// without AVX2, are checked on this machine too. The answer is fixed at the first call.

namespace brelix {

bool useAvx2();

// Whether those loops may take 64 bytes at a time in AVX-512 registers, with VBMI's byte permutes
// for the table lookups and VBMI2's expand and compress: where useAvx2() does and the processor
// has AVX-512 VBMI, VBMI2, VL and BW. BRELIX_NO_AVX2 turns them off too, so that the tests run
// with it check the AVX2 loops on this machine.
bool useAvx512();

}  // namespace brelix
