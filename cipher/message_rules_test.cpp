// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/message_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brelix {
namespace {

using std::string_view_literals::operator""sv;

// The ends as the pipelines' steps define them, one step after the other on a 16-bit text.
std::u16string settledByTheSteps(std::u16string text, bool finalLineBreak) {
  while (text.starts_with(u"\r\n")) text.erase(0, 2);
  if (finalLineBreak && !text.ends_with(u"\r\n")) text += u"\r\n";
  while (text.ends_with(u"\r\n\r\n")) text.erase(text.size() - 2);
  return text;
}

// ASCII bytes as the cipher reads them: with the line-break translation an LF becomes CR LF unless
// a CR stands before it; under Web Fix the spaces go.
std::u16string read(std::string_view bytes, EndsRules rules) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (rules.dropSpaces && b == ' ') continue;
    if (rules.lfIsLineBreak && b == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += u'\r';
    text += static_cast<char16_t>(b);
  }
  return text;
}

std::u16string kept(std::string_view bytes, const Ends& ends, EndsRules rules) {
  const auto begin = static_cast<std::size_t>(ends.begin);
  const auto cut = static_cast<std::size_t>(ends.cut);
  return read(bytes.substr(begin, cut - begin), rules) + (ends.addLineBreak ? u"\r\n" : u"");
}

TEST(SettleEndsTest, CutsAtTheLineBreaksOfATable) {
  struct Case {
    std::u16string_view text;
    std::uint64_t begin;
    std::uint64_t cut;
    bool decryptingAdds;  // a line break, where the text keeps none at its end
  };
  const Case cases[] = {
      {u""sv, 0, 0, true},
      {u"\r\n\r\n"sv, 4, 4, true},
      {u"\r\n\r\nab\r\n\r\n"sv, 4, 8, false},
      {u"ab\r\n"sv, 0, 4, false},
      {u"ab\n\n"sv, 0, 4, true},           // lone LFs are no line breaks
      {u"\n\r\nab"sv, 0, 5, true},         // nor is a lone LF at the start
      {u" \r\nab"sv, 0, 5, true},          // a space keeps the start
      {u"ab\r\n \r\n"sv, 0, 7, false},     // a last line of a space stays
      {u"ab\r\r\n\r\n"sv, 0, 5, false},    // CR CR LF: the second CR begins the line break
      {u"ab\r\n\r"sv, 0, 5, true},         // a lone CR at the end ends no line
      {u"\r\n\n\r\n\r\n"sv, 2, 5, false},  // a lone LF left at the start, then one line break
  };
  for (const Case& c : cases) {
    const std::string name(c.text.begin(), c.text.end());
    EXPECT_EQ(settleEnds(c.text, {}), (Ends{c.begin, c.cut, false})) << name;
    EXPECT_EQ(settleEnds(c.text, {false, false, true}), (Ends{c.begin, c.cut, c.decryptingAdds}))
        << name;
  }
}

// Every text of up to eight bytes from CR, LF, space and a letter, under every rule: what
// settleEnds keeps of the bytes reads as what the steps keep of the text that the bytes read as.
TEST(SettleEndsTest, MatchesTheStepsOverEveryShortText) {
  constexpr char kBytes[] = {'\r', '\n', ' ', 'a'};
  std::string bytes;
  std::size_t checked = 0;
  const auto check = [&] {
    for (int r = 0; r < 8; ++r) {
      const EndsRules rules{(r & 1) != 0, (r & 2) != 0, (r & 4) != 0};
      const Ends ends = settleEnds(std::string_view(bytes), rules);
      ASSERT_LE(ends.begin, ends.cut);
      ASSERT_LE(ends.cut, bytes.size());
      ASSERT_EQ(kept(bytes, ends, rules),
                settledByTheSteps(read(bytes, rules), rules.finalLineBreak))
          << "bytes \"" << bytes << "\", rules " << r;
      ++checked;
    }
  };
  const auto all = [&](auto& self, std::size_t length) -> void {
    check();
    if (length == 8) return;
    for (char b : kBytes) {
      bytes.push_back(b);
      self(self, length + 1);
      bytes.pop_back();
    }
  };
  all(all, 0);
  EXPECT_EQ(checked, 8u * (1 + 4 + 16 + 64 + 256 + 1024 + 4096 + 16384 + 65536));
}

TEST(EightCharacterLimitTest, OnlyARunOfEightLosesItsTrailingSpaces) {
  struct Case {
    std::string_view run;
    std::size_t kept;
  };
  const Case cases[] = {
      {"abc     ", 3}, {"a b c d ", 7}, {"ab  cd  ", 6}, {"        ", 0},
      {"abcdefg~", 8}, {"abcdefgh", 8}, {"abc    ", 7},  {"abc      ", 9},
      {"", 0},         {" ", 1},        {"       a", 8}, {"a~      ", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eightCharacterLimit(c.run), c.kept) << '"' << c.run << '"';
    const std::u16string wide(c.run.begin(), c.run.end());
    EXPECT_EQ(eightCharacterLimit(wide), c.kept) << '"' << c.run << "\" as a 16-bit text";
  }
}

// A piece of a run in which the places from `limit` on give nothing: its control characters all
// stay where they stand, among the printable characters kept.
TEST(KeepPlacesBelowTest, DropsThePrintablePlacesFromTheLimitOn) {
  struct Case {
    std::string_view text;
    std::uint64_t first;  // the place of the text's first printable character in the run
    std::uint64_t limit;
    std::string_view kept;
  };
  const Case cases[] = {
      {"a\r\nbc", 0, 2, "a\r\nb"}, {"ab  cd  ", 0, 6, "ab  cd"},
      {"abc", 0, 3, "abc"},        {"abc", 0, 9, "abc"},
      {"abc", 3, 3, ""},           {"\r\nab\r\n", 5, 6, "\r\na\r\n"},
      {"\tx\ty", 0, 0, "\t\t"},    {"", 0, 0, ""},
      {"xyz", 2, 4, "xy"},         {"\x7F\x7F", 0, 1, "\x7F"},
  };
  for (const Case& c : cases) {
    std::string bytes(c.text);
    bytes.resize(keepPlacesBelow(bytes.data(), bytes.size(), c.first, c.limit));
    EXPECT_EQ(bytes, c.kept) << '"' << c.text << "\" from " << c.first << " below " << c.limit;
    std::u16string wide(c.text.begin(), c.text.end());
    wide.resize(keepPlacesBelow(wide.data(), wide.size(), c.first, c.limit));
    EXPECT_EQ(wide, std::u16string(c.kept.begin(), c.kept.end()))
        << '"' << c.text << "\" as a 16-bit text";
  }
  // A 16-bit value above the bytes' range is printable too.
  std::u16string text = u"\u20AC\r\n\uFFFF";
  text.resize(keepPlacesBelow(text.data(), text.size(), 0, 1));
  EXPECT_EQ(text, u"\u20AC\r\n");
}

}  // namespace
}  // namespace brelix
