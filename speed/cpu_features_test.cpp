// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/cpu_features.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace brelix {
namespace {

// Checks how the switch is read, from literal values, then the resulting width under whatever
// processor and environment the test runs in. The first test calls kernelCeiling() directly and so
// neither needs nor fixes the width that kernelWidth() keeps. The second does not set the
// variable, which would change nothing once that width is fixed, but reads it and expects
// accordingly.
TEST(KernelCeilingTest, EachValueOfTheSwitchSetsItsCeiling) {
  struct Case {
    const char* value;
    KernelWidth ceiling;
  };
  const Case cases[] = {
      {nullptr, KernelWidth::kAvx512},  // unset
      {"", KernelWidth::kAvx512},
      {"plain", KernelWidth::kPlain},
      {"PLAIN", KernelWidth::kPlain},
      {"avx2", KernelWidth::kAvx2},
      {"AvX2", KernelWidth::kAvx2},
      {"avx512", KernelWidth::kAvx512},
      {"AVX512", KernelWidth::kAvx512},
      // Unknown: no ceiling, as if unset. A name is matched whole, never by its start or end.
      {"plai", KernelWidth::kAvx512},
      {"plainer", KernelWidth::kAvx512},
      {" plain", KernelWidth::kAvx512},
      {"avx", KernelWidth::kAvx512},
      {"avx2 ", KernelWidth::kAvx512},
      {"1", KernelWidth::kAvx512},
      {"sse2", KernelWidth::kAvx512},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kernelCeiling(c.value), c.ceiling) << (c.value ? c.value : "(unset)");
  }
}

TEST(KernelWidthTest, TheSwitchHoldsTheLoopsBackButNeverWidensThem) {
  const char* value = std::getenv("BRELIX_KERNELS");
  const KernelWidth processor = processorKernelWidth();
  EXPECT_LE(kernelWidth(), processor);
  // Only an exact "plain" and an unset variable have an exact expectation here; under "avx2", say,
  // the bound above and the two agreements below are what is checked.
  if (value != nullptr && std::string_view(value) == "plain") {
    EXPECT_EQ(kernelWidth(), KernelWidth::kPlain);
  } else if (value == nullptr) {
    EXPECT_EQ(kernelWidth(), processor);
  }
  EXPECT_EQ(useAvx2(), kernelWidth() >= KernelWidth::kAvx2);
  EXPECT_EQ(useAvx512(), kernelWidth() == KernelWidth::kAvx512);
}

}  // namespace
}  // namespace brelix
