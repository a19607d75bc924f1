// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// kAvx2Kernels: the loops of kernels_avx2_loops.inc for AVX2. Where the processor also has
// AVX-512 VBMI and VBMI2 (useAvx512()), each function hands its work to kAvx512Kernels.
#include "speed/kernels_avx2_loops.inc"
