// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// A fixture for cli_test, loaded into brelix-cli with LD_PRELOAD: every request for a pipe's
// size to change is refused (EPERM, as for a user past their share of pipe memory), and the
// number of the descriptor asked about is noted, one a line, in the file named by
// BRELIX_TEST_PIPE_SIZE_LOG. Every other fcntl goes through.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

using Fcntl = int (*)(int, int, ...);

void note(int fd) {
  const char* log = std::getenv("BRELIX_TEST_PIPE_SIZE_LOG");
  if (log == nullptr) return;
  const int file = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) std::abort();
  if (dprintf(file, "%d\n", fd) < 0) std::abort();
  close(file);
}

int forward(int fd, int command, void* argument) {
  if (command == F_SETPIPE_SZ) {
    note(fd);
    errno = EPERM;
    return -1;
  }
  const auto real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
  if (real == nullptr) std::abort();
  return real(fd, command, argument);
}

}  // namespace

extern "C" {

// The third argument is an int or a pointer, by the command; passed on as a pointer, as the C
// library itself does.
int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return forward(fd, command, argument);
}

// The same function under the name that programs built for large files call.
int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

}  // extern "C"
