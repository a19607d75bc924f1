// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/pipe_size.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "cli/file_descriptor.h"

namespace brelix {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

class TemporaryFile {
 public:
  TemporaryFile() : fd_(mkstemp(name_)) {}
  ~TemporaryFile() { unlink(name_); }
  const char* name() const { return name_; }
  int fd() const { return fd_.get(); }
  void holds(const std::string& text) const {
    ASSERT_EQ(ftruncate(fd(), 0), 0);
    ASSERT_EQ(pwrite(fd(), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  }

 private:
  char name_[32] = "/tmp/brelix-pipe-size-XXXXXX";
  FileDescriptor fd_;
};

// The system's limit as the kernel writes it; anything else gives the unprivileged default.
TEST(PipeSize, TheLimitIsReadOrTheDefaultTaken) {
  const struct {
    const char* text;
    std::size_t size;
  } cases[] = {
      {"1048576\n", kMiB}, {"4194304", 4 * kMiB}, {"65536\n", 65536},      {"", kMiB},
      {"lots\n", kMiB},    {"0\n", kMiB},         {"99999999999\n", kMiB}, {"-5\n", kMiB},
  };
  TemporaryFile limit;
  for (const auto& c : cases) {
    limit.holds(c.text);
    EXPECT_EQ(pipeSizeToAsk(limit.name()), c.size) << '"' << c.text << '"';
  }
  EXPECT_EQ(pipeSizeToAsk("/nonexistent/pipe-max-size"), kMiB);
}

TEST(PipeSize, APipeGrowsToTheSizeAskedAndNeverShrinks) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const FileDescriptor reader(ends[0]), writer(ends[1]);
  const int before = fcntl(writer.get(), F_GETPIPE_SZ);
  ASSERT_GT(before, 0);
  // Smaller than the pipe: left as it is.
  EXPECT_EQ(enlargePipe(writer.get(), 4096), static_cast<std::size_t>(before));
  EXPECT_EQ(fcntl(writer.get(), F_GETPIPE_SZ), before);
  // The system's limit, which any program may ask for; both ends see it.
  const std::size_t asked = pipeSizeToAsk();
  const std::size_t after = enlargePipe(writer.get());
  EXPECT_EQ(after, std::max(asked, static_cast<std::size_t>(before)));
  EXPECT_EQ(fcntl(reader.get(), F_GETPIPE_SZ), static_cast<int>(after));
  // Asked again for less, from the other end: it keeps what it has.
  EXPECT_EQ(enlargePipe(reader.get(), 65536), after);
}

// Not pipes: nothing to enlarge, and nothing asked of them.
TEST(PipeSize, WhatIsNotAPipeIsLeftAlone) {
  const TemporaryFile file;
  const FileDescriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const FileDescriptor one(pair[0]), other(pair[1]);
  const struct {
    const char* what;
    int fd;
  } cases[] = {{"a file", file.fd()},
               {"/dev/null", null.get()},
               {"a socket", one.get()},
               {"a closed descriptor", -1}};
  for (const auto& c : cases) EXPECT_EQ(enlargePipe(c.fd, kMiB), 0u) << c.what;
}

}  // namespace
}  // namespace brelix
