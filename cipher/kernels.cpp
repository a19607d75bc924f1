// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/kernels.h"

#include "cpu/cpu_features.h"

namespace brelix {

#if BRELIX_HAVE_AVX2_KERNELS
#define BRELIX_PICK(call) (useAvx2() ? avx2::call : plain::call)
#else
#define BRELIX_PICK(call) (plain::call)
#endif

Utf8Scan scanUtf8(std::string_view piece, char next) {
  return BRELIX_PICK(scanUtf8(piece, next));
}

std::size_t transformUtf8(const LayoutCipher& form, Utf8Writing writing, std::string_view piece,
                          char next, std::size_t step, char* out) {
  return BRELIX_PICK(transformUtf8(form, writing, piece, next, step, out));
}

void transformLayout(const LayoutCipher& form, char16_t* text, std::size_t size, std::size_t step) {
  BRELIX_PICK(transformLayout(form, text, size, step));
}

#undef BRELIX_PICK

}  // namespace brelix
