// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// A second opinion on the pipelines, for the tests and the fuzzers: each step written out on its
// own, in the order the steps are defined, with the run operations on a separate run, so that a
// slip in the one-pass forms of pipeline.cpp shows as a difference. Also what a message looks
// like after a round trip. Not used by the program.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cipher/alphabet.h"
#include "cipher/run.h"
#include "cipher/text.h"
#include "message/pipeline.h"

namespace brelix {

// The ends are cut with erase rather than resize, which can also grow the text: GCC 14 cannot
// tell from the check before it that the text only shrinks, and warns of the growth's loop.
inline void cutTrailingBlankLines(std::u16string& text) {
  while (text.size() >= 4 && text.substr(text.size() - 4) == u"\r\n\r\n") {
    text.erase(text.size() - 2);
  }
}

inline void addFinalLineBreak(std::u16string& text) {
  if (text.size() < 2 || text.substr(text.size() - 2) != u"\r\n") text += u"\r\n";
}

// The layout that the encryption pipeline enciphers: the edited message with "~" and everything
// above it folded to the grave accent and trailing blank lines cut to one line break.
inline std::u16string encryptionLayout(std::u16string message) {
  editMessage(message);
  for (char16_t& c : message) {
    if (c >= u'~') c = u'`';
  }
  cutTrailingBlankLines(message);
  return message;
}

// REQUIRES: state holds both keyed alphabets and neither key is refused.
inline std::u16string stepwiseEncrypt(const CipherState& state, std::u16string message,
                                      std::u16string_view groupKey, std::u16string_view dayKey) {
  const std::u16string layout = encryptionLayout(std::move(message));
  const std::u16string run = EncipherRun(state, CharsOnly(layout), groupKey, dayKey).value();
  std::u16string result;
  std::size_t j = 0;
  for (char16_t c : layout) result.push_back(isPrintable(c) ? run[j++] : c);
  return result;
}

// REQUIRES: as stepwiseEncrypt.
inline std::u16string stepwiseDecrypt(const CipherState& state, std::u16string text, bool webFix,
                                      std::u16string_view groupKey, std::u16string_view dayKey) {
  if (webFix) std::erase(text, u' ');
  while (text.size() >= 2 && text.substr(0, 2) == u"\r\n") text.erase(0, 2);
  addFinalLineBreak(text);
  cutTrailingBlankLines(text);
  std::u16string run = DecipherRun(state, CharsOnly(text), groupKey, dayKey).value();
  if (run.size() == 8) {
    while (!run.empty() && run.back() == u' ') run.pop_back();
  }
  for (char16_t& c : run) {
    if (c == u'`') c = u'~';
  }
  std::u16string result;
  std::size_t j = 0;
  for (char16_t c : text) {
    if (!isPrintable(c)) {
      result.push_back(c);
    } else if (j < run.size()) {
      result.push_back(run[j++]);
    } else {
      ++j;
    }
  }
  return result;
}

// The first place where a cipher text breaks its format against the layout it was made from:
// another length, another control character, or a space or a code above 126 at a printable place.
inline std::optional<std::size_t> firstFormatBreak(std::u16string_view cipher,
                                                   std::u16string_view layout) {
  if (cipher.size() != layout.size()) return std::min(cipher.size(), layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const bool printable = isPrintable(layout[i]);
    if (printable ? (cipher[i] <= u' ' || cipher[i] > u'~') : cipher[i] != layout[i]) return i;
  }
  return std::nullopt;
}

// What a message looks like after a round trip, from its edited form: characters from code 127
// up come back as "~", trailing blank lines are cut to one line break, a final line break is
// added, and a message of exactly eight printable characters loses its trailing spaces.
inline std::u16string expectedRoundTrip(std::u16string edited) {
  for (char16_t& c : edited) {
    if (c >= 127) c = u'~';
  }
  cutTrailingBlankLines(edited);
  addFinalLineBreak(edited);
  if (CountChars(edited) == 8) {
    for (std::size_t i = edited.size(); i-- > 0;) {
      if (edited[i] == u' ') {
        edited.erase(i, 1);
      } else if (isPrintable(edited[i])) {
        break;
      }
    }
  }
  return edited;
}

}  // namespace brelix
