// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/kernels.h"

#include "speed/cpu_features.h"

namespace brelix {
namespace {

const Kernels& choose() {
#if BRELIX_HAVE_AVX2_KERNELS
  if (useAvx2()) return kAvx2Kernels;
#endif
  return kPlainKernels;
}

}  // namespace

const Kernels& kernels() {
  static const Kernels& chosen = choose();
  return chosen;
}

}  // namespace brelix
