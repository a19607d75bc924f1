// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brelix {
namespace {

struct TextCase {
  const char* name;
  std::u16string text;
  std::u16string charsOnly;
  std::int32_t sum;
};

TEST(TextUtilitiesTest, CharsOnlyCountCharsAndStrSumWAgree) {
  const TextCase cases[] = {
      {"empty", u"", u"", 0},
      {"abc", u"abc", u"abc", 97 * 1 + 98 * 2 + 99 * 3},
      {"space keeps its position", u"a bc", u"a bc", 787},
      {"tab keeps its position", u"a\tbc", u"abc", 787},
      {"ab", u"ab", u"ab", 293},
      {"ba", u"ba", u"ba", 292},
      {"line breaks only", u"\r\n\r\n", u"", 0},
      {"spaces only", u"    ", u"    ", 0},
      {"e acute counts its Windows-1252 code", u"a\u00E9", u"a\u00E9", 97 + 233 * 2},
      {"control characters of every kind", u"\x01x\x1Fy\x7F", u"xy\x7F",
       120 * 2 + 121 * 4 + 127 * 5},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(CharsOnly(c.text), c.charsOnly) << c.name;
    EXPECT_EQ(CountChars(c.text), c.charsOnly.size()) << c.name;
    EXPECT_EQ(countPrintableAndSpaces(c.text).spaces,
              static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), u' ')))
        << c.name;
    EXPECT_EQ(StrSumW(c.text), c.sum) << c.name;
  }
}

TEST(TextUtilitiesTest, RevStrReversesSixteenBitValues) {
  EXPECT_EQ(RevStr(u"\r\n\r\n"), u"\n\r\n\r");
  EXPECT_EQ(RevStr(u""), u"");
  EXPECT_EQ(RevStr(u"x"), u"x");
  const std::u16string surrogatePair = u"a\U0001F600";
  EXPECT_EQ(RevStr(surrogatePair), (std::u16string{surrogatePair[2], surrogatePair[1], u'a'}));
  EXPECT_EQ(RevStr(RevStr(u"Heron#2\r\n")), u"Heron#2\r\n");
}

TEST(AnsiCodeTest, FollowsWindows1252) {
  struct Case {
    char16_t c;
    int code;
  };
  const Case cases[] = {
      {u'\t', 9},       {u' ', 32},       {u'~', 126},
      {u'\x7F', 127},   {u'\u20AC', 128}, {u'\u201A', 130},
      {u'\u0178', 159}, {u'\u00A0', 160}, {u'\u00E9', 233},
      {u'\u00FF', 255}, {u'\u0081', 63},  {u'\u0080', 63},
      {u'\u009D', 63},  {u'\u0100', 63},  {char16_t{0xD83D}, 63},
      {u'\uFFFF', 63},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ansiCode(c.c), c.code) << "U+" << std::hex << static_cast<int>(c.c);
  }
}

TEST(StrSumWTest, RefusesSumsAboveTheSigned32BitLimit) {
  // 5,838 tildes sum to 126 * 5838 * 5839 / 2 = 2,147,549,166, just past the limit; 5,837 fit.
  const std::u16string fits(5837, u'~');
  const std::u16string tooLong(5838, u'~');
  ASSERT_TRUE(StrSumW(fits).has_value());
  EXPECT_EQ(*StrSumW(fits), 126LL * 5837 * 5838 / 2);
  EXPECT_FALSE(StrSumW(tooLong).has_value());
  // Code 255 passes the limit from 4,104 characters on.
  EXPECT_TRUE(StrSumW(std::u16string(4103, u'\u00FF')).has_value());
  EXPECT_FALSE(StrSumW(std::u16string(4104, u'\u00FF')).has_value());
  // A sum of exactly 2,147,483,647 is still a sum: 5,837 tildes, "+" at 5,838, "+" at 9,745.
  std::u16string exact = fits + u"+" + std::u16string(9745 - 5838 - 1, u' ') + u"+";
  ASSERT_EQ(exact.size(), 9745u);
  EXPECT_EQ(StrSumW(exact), 2147483647);
  exact.back() = u',';
  EXPECT_FALSE(StrSumW(exact).has_value()) << "one more than the limit";
  // A sum far beyond 64 bits is still refused rather than wrapped.
  EXPECT_FALSE(StrSumW(std::u16string(1 << 22, u'~')).has_value());
}

}  // namespace
}  // namespace brelix
