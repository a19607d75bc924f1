// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// A POSIX file descriptor that closes itself, and reads and writes that finish what an
// interrupted or partial system call left undone. brelix-cli opens files by the bytes of
// their names, which Qt's files would re-encode.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

namespace brelix {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes `fd` (-1: none) to close it.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }

  // Closes the descriptor; returns 0, or the errno of a failed close (a delayed write error).
  int close() {
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) return errno;
    return 0;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

// Opens `path` for reading, as the bytes given: never as the controlling terminal, never
// inherited by a child.
inline FileDescriptor openForReading(const char* path) {
  return FileDescriptor(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

// read(), again when a signal interrupted it. Returns the bytes read, 0 at the end, or -1 with
// errno set.
inline ssize_t readSome(int fd, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Writes all of `bytes`. Returns 0, or the errno of the write that failed.
inline int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

// Makes sure that descriptors 0, 1 and 2 are open, before the program opens anything: a file
// it opens later must never take the number of a closed standard stream, or its bytes would go
// where the user did not point them. A closed one is opened on /dev/null in the direction in
// which it is not used, so that reading standard input or writing standard output still fails
// with "Bad file descriptor", as it would have. Returns false when /dev/null cannot be opened.
//
// A standard descriptor that is close-on-exec counts as closed too: exec would have closed it,
// so the caller did not hand it down. Something in this process opened it before main, on the
// lowest free number, which was a closed stream's: libfaketime, preloaded, keeps its shared
// memory open that way, and would otherwise be read as standard input or overwritten as
// standard output. It has its mapping, so it loses nothing when the number is taken back.
inline bool reserveStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags == -1 ? errno != EBADF : (flags & FD_CLOEXEC) == 0) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened < 0) return false;
    if (opened != fd) {
      const bool placed = ::dup2(opened, fd) == fd;
      ::close(opened);
      if (!placed) return false;
    }
  }
  return true;
}

}  // namespace brelix
