// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "cli/cli_error.h"
#include "cli/output.h"

namespace brelix {
namespace {

// The mapping that a SIGBUS may come from, and the line to end with; set before the handler is
// installed, since the handler may neither allocate nor take a lock.
struct Watch {
  const char* begin = nullptr;
  const char* end = nullptr;
  const char* line = nullptr;
  std::size_t lineSize = 0;
};
Watch watch;
struct sigaction previousAction = {};
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void endOnCutShortFile(int signal, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  if (at < watch.begin || at >= watch.end) {
    // Not the mapping's: as without this handler, once the faulting instruction runs again.
    sigaction(signal, &previousAction, nullptr);
    return;
  }
  // A thread that faults as well waits here for the first one to end the program.
  if (ending.exchange(true)) {
    for (;;) pause();
  }
  removeNewOutputFile();
  const ssize_t written = write(STDERR_FILENO, watch.line, watch.lineSize);
  static_cast<void>(written);
  _exit(kExitRefused);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::map(int fd, std::uint64_t size, std::string failureLine) {
  if (size > std::numeric_limits<std::size_t>::max()) return nullptr;
  void* at = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) return nullptr;
  std::unique_ptr<MappedFile> file(
      new MappedFile(static_cast<char*>(at), size, std::move(failureLine)));
  watch = {file->bytes_, file->bytes_ + size, file->failureLine_.data(), file->failureLine_.size()};
  struct sigaction action = {};
  action.sa_sigaction = endOnCutShortFile;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previousAction);
  return file;
}

MappedFile::MappedFile(char* bytes, std::uint64_t size, std::string failureLine)
    : bytes_(bytes),
      size_(size),
      failureLine_(std::move(failureLine)),
      done_(std::make_unique<std::atomic<std::uint64_t>[]>(
          static_cast<std::size_t>((size + kPartBytes - 1) / kPartBytes))) {}

MappedFile::~MappedFile() {
  sigaction(SIGBUS, &previousAction, nullptr);
  watch = {};
  munmap(bytes_, static_cast<std::size_t>(size_));
}

void MappedFile::doneWith(std::uint64_t begin, std::uint64_t end) {
  end = std::min(end, size_);
  for (std::uint64_t part = begin / kPartBytes; part * kPartBytes < end; ++part) {
    const std::uint64_t start = part * kPartBytes;
    const std::uint64_t whole = std::min(start + kPartBytes, size_) - start;
    const std::uint64_t bytes = std::min(end, start + whole) - std::max(begin, start);
    const std::uint64_t before = done_[part].fetch_add(bytes, std::memory_order_relaxed);
    if ((before + bytes) / whole != before / whole) {
      // The file's cache keeps them; a later read maps them again.
      madvise(bytes_ + start, static_cast<std::size_t>(whole), MADV_DONTNEED);
    }
  }
}

}  // namespace brelix
