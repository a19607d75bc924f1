// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The UTF-8 rules against the encoding itself: bytes start with a sequence exactly when they
// start with the shortest encoding of a Unicode scalar value, checked over every run of one or
// two bytes, every three-byte run with a lead from E0 to EF and many four-byte runs with a lead
// from F0 up.

#include "speed/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brelix::utf8 {
namespace {

static_assert(sequenceAt("\xE2\x82\xAC", 0).length == 3);
static_assert(sequenceAt("\xE2\x82\xAC", 0).codePoint == U'\u20AC');

// Where the last sequence before an end starts, and whether the end cuts it in two.
TEST(Utf8Test, LastLeadBeforeAnEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t back;
    bool runsPast;
    bool startsNone;
  };
  const Case cases[] = {
      {"nothing before the end", "", 0, false, false},
      {"ASCII", "ab", 1, false, false},
      {"a whole two-byte character", "a\xC3\xA9", 2, false, false},
      {"a two-byte lead alone", "a\xC3", 1, true, false},
      {"three bytes of four", "\xF0\x9F\x98", 3, true, false},
      {"a whole four-byte character", "\xF0\x9F\x98\x80", 0, false, false},
      {"two bytes of three", "\xE2\x82", 2, true, false},
      {"a whole three-byte character", "\xE2\x82\xAC", 3, false, false},
      {"C0 starts none", "a\xC0", 1, false, true},
      {"F5 starts none", "\xF5\x80", 2, false, true},
      {"continuation bytes alone", "\x80\x80", 0, false, false},
  };
  for (const Case& c : cases) {
    const LastLead last = lastLeadBefore(c.bytes);
    EXPECT_EQ(last.back, c.back) << c.name;
    EXPECT_EQ(last.runsPast(), c.runsPast) << c.name;
    EXPECT_EQ(last.startsNone(), c.startsNone) << c.name;
  }
  // Never further back than the bytes that may be read: the lead three back is out of reach.
  const std::string bytes = "\xF0\x9F\x98";
  const LastLead reach = lastLeadBefore(2, [&](std::size_t back) { return bytes[3 - back]; });
  EXPECT_EQ(reach.back, 0u);
}

// Of the bytes that lead a sequence, exactly the four-byte leads give a surrogate pair.
TEST(Utf8Test, SurrogatePairLeadsAreTheFourByteLeads) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (leadByte(byte).length == 0) continue;
    EXPECT_EQ(leadsSurrogatePair(byte), utf16Length(leadByte(byte).length) == 2) << b;
  }
}

// The shortest encoding of a scalar value, written out from the bit layout of each length.
std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool isScalarValue(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The value that the bytes' payload bits spell, whatever the lead byte claims, and whether the
// bytes are the shortest encoding of that value.
bool isShortestEncoding(const std::string& bytes, char32_t* value) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t ones = lead < 0x80   ? 0
                           : lead < 0xC0 ? 1
                           : lead < 0xE0 ? 2
                           : lead < 0xF0 ? 3
                                         : 4;
  if (ones == 1 || (ones == 0 ? 1 : ones) != bytes.size()) return false;
  char32_t c = lead & (0x7Fu >> ones);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3Fu);
  }
  *value = c;
  return isScalarValue(c) && encode(c) == bytes;
}

// The sequence at the start of the bytes is the one prefix that is a shortest encoding, if any.
void expectSequenceExactlyWhenShortestEncoding(const std::string& bytes) {
  std::size_t length = 0;
  char32_t value = 0;
  for (std::size_t n = 1; n <= bytes.size() && length == 0; ++n) {
    if (isShortestEncoding(bytes.substr(0, n), &value)) length = n;
  }
  const Sequence sequence = sequenceAt(bytes, 0);
  ASSERT_EQ(sequence.length, length) << ::testing::PrintToString(bytes);
  if (length != 0) {
    ASSERT_EQ(std::uint32_t{sequence.codePoint}, std::uint32_t{value})
        << ::testing::PrintToString(bytes);
  }
}

TEST(Utf8Test, RunsOfUpToThreeBytesStartWithASequenceExactlyWhenTheyStartWithAnEncoding) {
  for (int a = 0; a < 256; ++a) {
    expectSequenceExactlyWhenShortestEncoding(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      expectSequenceExactlyWhenShortestEncoding(two);
      if (a < 0xE0 || a > 0xEF) continue;  // only a three-byte lead can make three bytes one
      for (int c = 0; c < 256; ++c)
        expectSequenceExactlyWhenShortestEncoding(two + static_cast<char>(c));
    }
  }
}

TEST(Utf8Test, FourByteRunsWithEveryLeadFromF0Up) {
  for (int a = 0xF0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c : {0x41, 0x80, 0x9F, 0xBF, 0xC2}) {
        for (int d : {0x20, 0x80, 0xA5, 0xBF, 0xF0}) {
          expectSequenceExactlyWhenShortestEncoding({static_cast<char>(a), static_cast<char>(b),
                                                     static_cast<char>(c), static_cast<char>(d)});
        }
      }
    }
  }
}

TEST(Utf8Test, EveryScalarValueComesBackFromItsEncoding) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!isScalarValue(c)) continue;
    const std::string bytes = encode(c) + "x";
    const Sequence sequence = sequenceAt(bytes, 0);
    ASSERT_EQ(sequence.length, bytes.size() - 1) << std::hex << std::uint32_t{c};
    ASSERT_EQ(std::uint32_t{sequence.codePoint}, std::uint32_t{c});
    ASSERT_EQ(utf16Length(sequence.length), c > 0xFFFF ? 2u : 1u);
  }
}

// What the streaming form cuts its chunks by: a lead byte's length alone, before the bytes
// after it are there to look at; and a sequence cut short by the end of the bytes.
TEST(Utf8Test, LeadBytesAndCutsShort) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const std::size_t expected = b < 0x80   ? 1
                                 : b < 0xC2 ? 0
                                 : b < 0xE0 ? 2
                                 : b < 0xF0 ? 3
                                 : b < 0xF5 ? 4
                                            : 0;
    EXPECT_EQ(leadByte(byte).length, expected) << std::hex << b;
    EXPECT_EQ(isContinuation(byte), b >= 0x80 && b < 0xC0) << std::hex << b;
  }
  EXPECT_EQ(sequenceAt("ab\xF0\x9F\x98", 2).length, 0u);
  EXPECT_EQ(sequenceAt("ab\xF0\x9F\x98\x80", 2).length, 4u);
  EXPECT_EQ(sequenceAt("\xC3", 0).length, 0u);
}

}  // namespace
}  // namespace brelix::utf8
