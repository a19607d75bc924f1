// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/held_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "speed/kernels.h"
#include "speed/utf8.h"

namespace brelix {
namespace {

// Large enough that a long input takes few blocks and few system calls; memory that a block
// leaves unused is never touched, so it costs nothing.
constexpr std::size_t kLargestBlock = std::size_t{4} << 20;
constexpr std::size_t kSmallestBlock = std::size_t{4} << 10;
constexpr std::size_t kPage = std::size_t{4} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Memory for a block, in huge pages where the kernel offers them on request: faulting in 4 MiB
// a page of 4 KiB at a time costs more than reading the pipe into it.
std::unique_ptr<char[], void (*)(char*)> newBlock(std::size_t bytes) {
  const std::size_t alignment = bytes % kHugePage == 0 ? kHugePage : kSmallestBlock;
  auto* block = static_cast<char*>(std::aligned_alloc(alignment, bytes));
  if (block == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
  if (alignment == kHugePage) madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return {block, [](char* b) { std::free(b); }};
}

// Where bytes [0, size) end after their last whole character: before a sequence that the end
// cuts short, which the next piece completes (or shows invalid).
std::size_t afterLastWholeCharacter(const char* bytes, std::size_t size) {
  const utf8::LastLead last = utf8::lastLeadBefore({bytes, size});
  return last.runsPast() ? size - last.back : size;
}

using Block = std::unique_ptr<char[], void (*)(char*)>;

// How many temporary files the input goes into, each written by a thread of its own. A file's
// fresh pages cost more than reading the pipe, and a file system takes one write to a file at a
// time: two files written at once keep up with the pipe where one would not.
constexpr std::size_t kSpillFiles = 2;

// Writes blocks into a temporary file on a thread of its own while the reader fills the next
// one from the pipe. One job at a time, so that at most one block more is in memory for each
// file. Where no thread can be started, each job is written on the caller's.
class SpillWriter {
 public:
  SpillWriter(int fd, std::size_t blockBytes) : fd_(fd), blockBytes_(blockBytes) {
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
    }
  }
  ~SpillWriter() { finish(); }
  SpillWriter(const SpillWriter&) = delete;
  SpillWriter& operator=(const SpillWriter&) = delete;

  // The block that the last job wrote, to be filled again (empty until a job is done and where
  // the job had none): waits for that job.
  Block takeSpare() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_; });
    return std::exchange(spare_, Block(nullptr, [](char*) {}));
  }

  // Writes `views` in order, after those handed before, and lets `blocks` (which hold them, in
  // the same order) go as they are written, but for the last, kept for takeSpare(). Returns the
  // errno of a write that failed so far, else 0; after a failure nothing more is written.
  int hand(std::vector<Block> blocks, std::vector<std::string_view> views) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_; });
    if (error_ != 0) return error_;
    blocks_ = std::move(blocks);
    views_ = std::move(views);
    busy_ = true;
    if (!thread_.joinable()) {
      settle(writeViews());
      return error_;
    }
    ready_.notify_one();
    return 0;
  }

  // Waits until every view handed is written. Returns the errno of a failed write, else 0.
  int finish() {
    {
      std::unique_lock lock(mutex_);
      idle_.wait(lock, [this] { return !busy_; });
      stopping_ = true;
    }
    ready_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return busy_ || stopping_; });
      if (!busy_) return;
      lock.unlock();
      const int failed = writeViews();
      lock.lock();
      settle(failed);
      idle_.notify_all();
    }
  }

  int writeViews() {
    std::size_t kept = 0;  // the first block not let go
    for (const std::string_view view : views_) {
      // What memory held goes as the file gets it, so that the memory in use does not grow.
      while (kept + 1 < blocks_.size() && !holds(blocks_[kept], view)) blocks_[kept++].reset();
      if (const int failed = writeAll(fd_, view)) return failed;
    }
    return 0;
  }

  bool holds(const Block& block, std::string_view view) const {
    return view.data() >= block.get() && view.data() < block.get() + blockBytes_;
  }

  void settle(int failed) {
    if (failed != 0 && error_ == 0) error_ = failed;
    if (!blocks_.empty() && !spare_) spare_ = std::move(blocks_.back());
    blocks_.clear();
    views_.clear();
    busy_ = false;
  }

  int fd_;
  std::size_t blockBytes_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a job, or the end
  std::condition_variable idle_;   // the job done
  bool busy_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::vector<Block> blocks_;
  std::vector<std::string_view> views_;
  Block spare_{nullptr, [](char*) {}};
  std::thread thread_;
};

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file in `folder` that no name leads to.
FileDescriptor unnamedFile(const std::string& folder, int* error) {
#if defined(O_TMPFILE)
  FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.valid()) return file;
#endif
  std::string pattern = folder + "/brelix-XXXXXX";
  FileDescriptor named(mkostemp(pattern.data(), O_CLOEXEC));
  if (!named.valid() || unlink(pattern.c_str()) != 0) {
    *error = errno;
    return {};
  }
  return named;
}

}  // namespace

Result<std::uint64_t, CliError> memoryBudgetFrom(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultMemoryBudget;
  const std::string_view text(value);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = -1;
  if (unit.empty()) shift = 0;
  if (unit == "K" || unit == "k") shift = 10;
  if (unit == "M" || unit == "m") shift = 20;
  if (unit == "G" || unit == "g") shift = 30;
  if (error != std::errc() || shift < 0 || number > (UINT64_MAX >> shift)) {
    return CliError{kExitRefused, "BRELIX_MEMORY: " + quoteAlways(text) +
                                      " is not a size (a number of bytes, or K, M or G after it)"};
  }
  return number << shift;
}

CliError invalidUtf8Error(const std::string& where, std::uint64_t offset) {
  return {kExitRefused, where + ": invalid UTF-8 at byte offset " + std::to_string(offset)};
}

// Reads into one block of memory at a time. A block ends after its last whole character: the
// start of a sequence that the block's end cuts short moves into the next block, so that each
// block is checked on its own. The checked bytes of a block are cut into segments of at most
// kHeldBlockBytes, the input's held blocks, each counted as it is checked. A CR is checked with
// the byte after it, so that no segment ends between a CR and an LF and each segment's count of
// CRs before LFs is whole without the next segment.
class HeldInput::Reader {
 public:
  Reader(int fd, const std::string& where, std::uint64_t budget, std::size_t heldBlockBytes)
      : fd_(fd),
        where_(where),
        budget_(budget),
        heldBlockBytes_(std::max<std::size_t>(heldBlockBytes, 4)),
        blockBytes_(static_cast<std::size_t>(
            std::clamp<std::uint64_t>(budget, kSmallestBlock, kLargestBlock))),
        block_(newBlock(blockBytes_)) {}

  Result<HeldInput, CliError> run();

 private:
  // Reads more into the block and checks what it completes.
  CliStatus readMore(bool* ended);
  // Checks and counts the block's bytes up to `to`, segment by segment.
  CliStatus check(std::size_t to);
  void closeSegment();
  // Whether the block's bytes up to `end` may stay in memory: the input so far fits the budget.
  bool keepsInMemory(std::size_t end) const {
    return !held_.spilled() && held_.size_ + (end - start_) <= budget_;
  }
  // Where the next block's bytes start, for `carried` bytes carried over into it: just before a
  // page's end, so that every read of the pipe lands at a page's start. The kernel copies a
  // pipe's pages into a place that lies otherwise at half the speed, and a character cut short
  // would move every read of the block off by its bytes (seen: text with accented letters took
  // 1.3 times as long through a pipe as plain text).
  std::size_t startFor(std::size_t carried) const {
    return carried != 0 && blockBytes_ >= 4 * kPage ? kPage - carried : 0;
  }
  // Where the block's bytes before `end` end after their last whole character.
  std::size_t wholeBefore(std::size_t end) const {
    return start_ + afterLastWholeCharacter(block_.get() + start_, end - start_);
  }
  // The offset in the input of the block's byte at `at`.
  std::uint64_t inputOffset(std::size_t at) const { return held_.size_ + (at - start_); }
  void keep(std::size_t end);
  // Hands the block's bytes up to `end` on to the next file in turn; block_ is then another
  // block with the `carried` bytes after them at `start`.
  CliStatus spill(std::size_t end, std::size_t carried, std::size_t start);
  CliError spillError(int error) const {
    return systemError(
        "cannot hold " + where_ + " in a temporary file in " + quoteName(temporaryFolder()), error);
  }

  int fd_;
  const std::string& where_;
  std::uint64_t budget_;
  std::size_t heldBlockBytes_;
  std::size_t blockBytes_;
  HeldInput held_;
  Block block_;
  std::size_t start_ = 0;    // where the input's bytes in block_ start
  std::size_t used_ = 0;     // where they end
  std::size_t checked_ = 0;  // where those checked as UTF-8, whole characters, end
  std::size_t segment_ = 0;  // where the open segment of block_ starts
  Utf8Counts segmentCounts_;
  // The block's closed segments, which become held blocks with the block.
  std::vector<std::string_view> segments_;
  std::vector<Utf8Counts> segmentsCounts_;
  // Once the input goes to the files: what writes each, how many bytes each has been given, and
  // which takes the next block. Declared last, so that their threads end before the blocks and
  // the files that they write go.
  std::vector<std::unique_ptr<SpillWriter>> writers_;
  std::vector<std::uint64_t> fileBytes_;
  std::size_t nextFile_ = 0;
};

Result<HeldInput, CliError> HeldInput::Reader::run() {
  for (bool ended = false; !ended;) {
    if (used_ == blockBytes_) {
      // The few bytes of a character cut short go on to the next block.
      const std::size_t carried = used_ - checked_;
      const std::size_t start = startFor(carried);
      if (keepsInMemory(checked_)) {
        Block next = newBlock(blockBytes_);
        std::memcpy(next.get() + start, block_.get() + checked_, carried);
        keep(checked_);
        block_ = std::move(next);
      } else if (CliStatus spilled = spill(checked_, carried, start); !spilled.ok()) {
        return spilled.error();
      }
      start_ = start;
      used_ = start + carried;
      checked_ = start;
      segment_ = start;
    }
    if (CliStatus read = readMore(&ended); !read.ok()) return read.error();
  }
  // A sequence that the end cuts short.
  if (checked_ != used_) return invalidUtf8Error(where_, inputOffset(checked_));
  if (keepsInMemory(used_)) {
    keep(used_);
  } else if (CliStatus spilled = spill(used_, 0, 0); !spilled.ok()) {
    return spilled.error();
  }
  for (const std::unique_ptr<SpillWriter>& writer : writers_) {
    if (const int failed = writer->finish()) return spillError(failed);
  }
  return std::move(held_);
}

CliStatus HeldInput::Reader::readMore(bool* ended) {
  const ssize_t got = readSome(fd_, block_.get() + used_, blockBytes_ - used_);
  if (got < 0) return systemError("cannot read " + where_, errno);
  *ended = got == 0;
  used_ += static_cast<std::size_t>(got);
  std::size_t whole = wholeBefore(used_);
  // A CR waits for the byte after it, unless the input ends there.
  if (!*ended && whole > checked_ && block_[whole - 1] == '\r') --whole;
  return whole > checked_ ? check(whole) : CliStatus{};
}

CliStatus HeldInput::Reader::check(std::size_t to) {
  while (checked_ < to) {
    std::size_t end = to;
    if (end - segment_ > heldBlockBytes_) {
      // The segment's last whole character, and not a CR before its LF (block_[end] is read:
      // end < to). An empty segment always gains a character: a limit of 4 bytes or more backs
      // off at most 3, to a lead byte, and no LF stands there.
      end = wholeBefore(segment_ + heldBlockBytes_);
      if (end > checked_ && block_[end - 1] == '\r' && block_[end] == '\n') --end;
      if (end <= checked_) {
        closeSegment();
        continue;
      }
    }
    const Utf8Scan scan = scanUtf8({block_.get() + checked_, end - checked_}, '\0');
    if (scan.error) return invalidUtf8Error(where_, inputOffset(checked_) + *scan.error);
    segmentCounts_ += scan.counts;
    checked_ = end;
    if (checked_ - segment_ >= heldBlockBytes_) closeSegment();
  }
  return {};
}

void HeldInput::Reader::closeSegment() {
  if (checked_ == segment_) return;
  segments_.emplace_back(block_.get() + segment_, checked_ - segment_);
  segmentsCounts_.push_back(std::exchange(segmentCounts_, {}));
  segment_ = checked_;
}

// REQUIRES: end == checked_.
void HeldInput::Reader::keep(std::size_t end) {
  closeSegment();
  const std::size_t bytes = end - start_;
  if (bytes > 0) held_.pieces_.push_back({held_.size_, block_.get() + start_, 0, 0});
  held_.views_.insert(held_.views_.end(), segments_.begin(), segments_.end());
  for (const std::string_view segment : segments_) held_.sizes_.push_back(segment.size());
  held_.counts_.insert(held_.counts_.end(), segmentsCounts_.begin(), segmentsCounts_.end());
  held_.blocks_.push_back(std::move(block_));
  held_.size_ += bytes;
  segments_.clear();
  segmentsCounts_.clear();
}

// Past the budget: what memory holds stays there, and each block from then on goes to the next
// file in turn. Writing what memory held would only cost its pages in the file's cache, and a
// pass more over them to read them back.
CliStatus HeldInput::Reader::spill(std::size_t end, std::size_t carried, std::size_t start) {
  if (!held_.spilled()) {
    for (std::size_t f = 0; f < kSpillFiles; ++f) {
      int error = 0;
      FileDescriptor file = unnamedFile(temporaryFolder(), &error);
      if (!file.valid()) return spillError(error);
      held_.spills_.push_back(std::move(file));
    }
    for (const FileDescriptor& file : held_.spills_) {
      writers_.push_back(std::make_unique<SpillWriter>(file.get(), blockBytes_));
    }
    fileBytes_.assign(kSpillFiles, 0);
  }
  closeSegment();
  const std::size_t f = nextFile_;
  nextFile_ = (nextFile_ + 1) % kSpillFiles;
  for (const std::string_view segment : segments_) held_.sizes_.push_back(segment.size());
  held_.counts_.insert(held_.counts_.end(), segmentsCounts_.begin(), segmentsCounts_.end());
  SpillWriter& writer = *writers_[f];
  Block next = writer.takeSpare();
  if (!next) next = newBlock(blockBytes_);
  std::memcpy(next.get() + start, block_.get() + end, carried);
  const std::size_t bytes = end - start_;
  if (bytes > 0) held_.pieces_.push_back({held_.size_, nullptr, f, fileBytes_[f]});
  fileBytes_[f] += bytes;
  std::vector<std::string_view> views{std::string_view(block_.get() + start_, bytes)};
  std::vector<Block> blocks;
  blocks.push_back(std::exchange(block_, std::move(next)));
  if (const int failed = writer.hand(std::move(blocks), std::move(views))) {
    return spillError(failed);
  }
  held_.size_ += bytes;
  segments_.clear();
  segmentsCounts_.clear();
  return {};
}

const HeldInput::Piece* HeldInput::pieceAt(std::uint64_t offset) const {
  // The last piece that starts at or before `offset`.
  auto piece =
      std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                       [](std::uint64_t at, const Piece& held) { return at < held.start; });
  return piece == pieces_.begin() || offset >= size_ ? nullptr : &*(piece - 1);
}

int HeldInput::readSpilled(std::uint64_t offset, std::span<char> into) const {
  const Piece* piece = pieceAt(offset);
  if (piece == nullptr) return EINVAL;
  const Piece* const past = pieces_.data() + pieces_.size();
  while (!into.empty()) {
    if (piece == past) return EINVAL;
    const std::uint64_t end = piece + 1 != past ? piece[1].start : size_;
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), end - offset));
    if (piece->memory != nullptr) {
      std::memcpy(into.data(), piece->memory + (offset - piece->start), length);
    } else {
      const int file = spills_[piece->file].get();
      std::uint64_t at = piece->fileOffset + (offset - piece->start);
      for (std::span<char> part = into.first(length); !part.empty();) {
        const ssize_t got = ::pread(file, part.data(), part.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO;  // the file is shorter than what was written into it
        part = part.subspan(static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
      }
    }
    into = into.subspan(length);
    offset += length;
    ++piece;
  }
  return 0;
}

Result<HeldInput, CliError> HeldInput::read(int fd, const std::string& where, std::uint64_t budget,
                                            std::size_t heldBlockBytes) {
  return Reader(fd, where, budget, heldBlockBytes).run();
}

}  // namespace brelix
