// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// What the stress tests share: generated inputs (nothing large is stored in the repository), and
// a comparison of long texts that names the first difference instead of printing megabytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brelix::stress {

// Ordinary text: words of ASCII letters and digits, with now and then a grave accent, a tilde, an
// accented letter, a euro sign and punctuation, in lines of up to 80 characters, each ended by
// `lineBreak` (empty for a single line). Exactly `size` characters long; the same for the same
// seed.
inline std::u16string ordinaryText(std::size_t size, std::u16string_view lineBreak,
                                   std::uint32_t seed) {
  static constexpr char16_t kRare[] = u"`~\u00E9\u20AC,.;:!?'\"()-";
  // xorshift64*: tens of millions of characters want a cheaper generator than mt19937.
  std::uint64_t state = 0x9E3779B97F4A7C15u ^ seed;
  auto next = [&state] {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1Du) >> 32);
  };
  std::u16string text;
  text.reserve(size);
  std::uint32_t lineEnd = 40 + next() % 40;
  std::size_t column = 0;
  while (text.size() < size) {
    if (!lineBreak.empty() && column >= lineEnd) {
      text.append(lineBreak);
      column = 0;
      lineEnd = 40 + next() % 40;
      continue;
    }
    const std::uint32_t r = next();
    char16_t c;
    if (r % 7 == 0) {
      c = u' ';
    } else if (r % 53 == 0) {
      c = kRare[(r >> 8) % (std::size(kRare) - 1)];
    } else {
      c = static_cast<char16_t>((r >> 8) % 10 == 0 ? u'0' + (r >> 12) % 10 : u'a' + (r >> 12) % 26);
    }
    text.push_back(c);
    ++column;
  }
  text.resize(size);
  return text;
}

// Equal texts, or where the first difference is.
template <typename Text>
::testing::AssertionResult sameText(const Text& a, const Text& b) {
  if (a == b) return ::testing::AssertionSuccess();
  const auto difference = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  return ::testing::AssertionFailure()
         << "sizes " << a.size() << " and " << b.size() << ", first difference at " << difference;
}

}  // namespace brelix::stress
