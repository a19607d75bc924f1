// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// Faults for cli_test, loaded into brelix-cli with LD_PRELOAD: the file named by
// BRELIX_TEST_SHRINK_FILE loses the second half of its bytes the moment the program first reads
// it or maps it, as when another program cuts it short while brelix-cli is at work (or, with
// BRELIX_TEST_SHRINK_AT_RELEASE=N, the N-th time that the program gives back a part of its
// mapping of it, so that the cut comes while the mapping is in use); and reads of
// the file named by BRELIX_TEST_SHORT_FILE end at half its size while the size stays, as files of
// the kernel's file systems announce more than they hold.

// The fortified C library declares read() and pread() as inline functions of its own, which
// clang will not let a file define again; this file replaces them, so it takes the plain
// declarations.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool shrunk = false;
// With BRELIX_TEST_SHRINK_AT_RELEASE: the mapping of the file, and the parts given back so far.
const char* mappedBegin = nullptr;
const char* mappedEnd = nullptr;
long releases = 0;

long shrinkAtRelease() {
  const char* value = std::getenv("BRELIX_TEST_SHRINK_AT_RELEASE");
  return value == nullptr ? 0 : std::atol(value);
}

// Whether `fd` is the file that the variable names; *size is then its size.
bool isTheFile(int fd, const char* variable, off_t* size) {
  const char* path = std::getenv(variable);
  struct stat target = {};
  struct stat opened = {};
  if (path == nullptr || stat(path, &target) != 0 || fstat(fd, &opened) != 0) return false;
  *size = target.st_size;
  return target.st_dev == opened.st_dev && target.st_ino == opened.st_ino;
}

void shrinkTheFile() {
  struct stat file = {};
  const char* path = std::getenv("BRELIX_TEST_SHRINK_FILE");
  shrunk = true;
  if (stat(path, &file) != 0 || truncate(path, file.st_size / 2) != 0) std::abort();
}

void shrinkIfTheFile(int fd) {
  off_t size = 0;
  if (shrunk || shrinkAtRelease() != 0 || !isTheFile(fd, "BRELIX_TEST_SHRINK_FILE", &size)) {
    return;
  }
  shrinkTheFile();
}

// How much of `size` bytes from `offset` a read gives.
size_t shortened(int fd, size_t size, off_t offset) {
  off_t fileSize = 0;
  if (!isTheFile(fd, "BRELIX_TEST_SHORT_FILE", &fileSize)) return size;
  const off_t end = fileSize / 2;
  if (offset >= end) return 0;
  return static_cast<size_t>(end - offset) < size ? static_cast<size_t>(end - offset) : size;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  shrinkIfTheFile(fd);
  return real(fd, buffer, shortened(fd, size, lseek(fd, 0, SEEK_CUR)));
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  shrinkIfTheFile(fd);
  return real(fd, buffer, shortened(fd, size, offset), offset);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return pread64(fd, buffer, size, offset);
}

// A fortified build reads into a buffer of known size through the checked forms, which reach
// the system call without passing read() or pread(); glibc gives them to clang's builds too
// from 2.40 on. The check is glibc's own: no more than the buffer holds.
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t bufferSize) {
  if (size > bufferSize) std::abort();
  return read(fd, buffer, size);
}

ssize_t __pread64_chk(int fd, void* buffer, size_t size, off_t offset, size_t bufferSize) {
  if (size > bufferSize) std::abort();
  return pread64(fd, buffer, size, offset);
}

ssize_t __pread_chk(int fd, void* buffer, size_t size, off_t offset, size_t bufferSize) {
  return __pread64_chk(fd, buffer, size, offset, bufferSize);
}

// Cut short after the mapping is made, so that touching its second half would raise SIGBUS.
void* mmap64(void* address, size_t size, int protection, int flags, int fd, off_t offset) {
  static const auto real = next<void* (*)(void*, size_t, int, int, int, off_t)>("mmap64");
  void* mapped = real(address, size, protection, flags, fd, offset);
  off_t fileSize = 0;
  if (mapped != MAP_FAILED && fd >= 0 && shrinkAtRelease() != 0 &&
      isTheFile(fd, "BRELIX_TEST_SHRINK_FILE", &fileSize)) {
    mappedBegin = static_cast<const char*>(mapped);
    mappedEnd = mappedBegin + size;
  }
  if (mapped != MAP_FAILED && fd >= 0) shrinkIfTheFile(fd);
  return mapped;
}

// Parts are given back from any thread.
int madvise(void* address, size_t size, int advice) {
  static const auto real = next<int (*)(void*, size_t, int)>("madvise");
  const char* at = static_cast<const char*>(address);
  if (at >= mappedBegin && at < mappedEnd &&
      __atomic_add_fetch(&releases, 1, __ATOMIC_SEQ_CST) == shrinkAtRelease()) {
    shrinkTheFile();
  }
  return real(address, size, advice);
}

void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset) {
  return mmap64(address, size, protection, flags, fd, offset);
}

}  // extern "C"
