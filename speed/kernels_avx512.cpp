// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// kAvx512Kernels: the loops of kernels_avx2_loops.inc, compiled for processors with AVX-512
// VBMI and VBMI2.
#define BRELIX_KERNELS_AVX512 1
#include "speed/kernels_avx2_loops.inc"
