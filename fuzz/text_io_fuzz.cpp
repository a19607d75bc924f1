// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix-cli's UTF-8 reading and writing, with and without the line-break translation.
//
// Input: one byte (bit 0: exact, no translation; bits 1..3: how many cuts), one byte per cut
// (the length of a piece handed to Utf8Reader), then the bytes to read. The same bytes, taken
// two at a time as 16-bit values, are also written.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/text_io.h"
#include "cli/utf8_encoding.h"
#include "fuzz/fuzz_input.h"

namespace brelix::fuzz {
namespace {

struct Decoded {
  std::u16string text;
  std::optional<std::uint64_t> errorOffset;
};

// Strict UTF-8 as Unicode defines it, one sequence at a time. A sequence that is cut short, has
// a continuation byte out of its range, or starts with a byte that starts nothing is invalid
// from its first byte on.
Decoded referenceDecode(std::string_view bytes, LineBreaks lineBreaks) {
  Decoded out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    int length = 1;
    unsigned char low = 0x80, high = 0xBF;
    char32_t value = b;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, value = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, value = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else if (b >= 0x80) {
      out.errorOffset = i;
      return out;
    }
    for (int j = 1; j < length; ++j) {
      const unsigned char next =
          i + j < bytes.size() ? static_cast<unsigned char>(bytes[i + j]) : 0;
      if (i + j >= bytes.size() || next < (j == 1 ? low : 0x80) || next > (j == 1 ? high : 0xBF)) {
        out.errorOffset = i;
        return out;
      }
      value = (value << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    if (value > 0xFFFF) {
      out.text.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      out.text.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
      const bool loneLf = value == u'\n' && (out.text.empty() || out.text.back() != u'\r');
      if (lineBreaks == LineBreaks::kTranslated && loneLf) out.text.push_back(u'\r');
      out.text.push_back(static_cast<char16_t>(value));
    }
  }
  return out;
}

void appendUtf8(std::string& out, char32_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

bool isHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Lone surrogates have no UTF-8 form and are written as U+FFFD.
std::u16string withoutLoneSurrogates(std::u16string_view text) {
  std::u16string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (isHighSurrogate(out[i]) && i + 1 < out.size() && isLowSurrogate(out[i + 1])) {
      ++i;
    } else if (isHighSurrogate(out[i]) || isLowSurrogate(out[i])) {
      out[i] = u'\uFFFD';
    }
  }
  return out;
}

std::string referenceEncode(std::u16string_view text, LineBreaks lineBreaks) {
  const std::u16string clean = withoutLoneSurrogates(text);
  std::string out;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const char16_t c = clean[i];
    if (lineBreaks == LineBreaks::kTranslated && c == u'\r' && i + 1 < clean.size() &&
        clean[i + 1] == u'\n') {
      continue;  // the LF that follows is written alone
    }
    if (isHighSurrogate(c)) {
      appendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (clean[++i] - 0xDC00));
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

// Each CR LF as the LF alone, as writing with the translation does.
template <typename Text>
void writeLineBreaksAsLf(Text& text) {
  using Char = typename Text::value_type;
  const Char crlf[] = {Char{'\r'}, Char{'\n'}, Char{}};
  for (std::size_t at = text.find(crlf); at != Text::npos; at = text.find(crlf, at)) {
    text.erase(at, 1);
  }
}

std::string collectBlocks(std::u16string_view text, LineBreaks lineBreaks) {
  std::string out;
  const bool accepted = encodeUtf8(text, lineBreaks, [&out](std::string_view block) {
    BRELIX_FUZZ_CHECK(!block.empty() && block.size() <= kWriteBlockSize);
    out += block;
    return true;
  });
  BRELIX_FUZZ_CHECK(accepted);
  return out;
}

void checkWrite(std::u16string_view text, LineBreaks lineBreaks) {
  const std::string bytes = encodeUtf8(text, lineBreaks);
  BRELIX_FUZZ_CHECK(bytes == referenceEncode(text, lineBreaks));
  BRELIX_FUZZ_CHECK(collectBlocks(text, lineBreaks) == bytes);

  int calls = 0;
  const bool accepted = encodeUtf8(text, lineBreaks, [&calls](std::string_view) {
    ++calls;
    return false;
  });
  BRELIX_FUZZ_CHECK(calls == (bytes.empty() ? 0 : 1) && accepted == bytes.empty());

  // What was written reads back exactly.
  const Result<std::u16string, Utf8Error> decoded = decodeUtf8(bytes, LineBreaks::kExact);
  BRELIX_FUZZ_CHECK(decoded.ok());
  const std::u16string& back = decoded.value();
  std::u16string expected = withoutLoneSurrogates(text);
  if (lineBreaks == LineBreaks::kTranslated) writeLineBreaksAsLf(expected);
  BRELIX_FUZZ_CHECK(back == expected);
}

// The result does not depend on where the input is cut.
void checkPieces(std::string_view bytes, const std::vector<std::size_t>& cuts,
                 LineBreaks lineBreaks, const Decoded& expected) {
  const bool ok = !expected.errorOffset.has_value();
  std::u16string pieces = u"kept";
  Utf8Reader reader(lineBreaks, pieces);
  Utf8Status fed;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    const std::size_t length = std::min(cut, bytes.size() - at);
    if (Utf8Status piece = reader.feed(bytes.substr(at, length)); fed.ok()) fed = piece;
    at += length;
  }
  if (Utf8Status piece = reader.feed(bytes.substr(at)); fed.ok()) fed = piece;
  BRELIX_FUZZ_CHECK(fed.ok() || !ok);
  const Utf8Status finished = reader.finish();
  BRELIX_FUZZ_CHECK(finished.ok() == ok);
  if (ok) {
    BRELIX_FUZZ_CHECK(pieces == u"kept" + expected.text);
  } else {
    BRELIX_FUZZ_CHECK(finished.error().offset == *expected.errorOffset);
    const Utf8Status more = reader.feed("a");
    BRELIX_FUZZ_CHECK(!more.ok() && more.error().offset == *expected.errorOffset);
  }
}

void checkTextIo(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t head = input.takeByte();
  const LineBreaks lineBreaks = head & 1 ? LineBreaks::kExact : LineBreaks::kTranslated;
  std::vector<std::size_t> cuts((head >> 1) & 7);
  for (std::size_t& cut : cuts) cut = input.takeByte();
  const std::string_view bytes = input.restBytes();

  const Decoded expected = referenceDecode(bytes, lineBreaks);
  const Result<std::u16string, Utf8Error> whole = decodeUtf8(bytes, lineBreaks);
  const bool ok = whole.ok();
  BRELIX_FUZZ_CHECK(ok == !expected.errorOffset.has_value());
  if (ok) {
    BRELIX_FUZZ_CHECK(whole.value() == expected.text);
  } else {
    BRELIX_FUZZ_CHECK(whole.error().offset == *expected.errorOffset);
  }

  checkPieces(bytes, cuts, lineBreaks, expected);

  if (ok) {
    std::string written = encodeUtf8(whole.value(), lineBreaks);
    std::string original(bytes);
    if (lineBreaks == LineBreaks::kTranslated) writeLineBreaksAsLf(original);
    BRELIX_FUZZ_CHECK(written == original);
  }

  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  checkWrite(units, lineBreaks);
}

}  // namespace
}  // namespace brelix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brelix::fuzz::checkTextIo(data, size);
  return 0;
}
