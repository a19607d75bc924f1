// brelix-sample-text BYTES: writes BYTES bytes of the benchmarks' ordinary text to standard
// output, for bench/cli_vs_tr.sh.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/sample_text.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long long bytes = argc == 2 ? std::strtoull(argv[1], &end, 10) : 0;
  if (argc != 2 || end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "usage: brelix-sample-text BYTES\n");
    return 2;
  }
  const std::string text = brelix::sampleText(static_cast<std::size_t>(bytes));
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
