// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/input.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "cli/options.h"
#include "cli/pipe_size.h"

namespace brelix {
namespace {

// The first read of a regular file, which shows whether it holds what it says.
constexpr std::uint64_t kProbeBytes = std::uint64_t{64} << 10;

// A smaller file is only read: the copies that a mapping would save take less time than making
// it and giving it back.
constexpr std::uint64_t kMapFrom = std::uint64_t{1} << 20;

std::string changedWhileRead(const std::string& where) {
  return where + ": the file changed while it was read";
}

// Not in every kernel's headers.
constexpr unsigned long kConfigFsMagic = 0x62656570;

// Files of the kernel's own file systems (in /proc, /sys and the like) announce a size that has
// nothing to do with what a read gives them: 4,096 bytes for 7, or 0 for many.
bool onKernelFileSystem(int fd) {
  struct statfs system = {};
  if (fstatfs(fd, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case kConfigFsMagic:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether a regular file gives at its first read what its size promises. One that gives less
// while its size stays is of the same kind as those above, wherever it lies.
bool holdsWhatItSays(int fd, off_t offset, const struct stat& before) {
  char probe[kProbeBytes];
  const std::uint64_t wanted =
      std::min<std::uint64_t>(kProbeBytes, static_cast<std::uint64_t>(before.st_size - offset));
  ssize_t got = 0;
  do {
    got = ::pread(fd, probe, static_cast<std::size_t>(wanted), offset);
  } while (got < 0 && errno == EINTR);
  if (got < 0 || static_cast<std::uint64_t>(got) == wanted) return true;  // reads tell the rest
  struct stat now = {};
  return fstat(fd, &now) != 0 || now.st_size != before.st_size;
}

}  // namespace

std::string inputName(const std::string& path) {
  return path == kStandardStream ? std::string("standard input") : quoteName(path);
}

Result<Input, CliError> Input::open(const std::string& path, std::uint64_t memoryBudget) {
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
  struct stat before = {};
  if (fstat(input.fd_, &before) != 0) return systemError(cannotRead, errno);
  input.regular_ = S_ISREG(before.st_mode);
  input.device_ = before.st_dev;
  input.inode_ = before.st_ino;

  // A regular file from where its offset stands (standard input may have been read from
  // already) to its end; one whose size is not to be trusted is read as a pipe is.
  const off_t offset = S_ISREG(before.st_mode) ? lseek(input.fd_, 0, SEEK_CUR) : -1;
  if (offset >= 0 && offset < before.st_size && !onKernelFileSystem(input.fd_) &&
      holdsWhatItSays(input.fd_, offset, before)) {
    input.atOffsets_ = true;
    input.start_ = static_cast<std::uint64_t>(offset);
    input.size_ = static_cast<std::uint64_t>(before.st_size - offset);
    posix_fadvise(input.fd_, offset, 0, POSIX_FADV_SEQUENTIAL);
    if (input.size_ >= kMapFrom) {
      input.mapped_ = MappedFile::map(input.fd_, static_cast<std::uint64_t>(before.st_size),
                                      "brelix-cli: " + changedWhileRead(input.where_) + "\n");
    }
    // As reading to the end would leave it, for whoever reads standard input next.
    lseek(input.fd_, before.st_size, SEEK_SET);
    return input;
  }

  enlargePipe(input.fd_);
  Result<HeldInput, CliError> held = HeldInput::read(input.fd_, input.where_, memoryBudget);
  if (!held.ok()) return held.error();
  const std::uint64_t expected = offset >= 0 && offset < before.st_size
                                     ? static_cast<std::uint64_t>(before.st_size - offset)
                                     : 0;
  if (held.value().size() < expected) {
    // Some files (in /sys, for example) announce more than they hold; only a file that is
    // shorter now than at the start has lost a part of the text.
    struct stat after = {};
    if (fstat(input.fd_, &after) != 0 || after.st_size < before.st_size) {
      return CliError{kExitRefused, changedWhileRead(input.where_)};
    }
  }
  input.adopt(std::move(held.value()));
  return input;
}

void Input::adopt(HeldInput held) {
  if (held.spilled()) {
    // Read back at offsets, as a regular file is.
    atOffsets_ = true;
    start_ = 0;
    size_ = held.size();
  }
  held_.emplace(std::move(held));
}

Input::Input(Input&& other) noexcept
    : where_(std::move(other.where_)),
      regular_(other.regular_),
      device_(other.device_),
      inode_(other.inode_),
      owned_(std::move(other.owned_)),
      fd_(std::exchange(other.fd_, -1)),
      atOffsets_(other.atOffsets_),
      start_(other.start_),
      size_(other.size_),
      mapped_(std::move(other.mapped_)),
      failureMutex_(std::move(other.failureMutex_)),
      failure_(std::move(other.failure_)),
      held_(std::move(other.held_)) {}

StreamInput Input::streamInput() {
  StreamInput input;
  if (atOffsets_) {
    input.size = size_;
    input.read = [this](std::uint64_t offset, std::span<char> into) {
      return readAt(offset, into);
    };
    if (held_) {
      // Checked and counted as it arrived: the first pass need not read it back.
      input.counts = held_->counts();
      input.blockSizes = held_->blockSizes();
    } else if (mapped_) {
      input.mapped = mapped_->bytes() + start_;
      input.doneWith = [file = mapped_.get(), start = start_](std::uint64_t begin,
                                                              std::uint64_t end) {
        file->doneWith(start + begin, start + end);
      };
    }
  } else if (held_) {
    input.blocks = held_->blocks();
    input.counts = held_->counts();
  }
  return input;
}

bool Input::readAt(std::uint64_t offset, std::span<char> into) {
  std::optional<CliError> failure;
  if (held_) {
    if (const int error = held_->readSpilled(offset, into)) {
      failure = systemError("cannot read " + where_, error);
    }
    into = {};
  }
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
  // The temporary files that hold a pipe are this program's own: nothing else can change them.
  if (!atOffsets_ || held_) return {};
  struct stat now = {};
  if (fstat(fd_, &now) != 0 || static_cast<std::uint64_t>(now.st_size) < start_ + size_) {
    return CliError{kExitRefused, changedWhileRead(where_)};
  }
  return {};
}

CliError Input::invalidUtf8(std::uint64_t offset) const {
  return invalidUtf8Error(where_, offset);
}

CliError Input::changed() const {
  return {kExitRefused, changedWhileRead(where_)};
}

CliStatus Input::checkNotOutput(const std::string& outputPath) const {
  if (!regular_ || outputPath == kStandardStream) return {};
  struct stat output = {};
  if (stat(outputPath.c_str(), &output) != 0) return {};  // Output::open says why
  if (output.st_dev != device_ || output.st_ino != inode_) return {};
  return CliError{kExitRefused, where_ + " and " + quoteName(outputPath) + " are the same file"};
}

}  // namespace brelix
