// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "cli/options.h"

namespace brelix {
namespace {

// Large enough that a long input takes few blocks and few system calls; memory that a block
// leaves unused is never touched, so it costs nothing.
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
// What a pipe from another program may hold at once: larger than the usual 64 KiB, so that the
// writer wakes brelix-cli less often. As much as an unprivileged program may ask for.
constexpr int kPipeBytes = 1 << 20;

// Memory for a block, in huge pages where the kernel offers them on request: faulting in 4 MiB
// a page of 4 KiB at a time costs more than reading the pipe into it.
std::unique_ptr<char[], void (*)(char*)> newBlock() {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  auto* block = static_cast<char*>(std::aligned_alloc(kHugePage, kBlockBytes));
  if (block == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
  madvise(block, kBlockBytes, MADV_HUGEPAGE);
#endif
  return {block, [](char* b) { std::free(b); }};
}

std::string changedWhileRead(const std::string& where) {
  return where + ": the file changed while it was read";
}

}  // namespace

std::string inputName(const std::string& path) {
  return path == kStandardStream ? std::string("standard input") : quoteName(path);
}

Result<Input, CliError> Input::open(const std::string& path) {
  Input input;
  input.where_ = inputName(path);
  const std::string cannotRead = "cannot read " + input.where_;
  if (path == kStandardStream) {
    input.fd_ = STDIN_FILENO;
  } else {
    input.owned_ = openForReading(path.c_str());
    if (!input.owned_.valid()) return systemError("cannot open " + input.where_, errno);
    input.fd_ = input.owned_.get();
  }
  struct stat before {};
  if (fstat(input.fd_, &before) != 0) return systemError(cannotRead, errno);

  // A regular file from where its offset stands (standard input may have been read from
  // already) to its end. Files that announce no size, as in /proc, are read whole instead.
  const off_t offset = S_ISREG(before.st_mode) ? lseek(input.fd_, 0, SEEK_CUR) : -1;
  if (offset >= 0 && offset < before.st_size) {
    input.atOffsets_ = true;
    input.start_ = static_cast<std::uint64_t>(offset);
    input.size_ = static_cast<std::uint64_t>(before.st_size - offset);
    posix_fadvise(input.fd_, offset, 0, POSIX_FADV_SEQUENTIAL);
    // As reading to the end would leave it, for whoever reads standard input next.
    lseek(input.fd_, before.st_size, SEEK_SET);
    return input;
  }

  if (S_ISFIFO(before.st_mode)) fcntl(input.fd_, F_SETPIPE_SZ, kPipeBytes);
  std::uint64_t total = 0;
  std::size_t used = kBlockBytes;
  for (;;) {
    if (used == kBlockBytes) {
      input.blocks_.push_back(newBlock());
      input.views_.emplace_back(input.blocks_.back().get(), 0);
      used = 0;
    }
    const ssize_t got = readSome(input.fd_, input.blocks_.back().get() + used, kBlockBytes - used);
    if (got < 0) return systemError(cannotRead, errno);
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    total += static_cast<std::uint64_t>(got);
    input.views_.back() = std::string_view(input.blocks_.back().get(), used);
  }
  const std::uint64_t expected = offset >= 0 && offset < before.st_size
                                     ? static_cast<std::uint64_t>(before.st_size - offset)
                                     : 0;
  if (total < expected) {
    // Some files (in /sys, for example) announce more than they hold; only a file that is
    // shorter now than at the start has lost a part of the text.
    struct stat after {};
    if (fstat(input.fd_, &after) != 0 || after.st_size < before.st_size) {
      return CliError{kExitRefused, changedWhileRead(input.where_)};
    }
  }
  return input;
}

Input::Input(Input&& other) noexcept
    : where_(std::move(other.where_)),
      owned_(std::move(other.owned_)),
      fd_(std::exchange(other.fd_, -1)),
      atOffsets_(other.atOffsets_),
      start_(other.start_),
      size_(other.size_),
      failureMutex_(std::move(other.failureMutex_)),
      failure_(std::move(other.failure_)),
      blocks_(std::move(other.blocks_)),
      views_(std::move(other.views_)) {}

StreamInput Input::streamInput() {
  StreamInput input;
  if (atOffsets_) {
    input.size = size_;
    input.read = [this](std::uint64_t offset, std::span<char> into) {
      return readAt(offset, into);
    };
  } else {
    input.blocks = views_;
  }
  return input;
}

bool Input::readAt(std::uint64_t offset, std::span<char> into) {
  std::optional<CliError> failure;
  while (!into.empty()) {
    const ssize_t got = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(start_ + offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = systemError("cannot read " + where_, errno);
      break;
    }
    if (got == 0) {
      // The end came early: the file is shorter than when it was opened.
      failure = CliError{kExitRefused, changedWhileRead(where_)};
      break;
    }
    into = into.subspan(static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  if (!failure) return true;
  std::lock_guard lock(*failureMutex_);
  if (!failure_) failure_ = std::move(failure);
  return false;
}

CliError Input::readError() const {
  std::lock_guard lock(*failureMutex_);
  return failure_.value_or(CliError{kExitRefused, "cannot read " + where_});
}

CliStatus Input::checkUnchanged() const {
  if (!atOffsets_) return {};
  struct stat now {};
  if (fstat(fd_, &now) != 0 || static_cast<std::uint64_t>(now.st_size) < start_ + size_) {
    return CliError{kExitRefused, changedWhileRead(where_)};
  }
  return {};
}

CliError Input::invalidUtf8(std::uint64_t offset) const {
  return {kExitRefused, where_ + ": invalid UTF-8 at byte offset " + std::to_string(offset)};
}

}  // namespace brelix
