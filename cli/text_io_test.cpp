// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/text_io.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cli/utf8_encoding.h"

namespace brelix {
namespace {

std::u16string decoded(std::string_view bytes, LineBreaks lineBreaks) {
  Result<std::u16string, Utf8Error> text = decodeUtf8(bytes, lineBreaks);
  EXPECT_TRUE(text.ok()) << "offset " << (text.ok() ? 0 : text.error().offset);
  return text.ok() ? std::move(text).value() : std::u16string();
}

TEST(DecodeUtf8Test, ValidInput) {
  struct Case {
    std::string_view bytes;
    std::u16string_view translated;
    std::u16string_view exact;
  };
  const Case cases[] = {
      {"", u"", u""},
      {"a\nb", u"a\r\nb", u"a\nb"},
      {"a\r\nb", u"a\r\nb", u"a\r\nb"},
      {"\n\n", u"\r\n\r\n", u"\n\n"},
      {"\n\r", u"\r\n\r", u"\n\r"},
      {"\r", u"\r", u"\r"},
      {"\r\r\n", u"\r\r\n", u"\r\r\n"},
      {std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3),
       std::u16string_view(u"a\0b", 3)},
      // The shortest and longest value of each sequence length, and the edges of the surrogate
      // gap, which is encoded around and not into.
      {"\x7F\xC2\x80\xDF\xBF", u"\x7F\u0080\u07FF", u"\x7F\u0080\u07FF"},
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", u"\u0800\uD7FF\uE000\uFFFF",
       u"\u0800\uD7FF\uE000\uFFFF"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF", u"\U00010000\U0010FFFF"},
      {"caf\xC3\xA9 \xE2\x82\xAC\n\xF0\x9F\x98\x80", u"caf\u00E9 \u20AC\r\n\U0001F600",
       u"caf\u00E9 \u20AC\n\U0001F600"},
      // A byte-order mark is a character like any other.
      {"\xEF\xBB\xBFx", u"\uFEFFx", u"\uFEFFx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoded(c.bytes, LineBreaks::kTranslated), c.translated) << c.bytes;
    EXPECT_EQ(decoded(c.bytes, LineBreaks::kExact), c.exact) << c.bytes;
  }
}

TEST(DecodeUtf8Test, RefusesInvalidInputAtTheStartOfTheSequence) {
  const std::string plain(37, 'p');  // long enough for the block-wise path
  struct Case {
    std::string bytes;
    std::uint64_t offset;
  };
  const Case cases[] = {
      {"\x80", 0},                     // continuation byte without a lead byte
      {"\xC3\xA9\xA9", 2},             // one continuation byte too many
      {"ab\xC0\x80", 2},               // overlong forms
      {"\xC1\xBF", 0},                 //
      {"\xE0\x9F\xBF", 0},             //
      {"\xF0\x8F\xBF\xBF", 0},         //
      {"x\xED\xA0\x80", 1},            // encoded surrogates
      {"\xED\xBF\xBF", 0},             //
      {"\xF4\x90\x80\x80", 0},         // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},         //
      {"\xFF", 0},                     //
      {"\xE2\x28\xA1", 0},             // lead byte followed by a non-continuation
      {"abc\xF0\x9F\x98z", 3},         //
      {"xy\xE2\x82", 2},               // cut short by the end of the input
      {plain + "\xC3", 37},            //
      {plain + "\n\xA0" + plain, 38},  //
  };
  for (const Case& c : cases) {
    for (LineBreaks lineBreaks : {LineBreaks::kTranslated, LineBreaks::kExact}) {
      const Result<std::u16string, Utf8Error> text = decodeUtf8(c.bytes, lineBreaks);
      ASSERT_FALSE(text.ok()) << c.bytes;
      EXPECT_EQ(text.error().offset, c.offset) << c.bytes;
    }
  }
}

// A piece of input and what it decodes to (line breaks translated); texts made of random pieces
// put every kind of byte at every place of the block-wise path and of a piece boundary.
struct Piece {
  std::string bytes;
  std::u16string text;
};

std::pair<std::string, std::u16string> randomText(std::mt19937& rng, const Piece* pieces,
                                                  std::size_t count) {
  std::uniform_int_distribution<std::size_t> pick(0, count - 1);
  std::uniform_int_distribution<int> run(0, 40);
  std::pair<std::string, std::u16string> text;
  for (int n = 0; n < 30; ++n) {
    const int plain = run(rng);
    for (int i = 0; i < plain; ++i) {
      text.first.push_back(static_cast<char>('a' + i % 26));
      text.second.push_back(static_cast<char16_t>(u'a' + i % 26));
    }
    const Piece& piece = pieces[pick(rng)];
    text.first += piece.bytes;
    text.second += piece.text;
  }
  return text;
}

TEST(DecodeUtf8Test, ResultDoesNotDependOnHowTheInputIsCut) {
  const Piece pieces[] = {
      {"\n", u"\r\n"},
      {"\r\n", u"\r\n"},
      {"\rz", u"\rz"},
      {"\t", u"\t"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  std::mt19937 rng(11);
  for (int n = 0; n < 200; ++n) {
    const auto [bytes, expected] = randomText(rng, pieces, std::size(pieces));
    ASSERT_EQ(decoded(bytes, LineBreaks::kTranslated), expected) << bytes;
    // Cut into pieces of random sizes, down to single bytes.
    std::u16string text = u"kept:";
    Utf8Reader reader(LineBreaks::kTranslated, text);
    std::uniform_int_distribution<std::size_t> size(0, n % 2 ? 3 : 70);
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t piece = std::min(size(rng), bytes.size() - at);
      ASSERT_TRUE(reader.feed(std::string_view(bytes).substr(at, piece)).ok());
      at += piece;
    }
    ASSERT_TRUE(reader.finish().ok());
    ASSERT_EQ(text, u"kept:" + expected) << bytes;
  }
}

TEST(DecodeUtf8Test, ErrorOffsetCountsAcrossPieces) {
  // "ab" "\xE2\x82" "x": the sequence starts at offset 2 of the whole input.
  std::u16string text;
  Utf8Reader reader(LineBreaks::kExact, text);
  EXPECT_TRUE(reader.feed("ab").ok());
  EXPECT_TRUE(reader.feed("\xE2\x82").ok());
  const Utf8Status failed = reader.feed("x");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().offset, 2u);
  const Utf8Status after = reader.feed("ok");
  ASSERT_FALSE(after.ok()) << "a failed reader accepts nothing more";
  EXPECT_EQ(after.error().offset, 2u);
  EXPECT_FALSE(reader.finish().ok());

  Utf8Reader cutShort(LineBreaks::kExact, text);
  EXPECT_TRUE(cutShort.feed("abc\xF0\x9F").ok());
  EXPECT_TRUE(cutShort.feed("\x98").ok());
  const Utf8Status finished = cutShort.finish();
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error().offset, 3u);
}

TEST(EncodeUtf8Test, Output) {
  struct Case {
    std::u16string_view text;
    std::string_view translated;
    std::string_view exact;
  };
  const Case cases[] = {
      {u"", "", ""},
      {u"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {u"\r\r\n\n\r", "\r\n\n\r", "\r\r\n\n\r"},
      {u"\x7F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {std::u16string_view(u"\0", 1), std::string_view("\0", 1), std::string_view("\0", 1)},
      // Lone surrogates have no UTF-8 form.
      {u"a\xD800", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
      {u"\xDC00z\xD83D\xD83D\xDE00", "\xEF\xBF\xBDz\xEF\xBF\xBD\xF0\x9F\x98\x80",
       "\xEF\xBF\xBDz\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeUtf8(c.text, LineBreaks::kTranslated), c.translated)
        << ::testing::PrintToString(c.text);
    EXPECT_EQ(encodeUtf8(c.text, LineBreaks::kExact), c.exact) << ::testing::PrintToString(c.text);
  }
}

TEST(EncodeUtf8Test, EveryKindOfCharacterAtEveryPlace) {
  const Piece pieces[] = {
      {"\n", u"\r\n"},
      {"\n", u"\n"},
      {"\rz", u"\rz"},
      {"\t", u"\t"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xEF\xBF\xBDz", u"\xDBFFz"},
  };
  std::mt19937 rng(12);
  for (int n = 0; n < 200; ++n) {
    const auto [expected, text] = randomText(rng, pieces, std::size(pieces));
    ASSERT_EQ(encodeUtf8(text, LineBreaks::kTranslated), expected)
        << ::testing::PrintToString(text);
  }
}

TEST(EncodeUtf8Test, HandsOverBlocksAndStopsWhenTheSinkFails) {
  std::u16string text;
  while (text.size() < 3 * kWriteBlockSize) text += u"line \u00E9\u20AC\U0001F600\r\n";
  std::string joined;
  std::size_t calls = 0;
  EXPECT_TRUE(encodeUtf8(text, LineBreaks::kTranslated, [&](std::string_view block) {
    EXPECT_LE(block.size(), kWriteBlockSize);
    EXPECT_FALSE(block.empty());
    joined += block;
    ++calls;
    return true;
  }));
  EXPECT_EQ(joined, encodeUtf8(text, LineBreaks::kTranslated));
  EXPECT_GE(calls, 4u);

  calls = 0;
  EXPECT_FALSE(encodeUtf8(text, LineBreaks::kTranslated, [&](std::string_view) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1u);
}

TEST(TextIoTest, RoundTrip) {
  // Exact: any text without lone surrogates comes back. Translated: any text whose line breaks
  // are all CR LF comes back.
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> code(0, 0x10FFFF);
  for (int n = 0; n < 300; ++n) {
    std::u16string text;
    for (int i = 0; i < 50; ++i) {
      const char32_t c = static_cast<char32_t>(i % 3 ? code(rng) % 200 : code(rng));
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (c == u'\r' || c == u'\n') {
        text += u"\r\n";
      } else if (c >= 0x10000) {
        text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        text.push_back(static_cast<char16_t>(c));
      }
    }
    for (LineBreaks lineBreaks : {LineBreaks::kTranslated, LineBreaks::kExact}) {
      ASSERT_EQ(decoded(encodeUtf8(text, lineBreaks), lineBreaks), text);
    }
  }
}

}  // namespace
}  // namespace brelix
