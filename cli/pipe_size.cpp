// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/pipe_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>

#include "cli/file_descriptor.h"

namespace brelix {

std::size_t pipeSizeToAsk(const char* limitFile) {
  constexpr std::size_t kUnprivilegedDefault = std::size_t{1} << 20;
  const FileDescriptor file = openForReading(limitFile);
  if (!file.valid()) return kUnprivilegedDefault;
  char text[32];
  const ssize_t got = readSome(file.get(), text, sizeof text);
  if (got <= 0) return kUnprivilegedDefault;
  std::size_t limit = 0;
  const auto [end, error] = std::from_chars(text, text + got, limit);
  // fcntl takes an int; a limit of 0 or past it is no size to ask for.
  if (error != std::errc() || limit == 0 || limit > INT_MAX) return kUnprivilegedDefault;
  return limit;
}

std::size_t enlargePipe(int fd, std::size_t bytes) {
  struct stat status = {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return 0;
  const int now = fcntl(fd, F_GETPIPE_SZ);
  if (now < 0) return 0;
  if (bytes == 0) bytes = pipeSizeToAsk();
  if (bytes > INT_MAX || static_cast<std::size_t>(now) >= bytes)
    return static_cast<std::size_t>(now);
  const int enlarged = fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
  return static_cast<std::size_t>(enlarged >= 0 ? enlarged : now);
}

}  // namespace brelix
