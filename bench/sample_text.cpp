// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "bench/sample_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace brelix {
namespace {

constexpr std::array<std::string_view, 48> kWords = {
    "the",    "of",    "and",    "to",     "in",      "is",     "was",    "that",
    "for",    "on",    "with",   "as",     "by",      "at",     "from",   "his",
    "it",     "be",    "this",   "which",  "or",      "an",     "had",    "are",
    "not",    "but",   "meet",   "bridge", "morning", "letter", "river",  "station",
    "friday", "seven", "twenty", "Heron",  "north",   "quiet",  "window", "garden",
    "would",  "there", "people", "before", "through", "where",  "house",  "evening",
};
constexpr std::array<std::string_view, 8> kEndings = {"", "", "", "", ",", ".", "?", ";"};

// Deterministic on every machine.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : seed_(seed) {}
  std::uint32_t operator()(std::uint32_t range) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 8) % range;
  }

 private:
  std::uint32_t seed_;
};

// Ends the text at exactly `bytes` bytes, its last one LF and no blank line before it. The LF
// takes the place of a whole character, never of the last byte of one: a character that would
// be cut gives way to dots.
void endAt(std::string& text, std::size_t bytes) {
  if (bytes == 0) {
    text.clear();
    return;
  }
  std::size_t end = std::min(text.size(), bytes - 1);
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  text.resize(bytes - 1, '.');
  text.push_back('\n');
  if (bytes > 1 && text[bytes - 2] == '\n') text[bytes - 2] = '.';
}

}  // namespace

std::string randomWordsText(std::size_t bytes) {
  constexpr std::size_t kWordsALine = 11;
  constexpr std::uint32_t kLettersALine = 61;  // 73 bytes less 10 spaces, the stop and the LF
  std::string text;
  text.reserve(bytes + 80);
  Draw draw(73);
  while (text.size() < bytes) {
    std::array<std::uint32_t, kWordsALine> lengths;
    lengths.fill(1);
    for (std::uint32_t left = kLettersALine - kWordsALine; left > 0;) {
      std::uint32_t& length = lengths[draw(kWordsALine)];
      if (length < 10) {
        ++length;
        --left;
      }
    }
    for (std::size_t w = 0; w < kWordsALine; ++w) {
      if (w > 0) text.push_back(' ');
      for (std::uint32_t i = 0; i < lengths[w]; ++i)
        text.push_back(static_cast<char>('a' + draw(26)));
    }
    text += ".\n";
  }
  endAt(text, bytes);
  return text;
}

std::string longLinesText(std::size_t bytes) {
  std::string text = sampleText(bytes);
  // A line break stays only where its line has reached 100,000 characters; the others become
  // spaces.
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\n') continue;
    if (i - lineStart < 100000) {
      text[i] = ' ';
    } else {
      lineStart = i;
    }
  }
  endAt(text, bytes);
  return text;
}

std::string sampleText(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 80);
  std::uint32_t seed = 2026;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;  // deterministic on every machine
    return (seed >> 8) % range;
  };
  while (text.size() < bytes) {
    const std::size_t lineStart = text.size();
    const std::size_t width = 60 + next(16);
    while (text.size() - lineStart < width) {
      if (text.size() > lineStart) text.push_back(' ');
      text += kWords[next(kWords.size())];
      text += kEndings[next(kEndings.size())];
    }
    text.push_back('\n');
  }
  endAt(text, bytes);
  return text;
}

std::string accentedSampleText(std::size_t bytes) {
  static constexpr std::string_view kAccented[] = {"\u00E9", "\u00E8", "\u00E0", "\u00FC",
                                                   "\u00F6", "\u00E4", "\u00E7", "\u00F1"};
  static constexpr std::string_view kEmoji[] = {"\U0001F600", "\U0001F44D", "\U0001F389",
                                                "\U0001F31E"};
  const std::string plain = sampleText(bytes);
  std::string text;
  text.reserve(bytes + 8);
  std::uint32_t seed = 1852;
  for (char c : plain) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t roll = (seed >> 8) % 100;
    const bool letter = c >= 'a' && c <= 'z';
    if (letter && roll < 20) {
      text += kAccented[(seed >> 16) % 8];
    } else if (c != '\n' && roll >= 98) {
      text += kEmoji[(seed >> 16) % 4];
    } else {
      text.push_back(c);
    }
    if (text.size() >= bytes) break;
  }
  endAt(text, bytes);
  return text;
}

}  // namespace brelix
