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

// Whether those loops may look their tables up with AVX-512 VBMI's byte permutes: where
// useAvx2() does and the processor has AVX-512 VBMI, VL and BW. BRELIX_NO_AVX2 turns them off
// too, so that the tests run with it check the AVX2 lookups on this machine.
bool useAvx512();

}  // namespace brelix
