// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/options.h"
#include "cli/pipe_size.h"

namespace brelix {
namespace {

// The signals that end a run from outside (^C, kill, a closed terminal, a file size limit):
// they would otherwise leave the new file of -o OUT behind.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// The new file to remove when one of them arrives. A fixed buffer, set before the handler can
// see it, since the handler may neither allocate nor take a lock; it may run on any thread.
char newFileToRemove[PATH_MAX];
std::atomic<bool> hasNewFileToRemove{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void removeNewFileAndEnd(int signal) {
  removeNewOutputFile();
  // Ended by the signal itself, so that the exit status says which one (130 for ^C). It is held
  // off until the handler returns.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Once per process. A signal that is ignored stays ignored (nohup's SIGHUP among them).
void handleEndingSignals() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_handler = removeNewFileAndEnd;
    action.sa_mask = endingSignals();  // one handler at a time
    for (const int signal : kEndingSignals) {
      struct sigaction previous = {};
      if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
        sigaction(signal, &action, nullptr);
      }
    }
    return true;
  }();
  static_cast<void>(installed);
}

// Holds the ending signals off this thread while the new file comes or goes and its name is
// recorded or dropped, so that no signal finds the one without the other. The output is opened
// between the streaming form's passes, when no other thread runs.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Creates the new file from `pattern` (ending in XXXXXX) and records its name for the handler.
FileDescriptor createNewFile(std::string& pattern) {
  handleEndingSignals();
  const EndingSignalsHeld held;
  FileDescriptor file(mkostemp(pattern.data(), O_CLOEXEC));
  // A name that the system took is shorter than PATH_MAX.
  if (file.valid() && pattern.size() < sizeof newFileToRemove) {
    std::memcpy(newFileToRemove, pattern.c_str(), pattern.size() + 1);
    hasNewFileToRemove.store(true, std::memory_order_release);
  }
  return file;
}

// Does `step` (the new file's removal or its rename, returning 0 or -1 with errno set) and, once
// the new file is gone, forgets its name at once. Returns 0, or the errno of the failed step.
template <typename Step>
int endNewFile(const Step& step) {
  const EndingSignalsHeld held;
  if (step() != 0) return errno;
  hasNewFileToRemove.store(false, std::memory_order_release);
  return 0;
}

// Why `path`, which stat() could not follow (`cause`), cannot be written, when it is a symbolic
// link: a link that leads nowhere is not written through, as cp refuses to, and not replaced.
std::optional<CliError> brokenLink(const std::string& path, int cause, const std::string& what) {
  struct stat link = {};
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
  if (cause == ENOENT) {
    return CliError{kExitRefused, what + ": not writing through a dangling symbolic link"};
  }
  return systemError(what, cause);
}

// The file that a write to `path` should replace: the target of a symbolic link, so that the
// link stays a link.
std::string resolvedTarget(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

// The permissions for the new file: those of the file it replaces, or what a new file gets.
mode_t permissionsFor(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The name pattern of the new file: short and in the folder of `target`, so that a target whose
// name is as long as the system allows still gets one, and the rename stays within the folder.
std::string newFilePattern(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return folder + ".brelix-XXXXXX";
}

// Gives the new file `fd` the owner and group of the file it replaces, as writing into that file
// would have kept them. Returns 0, or the errno of the failed change (an owner that is not the
// user, a group that the user is not in).
int keepOwner(int fd, const struct stat& existing) {
  struct stat created = {};
  if (fstat(fd, &created) != 0) return errno;
  if (created.st_uid == existing.st_uid && created.st_gid == existing.st_gid) return 0;
  return fchown(fd, existing.st_uid, existing.st_gid) == 0 ? 0 : errno;
}

// Why the existing file `target` may not be replaced, if it may not.
std::optional<CliError> refusedReplacement(const std::string& target, const struct stat& existing,
                                           const std::string& cannotWrite) {
  // What the user may not write into is not replaced either, although the folder would allow
  // it: cp and sort -o refuse it too.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return systemError(cannotWrite, errno);
  }
  // A new file in its place would leave the file's other names with the old content.
  if (existing.st_nlink > 1) {
    return CliError{kExitRefused, cannotWrite + ": not replacing a file that has other hard links"};
  }
  return std::nullopt;
}

}  // namespace

void removeNewOutputFile() {
  if (hasNewFileToRemove.load(std::memory_order_acquire)) unlink(newFileToRemove);
}

Result<Output, CliError> Output::open(const std::string& path) {
  Output output;
  if (path == kStandardStream) {
    output.where_ = "standard output";
    output.fd_ = STDOUT_FILENO;
    enlargePipe(output.fd_);
    return output;
  }
  output.where_ = quoteName(path);
  const std::string cannotWrite = "cannot write " + output.where_;
  struct stat existing = {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (const int cause = exists ? 0 : errno; cause != 0) {
    if (std::optional<CliError> refused = brokenLink(path, cause, cannotWrite)) return *refused;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    output.owned_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!output.owned_.valid()) return systemError(cannotWrite, errno);
    output.fd_ = output.owned_.get();
    enlargePipe(output.fd_);
    return output;
  }
  output.target_ = exists ? resolvedTarget(path) : path;
  if (exists) {
    if (std::optional<CliError> refused = refusedReplacement(output.target_, existing, cannotWrite))
      return *refused;
  }
  std::string pattern = newFilePattern(output.target_);
  output.owned_ = createNewFile(pattern);
  if (!output.owned_.valid()) return systemError(cannotWrite, errno);
  output.newFile_ = std::move(pattern);
  output.fd_ = output.owned_.get();
  if (exists) {
    if (const int error = keepOwner(output.fd_, existing)) {
      return systemError(cannotWrite + " without changing its owner or group", error);
    }
  }
  // After the owner, whose change may clear the set-user-ID and set-group-ID bits.
  if (fchmod(output.fd_, permissionsFor(exists ? &existing : nullptr)) != 0) {
    return systemError(cannotWrite, errno);
  }
  return output;
}

Output::Output(Output&& other) noexcept
    : where_(std::move(other.where_)),
      owned_(std::move(other.owned_)),
      fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      newFile_(std::exchange(other.newFile_, std::string())) {}

Output::~Output() {
  if (!newFile_.empty()) endNewFile([&] { return unlink(newFile_.c_str()); });
}

CliStatus Output::write(std::string_view bytes) {
  if (const int error = writeAll(fd_, bytes)) return systemError("cannot write " + where_, error);
  return {};
}

CliStatus Output::commit() {
  if (newFile_.empty()) {
    if (const int error = owned_.close()) return systemError("cannot write " + where_, error);
    return {};
  }
  // On the disk before the rename, so that a crash leaves the old file or the whole new one.
  if (fsync(fd_) != 0) return systemError("cannot write " + where_, errno);
  if (const int error = owned_.close()) return systemError("cannot write " + where_, error);
  if (const int error =
          endNewFile([&] { return std::rename(newFile_.c_str(), target_.c_str()); })) {
    return systemError("cannot write " + where_, error);
  }
  newFile_.clear();
  return {};
}

CliStatus Output::reserve(std::uint64_t size) {
  if (size == 0) return {};
  const int error = posix_fallocate(fd_, 0, static_cast<off_t>(size));
  if (error == 0) return {};
  // Not every file system sets room aside; the writes then find a full disk.
  if (error != EOPNOTSUPP && error != EINVAL) return systemError("cannot write " + where_, error);
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0)
    return systemError("cannot write " + where_, errno);
  return {};
}

CliStatus Output::writeAt(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return systemError("cannot write " + where_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return {};
}

namespace {

SinkStatus asSinkStatus(const CliStatus& status) {
  if (status.ok()) return {};
  return SinkError{status.error().message};
}

}  // namespace

SinkStatus OutputSink::start(std::uint64_t size) {
  Result<Output, CliError> output = Output::open(path_);
  if (!output.ok()) return SinkError{output.error().message};
  output_.emplace(std::move(output.value()));
  if (output_->writesInPlace()) return asSinkStatus(output_->reserve(size));
  return {};
}

bool OutputSink::writesAtOffsets() const {
  return output_ && output_->writesInPlace();
}

SinkStatus OutputSink::write(std::uint64_t offset, std::string_view bytes) {
  return asSinkStatus(output_->writesInPlace() ? output_->writeAt(offset, bytes)
                                               : output_->write(bytes));
}

CliStatus OutputSink::commit() {
  return output_->commit();
}

}  // namespace brelix
