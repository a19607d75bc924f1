// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Text utilities of the cipher engine.
//
// A text is a sequence of 16-bit character values (std::u16string), positions 1-based in the
// comments below. A printable character has a value of 32 (the space) or more; a control
// character a value below 32. A line break is the pair CR LF; a lone CR or LF is only a control
// character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brelix {

constexpr char16_t kSpace = u' ';

inline bool isPrintable(char16_t c) {
  return c >= kSpace;
}

// The character code that enters key arithmetic: the character's byte in Windows-1252, fixed for
// every build and machine so that both correspondents derive the same keyed alphabets. A
// character without a Windows-1252 byte gives 63 ("?"). Codes 32..126 give their own value;
// e with acute accent (U+00E9) gives 233, the euro sign (U+20AC) gives 128.
std::uint8_t ansiCode(char16_t c);

// The printable characters of `Str`, in their order.
// Example: CharsOnly(u"a\tb\r\nc") == u"abc".
std::u16string CharsOnly(std::u16string_view Str);

// How many printable characters the text holds; equals CharsOnly(text).size().
std::size_t CountChars(std::u16string_view text);

// CountChars of the text and, in the same pass, how many of those characters are spaces; their
// difference is CountChars of the text with every space removed.
struct PrintableCount {
  std::size_t printable = 0;
  std::size_t spaces = 0;
};
PrintableCount countPrintableAndSpaces(std::u16string_view text);

// The weighted sum of `Str`: over every character above the space, its ansiCode times its
// position. Spaces and control characters add nothing but keep their positions.
// Example: StrSumW(u"a bc") == 97*1 + 98*3 + 99*4 == 787.
// Returns nullopt when the sum would pass 2,147,483,647: such a text has no weighted sum.
std::optional<std::int32_t> StrSumW(std::u16string_view Str);

// The characters of the text in reverse order, by 16-bit value: CR LF comes out as LF CR.
std::u16string RevStr(std::u16string_view text);

}  // namespace brelix
