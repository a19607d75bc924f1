#include "bench/sample_text.h"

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

}  // namespace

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
  text.resize(bytes);
  if (bytes > 0) text.back() = '\n';
  if (bytes > 1 && text[bytes - 2] == '\n') text[bytes - 2] = '.';  // no blank last line
  return text;
}

}  // namespace brelix
