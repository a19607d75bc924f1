// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// A fixture for cli_test, loaded into brelix-cli with LD_PRELOAD: every thread that writes at an
// offset (the new file of -o OUT, once it has been created and sized) stops there until a
// signal ends the program. The first one says so with a byte on the descriptor named by
// BRELIX_TEST_PAUSED_FD, so that a test sends its signal while brelix-cli is surely mid-run.

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> announced{false};

[[noreturn]] void stopHere() {
  const char* fd = std::getenv("BRELIX_TEST_PAUSED_FD");
  if (fd != nullptr && !announced.exchange(true)) {
    const char byte = 'p';
    if (write(std::atoi(fd), &byte, 1) != 1) std::abort();
  }
  for (;;) pause();
}

}  // namespace

extern "C" {

ssize_t pwrite64(int, const void*, size_t, off_t) {
  stopHere();
}

ssize_t pwrite(int, const void*, size_t, off_t) {
  stopHere();
}

}  // extern "C"
