// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/text.h"

#include <algorithm>
#include <limits>

namespace brelix {
namespace {

// Windows-1252 bytes 0x80..0x9F and the characters they stand for. The five bytes that the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) have no character.
struct HighByte {
  char16_t character;
  std::uint8_t code;
};
constexpr HighByte kWindows1252High[] = {
    {u'\u20AC', 0x80}, {u'\u201A', 0x82}, {u'\u0192', 0x83}, {u'\u201E', 0x84}, {u'\u2026', 0x85},
    {u'\u2020', 0x86}, {u'\u2021', 0x87}, {u'\u02C6', 0x88}, {u'\u2030', 0x89}, {u'\u0160', 0x8A},
    {u'\u2039', 0x8B}, {u'\u0152', 0x8C}, {u'\u017D', 0x8E}, {u'\u2018', 0x91}, {u'\u2019', 0x92},
    {u'\u201C', 0x93}, {u'\u201D', 0x94}, {u'\u2022', 0x95}, {u'\u2013', 0x96}, {u'\u2014', 0x97},
    {u'\u02DC', 0x98}, {u'\u2122', 0x99}, {u'\u0161', 0x9A}, {u'\u203A', 0x9B}, {u'\u0153', 0x9C},
    {u'\u017E', 0x9E}, {u'\u0178', 0x9F},
};
constexpr std::uint8_t kNoByte = 63;  // "?"

}  // namespace

std::uint8_t ansiCode(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  for (const HighByte& high : kWindows1252High) {
    if (high.character == c) return high.code;
  }
  return kNoByte;
}

std::u16string CharsOnly(std::u16string_view Str) {
  std::u16string result;
  result.reserve(Str.size());
  for (char16_t c : Str) {
    if (isPrintable(c)) result.push_back(c);
  }
  return result;
}

std::size_t CountChars(std::u16string_view text) {
  return countPrintableAndSpaces(text).printable;
}

PrintableCount countPrintableAndSpaces(std::u16string_view text) {
  // 16-bit counts per block of at most 65,535 characters let the compiler count a whole vector
  // of characters per instruction; the pipelines count every message once.
  constexpr std::size_t kBlock = 0xFFFF;
  PrintableCount count;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = std::min(text.size(), i + kBlock);
    std::uint16_t printable = 0;
    std::uint16_t spaces = 0;
    for (; i < end; ++i) {
      printable = static_cast<std::uint16_t>(printable + (isPrintable(text[i]) ? 1 : 0));
      spaces = static_cast<std::uint16_t>(spaces + (text[i] == kSpace ? 1 : 0));
    }
    count.printable += printable;
    count.spaces += spaces;
  }
  return count;
}

std::optional<std::int32_t> StrSumW(std::u16string_view Str) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < Str.size(); ++i) {
    if (Str[i] > kSpace) {
      sum += std::uint64_t{ansiCode(Str[i])} * (i + 1);
      // Stopping early keeps the sum from wrapping, however long the text.
      if (sum > kLimit) return std::nullopt;
    }
  }
  return static_cast<std::int32_t>(sum);
}

std::u16string RevStr(std::u16string_view text) {
  return std::u16string(text.rbegin(), text.rend());
}

}  // namespace brelix
