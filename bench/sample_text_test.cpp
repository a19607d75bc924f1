// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "bench/sample_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "speed/kernels.h"

namespace brelix {
namespace {

using Generator = std::string (*)(std::size_t);

struct Kind {
  const char* name;
  Generator generate;
};

constexpr Kind kKinds[] = {
    {"plain", sampleText},
    {"accented", accentedSampleText},
    {"words", randomWordsText},
    {"long lines", longLinesText},
};

// Every size up to a few lines, then the sizes that the benchmark is run with by hand.
std::vector<std::size_t> sizes() {
  std::vector<std::size_t> all;
  for (std::size_t bytes = 0; bytes <= 1200; ++bytes) all.push_back(bytes);
  for (const std::size_t bytes : {4095, 4096, 65537, 1 << 20}) all.push_back(bytes);
  return all;
}

// The benchmark feeds these texts to brelix-cli, which refuses a cut character: each must be
// whole UTF-8 of exactly the size asked for, ending in one LF, whatever the size.
TEST(SampleText, EverySizeIsWholeUtf8EndingInOneLineBreak) {
  for (const Kind& kind : kKinds) {
    for (const std::size_t bytes : sizes()) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(bytes) + " bytes");
      const std::string text = kind.generate(bytes);
      ASSERT_EQ(text.size(), bytes);
      ASSERT_FALSE(scanUtf8(text, '\0').error.has_value());
      if (bytes == 0) continue;
      ASSERT_EQ(text.back(), '\n');
      if (bytes > 1) {
        ASSERT_NE(text[bytes - 2], '\n') << "a blank last line";
      }
    }
  }
}

// The sizes above would prove nothing about cut characters if the accented text held none near
// its end.
TEST(SampleText, AccentedTextHoldsWideCharactersUpToItsEnd) {
  const std::string text = accentedSampleText(1000);
  const std::string_view tail = std::string_view(text).substr(900);
  std::size_t wide = 0;
  for (const char c : tail) wide += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
  EXPECT_GT(wide, 10u);
}

TEST(SampleText, TheSameSizeGivesTheSameText) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(kind.generate(5000), kind.generate(5000));
  }
}

}  // namespace
}  // namespace brelix
