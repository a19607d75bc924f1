// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Ordinary text for the benchmarks: English words, spaces and some punctuation, in lines of
// about 60 to 75 characters, each ended by LF. The same size always gives the same text.

#include <cstddef>
#include <string>

namespace brelix {

// Exactly `bytes` bytes of ASCII; the last one is LF when bytes > 0, and no line is empty.
std::string sampleText(std::size_t bytes);

// The same kind of text in UTF-8 with about 20 % of its letters accented (two bytes each, as
// in French or German) and 2 % of its characters emoji (four bytes, beyond U+FFFF). Exactly
// `bytes` bytes, valid UTF-8 wherever the size cuts it; the last byte is LF when bytes > 0.
std::string accentedSampleText(std::size_t bytes);

// Lines of eleven random words of lower-case letters a to z, 1 to 10 letters each, separated by
// spaces and ended by a full stop and LF: 73 bytes a line, with no word that a table could
// predict. Exactly `bytes` bytes; the last one is LF when bytes > 0.
std::string randomWordsText(std::size_t bytes);

// The ordinary text in lines of about 100,000 characters. Exactly `bytes` bytes; the last one is
// LF when bytes > 0.
std::string longLinesText(std::size_t bytes);

}  // namespace brelix
