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

}  // namespace brelix
