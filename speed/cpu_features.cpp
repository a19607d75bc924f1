// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/cpu_features.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace brelix {
namespace {

// Settles how wide the vector loops may be: the lesser of what the processor reports and the
// ceiling read from BRELIX_KERNELS. useAvx2() and useAvx512() both ask kernelWidth(), so their
// answers cannot disagree. This comparison folds only ASCII capitals, and only in value, so name
// must be given in lower case.
bool sameIgnoringCase(std::string_view value, std::string_view name) {
  return std::equal(value.begin(), value.end(), name.begin(), name.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

}  // namespace

KernelWidth kernelCeiling(const char* value) {
  if (value == nullptr) return KernelWidth::kAvx512;
  if (sameIgnoringCase(value, "plain")) return KernelWidth::kPlain;
  if (sameIgnoringCase(value, "avx2")) return KernelWidth::kAvx2;
  return KernelWidth::kAvx512;
}

KernelWidth processorKernelWidth() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (!__builtin_cpu_supports("avx2")) return KernelWidth::kPlain;
  if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")) {
    return KernelWidth::kAvx512;
  }
  return KernelWidth::kAvx2;
#else
  return KernelWidth::kPlain;
#endif
}

KernelWidth kernelWidth() {
  // std::min relies on the enumerators rising from kPlain to kAvx512: with "avx512" on a processor
  // that has only AVX2, min(kAvx2, kAvx512) is kAvx2.
  static const KernelWidth width =
      std::min(processorKernelWidth(), kernelCeiling(std::getenv("BRELIX_KERNELS")));
  return width;
}

bool useAvx2() {
  return kernelWidth() >= KernelWidth::kAvx2;
}

bool useAvx512() {
  return kernelWidth() == KernelWidth::kAvx512;
}

}  // namespace brelix
