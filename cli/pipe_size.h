// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// A pipe that brelix-cli reads or writes is made as large as the system lets any program make
// one (/proc/sys/fs/pipe-max-size, 1 MiB unless changed): a 64 KiB pipe wakes the program at the
// other end, and this one, every 64 KiB, and those wake-ups, not the copying, bound how fast the
// bytes go through. Where the system refuses (a user past their share of pipe memory), the pipe
// keeps its size and the run goes on as before; a pipe already larger is left as it is, and
// anything that is not a pipe is never touched.
//
// Example: enlargePipe(STDOUT_FILENO) under `brelix-cli encrypt F | gzip` gives the pipe 1 MiB.

#include <cstddef>

namespace brelix {

// The size that enlargePipe asks for: what `limitFile` says (the system's limit), or 1 MiB,
// as much as an unprivileged program may ask for by default, where it cannot be read.
std::size_t pipeSizeToAsk(const char* limitFile = "/proc/sys/fs/pipe-max-size");

// Makes the pipe `fd` hold `bytes` (pipeSizeToAsk() when 0), when it is a pipe that holds less.
// Returns the pipe's size afterwards, or 0 when `fd` is not a pipe.
std::size_t enlargePipe(int fd, std::size_t bytes = 0);

}  // namespace brelix
