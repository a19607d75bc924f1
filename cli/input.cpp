#include "cli/input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "cli/file_descriptor.h"
#include "cli/options.h"

namespace brelix {
namespace {

// Large enough that a long input takes few blocks and few system calls; memory that a block
// leaves unused is never touched, so it costs nothing.
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
// What a pipe from another program may hold at once: larger than the usual 64 KiB, so that the
// writer wakes brelix-cli less often. As much as an unprivileged program may ask for.
constexpr int kPipeBytes = 1 << 20;

std::string changedWhileRead(const std::string& where) {
  return where + ": the file changed while it was read";
}

// The mapped file's bytes, for the SIGBUS handler: a fault in them means the file was cut short
// under the mapping. Set while a mapping is in use; one input at a time.
struct MappedRange {
  const char* begin = nullptr;
  const char* end = nullptr;
  char message[1024] = {};
  std::size_t messageSize = 0;
};
MappedRange gMapped;
struct sigaction gPreviousBusAction {};

void onBusError(int signal, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (at >= gMapped.begin && at < gMapped.end) {
    // Only async-signal-safe calls from here on.
    ssize_t ignored = ::write(STDERR_FILENO, gMapped.message, gMapped.messageSize);
    (void)ignored;
    _exit(kExitRefused);
  }
  // Not ours: the default action, when the faulting instruction runs again.
  ::signal(signal, SIG_DFL);
}

void watchMapping(const char* begin, std::size_t size, const std::string& where) {
  const std::string message = "brelix-cli: " + changedWhileRead(where) + "\n";
  gMapped.messageSize = std::min(message.size(), sizeof gMapped.message);
  std::memcpy(gMapped.message, message.data(), gMapped.messageSize);
  gMapped.begin = begin;
  gMapped.end = begin + size;
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &gPreviousBusAction);
}

void stopWatching() {
  sigaction(SIGBUS, &gPreviousBusAction, nullptr);
  gMapped.begin = gMapped.end = nullptr;
}

std::size_t pageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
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
  // already) to its end. Files that announce no size, as in /proc, are read instead.
  const off_t offset = S_ISREG(before.st_mode) ? lseek(input.fd_, 0, SEEK_CUR) : -1;
  if (offset >= 0 && offset < before.st_size) {
    const auto start = static_cast<std::size_t>(offset) & ~(pageSize() - 1);
    const auto size = static_cast<std::size_t>(before.st_size) - start;
    void* mapped =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE, input.fd_, static_cast<off_t>(start));
    if (mapped != MAP_FAILED) {
      input.mapping_ = mapped;
      input.mappingSize_ = size;
      input.mappingSkip_ = static_cast<std::size_t>(offset) - start;
      input.mappedSize_ = static_cast<std::uint64_t>(before.st_size);
      input.views_.emplace_back(static_cast<const char*>(mapped) + input.mappingSkip_,
                                size - input.mappingSkip_);
      watchMapping(static_cast<const char*>(mapped), size, input.where_);
      if (CliStatus unchanged = input.checkUnchanged(); !unchanged.ok()) return unchanged.error();
      // As reading to the end would leave it, for whoever reads standard input next.
      lseek(input.fd_, before.st_size, SEEK_SET);
      return input;
    }
  }

  if (S_ISFIFO(before.st_mode)) fcntl(input.fd_, F_SETPIPE_SZ, kPipeBytes);
  std::uint64_t total = 0;
  std::size_t used = kBlockBytes;
  for (;;) {
    if (used == kBlockBytes) {
      input.blocks_.emplace_back(new char[kBlockBytes]);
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
      blocks_(std::move(other.blocks_)),
      views_(std::move(other.views_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      mappingSkip_(other.mappingSkip_),
      owned_(std::move(other.owned_)),
      fd_(std::exchange(other.fd_, -1)),
      mappedSize_(other.mappedSize_) {}

Input::~Input() {
  if (mapping_ != nullptr) {
    stopWatching();
    munmap(mapping_, mappingSize_);
  }
}

StreamInput Input::streamInput() const {
  StreamInput input{views_, {}};
  if (mapping_ != nullptr) {
    input.passedOver = [this](std::uint64_t begin, std::uint64_t end) { giveBack(begin, end); };
  }
  return input;
}

// The pages are read again from the page cache if a pass needs them once more.
void Input::giveBack(std::uint64_t begin, std::uint64_t end) const {
  const std::size_t page = pageSize();
  const std::size_t from = (mappingSkip_ + static_cast<std::size_t>(begin)) & ~(page - 1);
  const std::size_t to = std::min(
      mappingSize_, (mappingSkip_ + static_cast<std::size_t>(end) + page - 1) & ~(page - 1));
  if (from < to) madvise(static_cast<char*>(mapping_) + from, to - from, MADV_DONTNEED);
}

CliStatus Input::checkUnchanged() const {
  if (mapping_ == nullptr) return {};
  struct stat now {};
  if (fstat(fd_, &now) != 0 || static_cast<std::uint64_t>(now.st_size) < mappedSize_) {
    return CliError{kExitRefused, changedWhileRead(where_)};
  }
  return {};
}

CliError Input::invalidUtf8(std::uint64_t offset) const {
  return {kExitRefused, where_ + ": invalid UTF-8 at byte offset " + std::to_string(offset)};
}

}  // namespace brelix
