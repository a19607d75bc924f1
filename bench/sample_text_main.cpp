// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix-sample-text BYTES [--accented | --words | --long-lines]: writes BYTES bytes of the
// benchmarks' ordinary text to standard output, for bench/cli_vs_tr.sh; with --accented, the
// text with accented letters and emoji; with --words, random lower-case words; with
// --long-lines, the ordinary text in lines of about 100,000 characters.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/sample_text.h"

int main(int argc, char** argv) {
  using Generator = std::string (*)(std::size_t);
  const std::string_view kind = argc == 3 ? argv[2] : "";
  const Generator generate = kind == ""               ? brelix::sampleText
                             : kind == "--accented"   ? brelix::accentedSampleText
                             : kind == "--words"      ? brelix::randomWordsText
                             : kind == "--long-lines" ? brelix::longLinesText
                                                      : nullptr;
  char* end = nullptr;
  const unsigned long long bytes = argc >= 2 ? std::strtoull(argv[1], &end, 10) : 0;
  if (argc < 2 || argc > 3 || generate == nullptr || end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "usage: brelix-sample-text BYTES [--accented | --words | --long-lines]\n");
    return 2;
  }
  const std::string text = generate(static_cast<std::size_t>(bytes));
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
