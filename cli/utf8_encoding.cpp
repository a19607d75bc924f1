// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/utf8_encoding.h"

namespace brelix {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
// The most bytes that one 16-bit value, or a surrogate pair, gives.
constexpr std::size_t kLongestSequence = 4;

}  // namespace

bool encodeUtf8(std::u16string_view text, LineBreaks lineBreaks,
                const std::function<bool(std::string_view)>& sink) {
  const bool translated = lineBreaks == LineBreaks::kTranslated;
  const char16_t* in = text.data();
  const std::size_t size = text.size();
  std::string block(kWriteBlockSize, '\0');
  char* out = block.data();
  std::size_t used = 0;

  std::size_t i = 0;
  while (i < size) {
    if (kWriteBlockSize - used < kLongestSequence) {
      if (!sink(std::string_view(out, used))) return false;
      used = 0;
    }
    const char16_t c = in[i++];
    if (c < 0x80) {
      if (c == kCr && translated && i < size && in[i] == kLf) continue;  // the LF is written next
      out[used++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[used++] = static_cast<char>(0xC0 | (c >> 6));
      out[used++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && i < size && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
      const char32_t codePoint = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (in[i++] - 0xDC00);
      out[used++] = static_cast<char>(0xF0 | (codePoint >> 18));
      out[used++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      out[used++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      out[used++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      const char16_t unit = (c >= 0xD800 && c <= 0xDFFF) ? kReplacementCharacter : c;
      out[used++] = static_cast<char>(0xE0 | (unit >> 12));
      out[used++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out[used++] = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return used == 0 || sink(std::string_view(out, used));
}

std::string encodeUtf8(std::u16string_view text, LineBreaks lineBreaks) {
  std::string bytes;
  encodeUtf8(text, lineBreaks, [&bytes](std::string_view block) {
    bytes.append(block);
    return true;
  });
  return bytes;
}

}  // namespace brelix
