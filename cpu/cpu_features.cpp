// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cpu/cpu_features.h"

#include <cstdlib>

namespace brelix {

bool useAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx2 =
      __builtin_cpu_supports("avx2") && std::getenv("BRELIX_NO_AVX2") == nullptr;
  return avx2;
#else
  return false;
#endif
}

bool useAvx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx512 =
      useAvx2() && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  return avx512;
#else
  return false;
#endif
}

}  // namespace brelix
