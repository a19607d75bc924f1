// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// A fixture for cli_test, loaded into brelix-cli with LD_PRELOAD: before main it opens the file
// named by BRELIX_TEST_TAKEN_FILE, close-on-exec, and keeps it open, as libfaketime keeps its
// shared memory. The file takes the lowest free number, that of a closed standard stream.

#include <fcntl.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void takeTheLowestFreeDescriptor() {
  const char* path = std::getenv("BRELIX_TEST_TAKEN_FILE");
  if (path != nullptr && open(path, O_RDWR | O_CLOEXEC) < 0) std::abort();
}

}  // namespace
