// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix-sample-text BYTES [--accented]: writes BYTES bytes of the benchmarks' ordinary text
// to standard output, for bench/cli_vs_tr.sh; with --accented, the text with accented letters
// and emoji.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/sample_text.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const bool accented = argc == 3 && std::string_view(argv[2]) == "--accented";
  const unsigned long long bytes = argc == 2 || accented ? std::strtoull(argv[1], &end, 10) : 0;
  if ((argc != 2 && !accented) || end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "usage: brelix-sample-text BYTES [--accented]\n");
    return 2;
  }
  const auto size = static_cast<std::size_t>(bytes);
  const std::string text = accented ? brelix::accentedSampleText(size) : brelix::sampleText(size);
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
