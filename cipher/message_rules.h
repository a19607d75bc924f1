// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The rules that shape a message beyond its characters' transform: what is dropped at its ends,
// how many characters are deciphered, and which of them a run of eight loses. Written once for
// the in-memory pipelines, which hold a 16-bit text, and the streaming form, which reads UTF-8
// bytes across blocks with Web Fix's spaces and LF line breaks still in them.
//
// A line break is the pair CR LF; a lone CR or LF is only a control character.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "cipher/line_breaks.h"
#include "cipher/text.h"

namespace brelix {

// A grave accent of the message becomes an apostrophe (the edit); "~" and every code above it
// fold to the grave accent for enciphering; a deciphered grave accent comes back as "~".
inline constexpr char16_t kGrave = u'`';
inline constexpr char16_t kApostrophe = u'\'';
inline constexpr char16_t kTilde = u'~';

// What a printable code of the edited message is enciphered as: one of GAS.
constexpr char16_t foldedForEnciphering(char16_t c) {
  return c == kGrave ? kApostrophe : c >= kTilde ? kGrave : c;
}

// What a deciphered character of GAS comes back as.
constexpr char16_t restoredTilde(char16_t d) {
  return d == kGrave ? kTilde : d;
}

// A text as settleEnds reads it: its length and its codes by position, as std::u16string_view
// gives them, or the streaming form's bytes. Only the positions near the ends are read.
template <typename T>
concept EndsText = requires(const T& text) {
  { text.at(text.size()) } -> std::convertible_to<char32_t>;
};

// How a text shows its line breaks and what its end needs.
struct EndsRules {
  // Web Fix is still to come: every space is as if it were not there, also between the CR and
  // the LF of a line break.
  bool dropSpaces = false;
  // Every LF is a whole line break, with the CR right before it if there is one: UTF-8 read with
  // the line-break translation, which makes CR LF of each LF and of each CR LF.
  bool lfIsLineBreak = false;
  // Decryption: a text that does not end in a line break gets one.
  bool finalLineBreak = false;
};

// What the pipelines keep of a text: its codes [begin, cut), then a line break when
// addLineBreak. What lies outside is line breaks and, with dropSpaces, spaces.
struct Ends {
  std::uint64_t begin = 0;
  std::uint64_t cut = 0;
  bool addLineBreak = false;

  bool operator==(const Ends&) const = default;
};

namespace ends_detail {

template <EndsText Text>
bool isDropped(const Text& text, decltype(text.size()) at, EndsRules rules) {
  return rules.dropSpaces && text.at(at) == kSpace;
}

}  // namespace ends_detail

// Where the text is left once its leading line breaks are dropped: the first code that is
// neither part of one nor, with dropSpaces, a space before one.
template <EndsText Text>
std::uint64_t afterLeadingLineBreaks(const Text& text, EndsRules rules) {
  using Pos = decltype(text.size());
  const Pos size = text.size();
  const auto skipDropped = [&](Pos at) {
    while (at < size && ends_detail::isDropped(text, at, rules)) ++at;
    return at;
  };
  for (Pos p = 0;;) {
    const Pos q = skipDropped(p);
    if (q == size) return p;
    const auto c = text.at(q);
    // With lfIsLineBreak an LF reached here follows no CR (only an LF, a space or nothing), so
    // it is a whole line break; a CR makes one only with the LF right after it.
    if (rules.lfIsLineBreak && c == kLf) {
      p = q + 1;
      continue;
    }
    if (c != kCr) return p;
    const Pos r = rules.lfIsLineBreak ? q + 1 : skipDropped(q + 1);
    if (r == size || text.at(r) != kLf) return p;
    p = r + 1;
  }
}

// The end of the first of the line breaks in which the text ends, none of them before `begin`;
// nothing when it ends in none. Cutting the text there leaves exactly one line break at its end.
template <EndsText Text>
std::optional<std::uint64_t> afterFirstTrailingLineBreak(const Text& text, std::uint64_t begin,
                                                         EndsRules rules) {
  using Pos = decltype(text.size());
  const Pos floor = static_cast<Pos>(begin);
  const auto skipDropped = [&](Pos at) {
    while (at > floor && ends_detail::isDropped(text, at - 1, rules)) --at;
    return at;
  };
  std::optional<std::uint64_t> kept;
  for (Pos end = text.size();;) {
    const Pos q = skipDropped(end);
    if (q == floor || text.at(q - 1) != kLf) return kept;
    const Pos lf = q - 1;
    Pos start = lf;
    if (rules.lfIsLineBreak) {
      if (lf > floor && text.at(lf - 1) == kCr) start = lf - 1;
    } else {
      const Pos r = skipDropped(lf);
      if (r == floor || text.at(r - 1) != kCr) return kept;
      start = r - 1;
    }
    kept = lf + 1;
    end = start;
  }
}

// The ends of a message or cipher text: leading line breaks dropped, trailing blank lines cut to
// one line break, and with finalLineBreak a line break added where there is none.
// Example: settleEnds(u"\r\n\r\nab\r\n\r\n"sv, {}) == Ends{4, 8, false}: "ab" and one CR LF.
template <EndsText Text>
Ends settleEnds(const Text& text, EndsRules rules) {
  Ends ends;
  ends.begin = afterLeadingLineBreaks(text, rules);
  const std::optional<std::uint64_t> kept = afterFirstTrailingLineBreak(text, ends.begin, rules);
  ends.cut = kept.value_or(text.size());
  ends.addLineBreak = rules.finalLineBreak && !kept;
  return ends;
}

// N of a text to decipher: its printable characters, less its spaces under Web Fix, which
// removes them before anything else; the steps between touch only line breaks.
// Example: printablesAfterWebFix(10, 3, true) == 7.
constexpr std::uint64_t printablesAfterWebFix(std::uint64_t printable, std::uint64_t spaces,
                                              bool webFix) {
  return webFix ? printable - spaces : printable;
}

// The deciphered run whose trailing spaces are dropped has exactly this many characters.
inline constexpr std::size_t kEightCharacterRun = 8;

// Whether a deciphered run of N characters may lose any: deciphering N characters only to
// keep them all is worth skipping for every other N.
constexpr bool underEightCharacterRule(std::uint64_t N) {
  return N == kEightCharacterRun;
}

// How many of a deciphered run's characters stay: all but, in a run of exactly eight, its
// trailing spaces. `run` holds its codes by position (a 16-bit text or bytes).
// Example: eightCharacterLimit(u"ab  cd  "sv) == 6; eightCharacterLimit(u"ab  cd   "sv) == 9.
template <typename Run>
std::size_t eightCharacterLimit(const Run& run) {
  std::size_t kept = run.size();
  if (!underEightCharacterRule(kept)) return kept;
  while (kept != 0 && run[kept - 1] == kSpace) --kept;
  return kept;
}

// Keeps every control character of text[0, size) and those of its printable ones whose place in
// the run is below `limit`, the first of them being place `first`: the places past a shortened
// run's limit give nothing. Returns the new size. `text` holds 16-bit values or bytes.
// Example: "a\r\nbc" with first 0 and limit 2 keeps "a\r\nb".
template <typename Char>
std::size_t keepPlacesBelow(Char* text, std::size_t size, std::uint64_t first,
                            std::uint64_t limit) {
  std::size_t kept = 0;
  std::uint64_t place = first;
  for (std::size_t i = 0; i < size; ++i) {
    const bool printable = static_cast<std::make_unsigned_t<Char>>(text[i]) >= kSpace;
    if (printable && place++ >= limit) continue;
    text[kept++] = text[i];
  }
  return kept;
}

}  // namespace brelix
