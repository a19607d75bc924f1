// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/stream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cipher/kernels.h"
#include "cipher/layout_cipher.h"
#include "cipher/run.h"
#include "cipher/utf8.h"

namespace brelix {
namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr unsigned char kSpaceByte = ' ';

// Chunks small enough that a chunk and its output stay in a core's own cache, and that a
// thread's buffers are a small part of a large input; large enough that each thread takes few.
constexpr std::size_t kSmallestChunk = std::size_t{1} << 16;
constexpr std::size_t kLargestChunk = std::size_t{1} << 18;
// The deciphered run length whose trailing spaces are dropped.
constexpr std::uint64_t kEightCharacterRun = 8;

struct Direction {
  bool decrypt = false;
  bool webFix = false;  // decryption only
  bool desktop = false;
};

using utf8::isContinuation;

// 0 for a byte that starts no sequence.
std::uint64_t sequenceLength(unsigned char lead) {
  return utf8::leadByte(lead).length;
}

// The input's bytes by their offset, across the blocks, or read through a small window where
// the input is read at offsets. Only the calling thread uses at() and address().
class InputBytes {
 public:
  explicit InputBytes(const StreamInput& input) : input_(input), blocks_(input.blocks) {
    if (input.read) {
      starts_ = {0, input.size};
      return;
    }
    starts_.reserve(blocks_.size() + 1);
    std::uint64_t start = 0;
    for (std::string_view block : blocks_) {
      starts_.push_back(start);
      start += block.size();
    }
    starts_.push_back(start);
  }

  std::uint64_t size() const { return starts_.back(); }
  bool readAtOffsets() const { return static_cast<bool>(input_.read); }
  // Whether a read through the window failed; at() then gave 0.
  bool failed() const { return failed_; }

  // The block that holds `offset`. REQUIRES: offset < size().
  std::size_t blockOf(std::uint64_t offset) const {
    if (readAtOffsets()) return 0;
    if (offset < starts_[cached_] || offset >= starts_[cached_ + 1]) {
      const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
      cached_ = static_cast<std::size_t>(after - starts_.begin()) - 1;
      // Skip empty blocks, which share their start with the next one.
      while (blocks_[cached_].empty()) ++cached_;
    }
    return cached_;
  }
  std::uint64_t blockEnd(std::size_t block) const { return starts_[block + 1]; }
  // Where `offset` lies in memory; nullptr for an input read at offsets.
  const char* address(std::uint64_t offset) const {
    if (readAtOffsets()) return nullptr;
    const std::size_t block = blockOf(offset);
    return blocks_[block].data() + (offset - starts_[block]);
  }

  unsigned char at(std::uint64_t offset) const {
    if (!readAtOffsets()) return static_cast<unsigned char>(*address(offset));
    if (offset < windowStart_ || offset >= windowStart_ + window_.size()) {
      windowStart_ = offset & ~std::uint64_t{kWindow - 1};
      window_.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size() - windowStart_)));
      if (!input_.read(windowStart_, window_)) {
        failed_ = true;
        std::fill(window_.begin(), window_.end(), '\0');
      }
    }
    return static_cast<unsigned char>(window_[static_cast<std::size_t>(offset - windowStart_)]);
  }

 private:
  static constexpr std::size_t kWindow = 4096;

  const StreamInput& input_;
  std::span<const std::string_view> blocks_;
  std::vector<std::uint64_t> starts_;
  mutable std::size_t cached_ = 0;
  mutable std::vector<char> window_;
  mutable std::uint64_t windowStart_ = 0;
  mutable bool failed_ = false;
};

// What of the input is written: bytes [begin, cut), then a line break when `addLineBreak`. What
// lies outside is line breaks and, under Web Fix, spaces, which the pipelines drop.
struct Ends {
  std::uint64_t begin = 0;
  std::uint64_t cut = 0;
  bool addLineBreak = false;
};

// The text's line breaks are CR LF pairs of the decoded text, after Web Fix: with the desktop
// translation an LF byte is one whole (its CR is the byte before it, or added by the reading),
// in the exact form a CR byte and an LF byte with nothing between them but removed spaces.
Ends settleEnds(const InputBytes& bytes, Direction direction) {
  const std::uint64_t size = bytes.size();
  const auto removed = [&](std::uint64_t at) {
    return direction.webFix && bytes.at(at) == kSpaceByte;
  };
  Ends ends;
  // Leading line breaks. In the desktop form an LF reached here follows no CR byte (only an LF,
  // a space or nothing), so it is a whole line break.
  std::uint64_t p = 0;
  for (;;) {
    std::uint64_t q = p;
    while (q < size && removed(q)) ++q;
    if (q == size) break;
    const unsigned char b = bytes.at(q);
    if (direction.desktop && b == kLf) {
      p = q + 1;
      continue;
    }
    if (b == kCr) {
      std::uint64_t r = q + 1;
      if (!direction.desktop) {
        while (r < size && removed(r)) ++r;
      }
      if (r < size && bytes.at(r) == kLf) {
        p = r + 1;
        continue;
      }
    }
    break;
  }
  ends.begin = p;
  // Trailing line breaks, counted from the end; the first of them stays.
  std::uint64_t end = size;
  std::uint64_t pairs = 0;
  std::uint64_t keptEnd = size;
  for (;;) {
    std::uint64_t q = end;
    while (q > ends.begin && removed(q - 1)) --q;
    if (q == ends.begin || bytes.at(q - 1) != kLf) break;
    const std::uint64_t lf = q - 1;
    std::uint64_t start = lf;
    if (direction.desktop) {
      if (lf > ends.begin && bytes.at(lf - 1) == kCr) start = lf - 1;
    } else {
      std::uint64_t r = lf;
      while (r > ends.begin && removed(r - 1)) --r;
      if (r == ends.begin || bytes.at(r - 1) != kCr) break;
      start = r - 1;
    }
    ++pairs;
    keptEnd = lf + 1;
    end = start;
  }
  ends.cut = pairs != 0 ? keptEnd : size;
  ends.addLineBreak = direction.decrypt && pairs == 0;
  return ends;
}

// A piece of the input that starts at a character's first byte and ends after a character's
// last byte (or where the input is invalid anyway).
struct Chunk {
  const char* data = nullptr;  // nullptr: read at offsets
  std::size_t size = 0;
  std::uint64_t offset = 0;  // of its first byte in the input
  char next = 0;             // the byte after it, 0 after the last

  std::string_view bytes() const { return {data, size}; }
};

struct ChunkPlan {
  std::vector<Chunk> chunks;
  // Copies of the few characters that straddle two blocks; a deque keeps them in place.
  std::deque<std::string> bridges;
  std::size_t largest = 0;
};

// Whether a sequence that starts within the 3 bytes before `at` (and not before `floor`, which
// is a character boundary) reaches over `at`; if so, *lead is where it starts. Where the bytes
// are invalid, any answer keeps the first error where it is.
bool reachesOver(const InputBytes& bytes, std::uint64_t at, std::uint64_t floor,
                 std::uint64_t* lead) {
  for (std::uint64_t back = 1; back <= 3 && back <= at - floor; ++back) {
    const unsigned char b = bytes.at(at - back);
    if (isContinuation(b)) continue;
    if (b >= 0xC0 && back < sequenceLength(b)) {
      *lead = at - back;
      return true;
    }
    return false;
  }
  return false;
}

ChunkPlan planChunks(const InputBytes& bytes, Ends ends, std::size_t chunkBytes) {
  ChunkPlan plan;
  const auto add = [&](const char* data, std::uint64_t from, std::uint64_t to) {
    const char next = to < ends.cut ? static_cast<char>(bytes.at(to)) : '\0';
    plan.chunks.push_back({data, static_cast<std::size_t>(to - from), from, next});
    plan.largest = std::max(plan.largest, static_cast<std::size_t>(to - from));
  };
  std::uint64_t pos = ends.begin;
  while (pos < ends.cut) {
    const std::size_t block = bytes.blockOf(pos);
    const std::uint64_t blockEnd = bytes.blockEnd(block);
    std::uint64_t end = std::min({pos + chunkBytes, blockEnd, ends.cut});
    std::uint64_t lead = 0;
    if (end < ends.cut && reachesOver(bytes, end, pos, &lead)) {
      const std::uint64_t sequenceEnd = lead + sequenceLength(bytes.at(lead));
      std::uint64_t stop = end;
      while (stop < sequenceEnd && stop < ends.cut && isContinuation(bytes.at(stop))) ++stop;
      if (stop > blockEnd) {
        // The character straddles the blocks: the chunk ends before it, and a copy of it makes a
        // chunk of its own.
        if (lead > pos) add(bytes.address(pos), pos, lead);
        std::string bridge;
        for (std::uint64_t at = lead; at < stop; ++at)
          bridge.push_back(static_cast<char>(bytes.at(at)));
        plan.bridges.push_back(std::move(bridge));
        add(plan.bridges.back().data(), lead, stop);
        pos = stop;
        continue;
      }
      end = stop;
    }
    add(bytes.address(pos), pos, end);
    pos = end;
  }
  return plan;
}

// Runs work(w, i) for every i below count on up to `threads` threads, the calling one
// included; w (below threads) tells the threads apart.
template <typename Work>
void forEachParallel(unsigned threads, std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto worker = [&](unsigned w) {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(w, i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < count; ++t) {
    try {
      pool.emplace_back(worker, t);
    } catch (const std::system_error&) {
      break;  // fewer threads, same result
    }
  }
  worker(0);
  for (std::thread& thread : pool) thread.join();
}

// Copies run fastest between addresses that lie alike within a page (the kernel's copy from a
// file's cache among them): a chunk read at offsets goes to the place of its buffer that lies
// as its offset does.
constexpr std::size_t kPage = 4096;

// Room for one chunk's bytes, for each thread, where the input is read at offsets.
class ChunkBuffers {
 public:
  ChunkBuffers(unsigned threads, std::size_t bytes)
      : buffers_(threads), bytes_(bytes + 2 * kPage) {}
  // Page-aligned, with a page to spare after the chunk's largest size.
  char* get(unsigned w) {
    if (!buffers_[w]) buffers_[w].reset(new char[bytes_]);
    const auto at = reinterpret_cast<std::uintptr_t>(buffers_[w].get());
    return buffers_[w].get() + ((kPage - at % kPage) % kPage);
  }

 private:
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::size_t bytes_;
};

// Keeps the first `limit - first` printable bytes (0x20 and up) of out[0, size), whose first
// printable byte is number `first` of the output; returns the new size. Only deciphered runs of
// eight characters lose some.
std::size_t keepPrintables(char* out, std::size_t size, std::uint64_t first, std::uint64_t limit) {
  std::size_t kept = 0;
  std::uint64_t index = first;
  for (std::size_t i = 0; i < size; ++i) {
    const bool printable = static_cast<unsigned char>(out[i]) >= kSpaceByte;
    if (printable && index++ >= limit) continue;
    out[kept++] = out[i];
  }
  return kept;
}

struct ChunkPlace {
  std::uint64_t firstPrintable = 0;  // the index of its first printable 16-bit value in the run
  std::uint64_t printables = 0;      // how many it writes before the eight-character rule
  std::uint64_t outputOffset = 0;
  std::uint64_t outputSize = 0;
};

class StreamRun {
 public:
  StreamRun(const CipherState& state, const StreamInput& input, Direction direction,
            std::u16string_view groupKey, std::u16string_view dayKey, StreamSink& sink,
            const StreamOptions& options)
      : state_(state),
        input_(input),
        bytes_(input),
        direction_(direction),
        groupKey_(groupKey),
        dayKey_(dayKey),
        sink_(sink),
        options_(options) {}

  StreamStatus run();

 private:
  unsigned threadsFor(std::uint64_t size) const;
  void passedOver(const Chunk& chunk) const {
    if (input_.passedOver) input_.passedOver(chunk.offset, chunk.offset + chunk.size);
  }
  // The chunk's bytes: where they lie, or read into `buffer` (a ChunkBuffers one); nothing when
  // the read failed.
  std::optional<std::string_view> chunkBytes(std::size_t c, char* buffer) const;
  // The chunk's output, with the eight-character rule, into `out` (room for chunk.size bytes);
  // nothing when the input could not be read.
  std::optional<std::size_t> transform(std::size_t c, char* buffer, char* out) const;
  std::optional<std::uint64_t> eightCharacterLimit() const;
  StreamStatus writeAtOffsets(unsigned threads);
  StreamStatus writeInOrder(unsigned threads);

  const CipherState& state_;
  const StreamInput& input_;
  InputBytes bytes_;
  Direction direction_;
  std::u16string_view groupKey_;
  std::u16string_view dayKey_;
  StreamSink& sink_;
  StreamOptions options_;

  Ends ends_;
  ChunkPlan plan_;
  std::vector<ChunkPlace> places_;
  LayoutCipher form_;
  Utf8Writing writing_;
  mutable std::optional<ChunkBuffers> inBuffers_;  // each thread's, for both passes
  std::uint64_t printableLimit_ = 0;               // printable values beyond it give nothing
  std::uint64_t outputSize_ = 0;
};

unsigned StreamRun::threadsFor(std::uint64_t size) const {
  if (size < options_.parallelFrom) return 1;
  const unsigned allowed =
      std::max(options_.threads != 0 ? options_.threads : std::thread::hardware_concurrency(), 1u);
  if (options_.threadUnit == 0) return allowed;
  const double units = static_cast<double>(size) / static_cast<double>(options_.threadUnit);
  const double wanted = std::ceil(std::sqrt(units));
  return wanted >= allowed ? allowed : std::max(static_cast<unsigned>(wanted), 1u);
}

std::optional<std::string_view> StreamRun::chunkBytes(std::size_t c, char* buffer) const {
  const Chunk& chunk = plan_.chunks[c];
  if (chunk.data != nullptr) return chunk.bytes();
  char* at = buffer + chunk.offset % kPage;
  if (!input_.read(chunk.offset, {at, chunk.size})) return std::nullopt;
  return std::string_view(at, chunk.size);
}

std::optional<std::size_t> StreamRun::transform(std::size_t c, char* buffer, char* out) const {
  const Chunk& chunk = plan_.chunks[c];
  const ChunkPlace& place = places_[c];
  const std::size_t step = form_.period == 0 ? 0 : place.firstPrintable % form_.period;
  const std::optional<std::string_view> bytes = chunkBytes(c, buffer);
  if (!bytes) return std::nullopt;
  std::size_t size = transformUtf8(form_, writing_, *bytes, chunk.next, step, out);
  if (place.firstPrintable + place.printables > printableLimit_) {
    size = keepPrintables(out, size, place.firstPrintable, printableLimit_);
  }
  return size;
}

// A deciphered run of exactly eight characters loses its trailing spaces: the printable places
// beyond what is left receive nothing. Rare, and small in what it deciphers, so done on its own.
std::optional<std::uint64_t> StreamRun::eightCharacterLimit() const {
  std::string run;
  ChunkBuffers& in = *inBuffers_;
  std::vector<char> out(plan_.largest);
  for (std::size_t c = 0; c < plan_.chunks.size(); ++c) {
    const std::optional<std::size_t> size = transform(c, in.get(0), out.data());
    if (!size) return std::nullopt;
    for (std::size_t i = 0; i < *size; ++i) {
      if (static_cast<unsigned char>(out[i]) >= kSpaceByte) run.push_back(out[i]);
    }
  }
  while (!run.empty() && run.back() == ' ') run.pop_back();
  return run.size();
}

StreamStatus StreamRun::run() {
  // A refused key fails before the input is read, as the in-memory forms do.
  if (Result<KeySchedule> check = buildKeySchedule(state_, 0, groupKey_, dayKey_); !check.ok()) {
    return StreamError{StreamError::Kind::kKeyRefused, check.error()};
  }
  ends_ = settleEnds(bytes_, direction_);
  const std::uint64_t range = ends_.cut - ends_.begin;
  const unsigned threads = threadsFor(range);
  std::size_t chunkSize = options_.chunkBytes;
  if (chunkSize == 0) {
    chunkSize = threads == 1 ? kLargestChunk
                             : std::clamp(static_cast<std::size_t>(range / (threads * 8u)),
                                          kSmallestChunk, kLargestChunk);
  }
  plan_ = planChunks(bytes_, ends_, chunkSize);
  const std::size_t count = plan_.chunks.size();
  // Settling the ends and cutting the chunks read bytes all over the input.
  if (input_.passedOver && bytes_.size() != 0) input_.passedOver(0, bytes_.size());

  if (bytes_.failed()) return StreamError{StreamError::Kind::kReadFailed};

  // Pass 1.
  std::vector<Utf8Scan> scans(count);
  std::atomic<bool> unread{false};
  // Where each thread reads its chunks, in both passes.
  inBuffers_.emplace(threads + 1, bytes_.readAtOffsets() ? plan_.largest : 0);
  ChunkBuffers& buffers = *inBuffers_;
  forEachParallel(threads, count, [&](unsigned w, std::size_t c) {
    const std::optional<std::string_view> chunk =
        unread ? std::nullopt : chunkBytes(c, bytes_.readAtOffsets() ? buffers.get(w) : nullptr);
    if (!chunk) {
      unread = true;
      return;
    }
    scans[c] = scanUtf8(*chunk, plan_.chunks[c].next);
    passedOver(plan_.chunks[c]);
  });
  if (unread) return StreamError{StreamError::Kind::kReadFailed};
  for (std::size_t c = 0; c < count; ++c) {
    if (scans[c].error) {
      return StreamError{
          StreamError::Kind::kInvalidUtf8, {}, plan_.chunks[c].offset + *scans[c].error};
    }
  }

  // Between the passes: N, the tables, and each chunk's first step and place in the output.
  writing_.dropSpaces = direction_.decrypt && direction_.webFix;
  writing_.crLfAsLf = direction_.desktop;
  places_.resize(count);
  std::uint64_t N = 0;
  for (std::size_t c = 0; c < count; ++c) {
    const Utf8Counts& counts = scans[c].counts;
    places_[c].firstPrintable = N;
    places_[c].printables = counts.printable - (writing_.dropSpaces ? counts.spaces : 0);
    N += places_[c].printables;
    const std::uint64_t controls = counts.controls - (writing_.crLfAsLf ? counts.crBeforeLf : 0);
    places_[c].outputSize = places_[c].printables + controls;
  }
  Result<KeySchedule> schedule =
      buildKeySchedule(state_, static_cast<std::size_t>(N), groupKey_, dayKey_);
  if (!schedule.ok()) return StreamError{StreamError::Kind::kKeyRefused, schedule.error()};
  form_ = direction_.decrypt ? decipherForm(schedule.value(), static_cast<std::size_t>(N))
                             : encipherForm(schedule.value(), static_cast<std::size_t>(N));
  printableLimit_ = N;
  if (direction_.decrypt && N == kEightCharacterRun) {
    const std::optional<std::uint64_t> limit = eightCharacterLimit();
    if (!limit) return StreamError{StreamError::Kind::kReadFailed};
    printableLimit_ = *limit;
  }
  for (std::size_t c = 0; c < count; ++c) {
    ChunkPlace& place = places_[c];
    const std::uint64_t kept =
        std::clamp(printableLimit_, place.firstPrintable, place.firstPrintable + place.printables);
    place.outputSize -= place.firstPrintable + place.printables - kept;
    place.outputOffset = outputSize_;
    outputSize_ += place.outputSize;
  }
  const std::uint64_t lineBreak = ends_.addLineBreak ? (direction_.desktop ? 1 : 2) : 0;
  if (!sink_.start(outputSize_ + lineBreak)) return StreamError{StreamError::Kind::kSinkFailed};

  // Pass 2.
  const StreamStatus written =
      sink_.writesAtOffsets() ? writeAtOffsets(threads) : writeInOrder(threads);
  if (!written.ok()) return written;
  if (lineBreak != 0) {
    const std::string_view text = direction_.desktop ? "\n" : "\r\n";
    if (!sink_.write(outputSize_, text)) return StreamError{StreamError::Kind::kSinkFailed};
  }
  return {};
}

StreamStatus StreamRun::writeAtOffsets(unsigned threads) {
  const std::size_t count = plan_.chunks.size();
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  std::atomic<bool> refused{false};
  std::atomic<bool> unread{false};
  std::atomic<std::size_t> next{0};
  ChunkBuffers& in = *inBuffers_;
  ChunkBuffers out(threads, plan_.largest);
  forEachParallel(threads, threads, [&](unsigned w, std::size_t) {
    for (std::size_t c; !refused && !unread && (c = next.fetch_add(1)) < count;) {
      const std::optional<std::size_t> size =
          transform(c, bytes_.readAtOffsets() ? in.get(w) : nullptr, out.get(w));
      if (!size) {
        unread = true;
        return;
      }
      passedOver(plan_.chunks[c]);
      if (*size != 0 && !sink_.write(places_[c].outputOffset, {out.get(w), *size})) refused = true;
    }
  });
  if (unread) return StreamError{StreamError::Kind::kReadFailed};
  if (refused) return StreamError{StreamError::Kind::kSinkFailed};
  return {};
}

// The workers fill a window of output buffers a few chunks ahead of the calling thread, which
// hands them to the sink in order; the window bounds the memory in use.
StreamStatus StreamRun::writeInOrder(unsigned threads) {
  const std::size_t count = plan_.chunks.size();
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::optional<std::size_t> size;  // nothing: the chunk could not be read
    bool ready = false;
  };
  const std::size_t window = std::min<std::size_t>(count, std::size_t{threads} + 2);
  std::vector<Slot> slots(window);
  ChunkBuffers& in = *inBuffers_;
  const auto fill = [&](unsigned w, std::size_t c) {
    Slot& slot = slots[c % window];
    if (!slot.bytes) slot.bytes.reset(new char[std::max<std::size_t>(plan_.largest, 1)]);
    slot.size = transform(c, bytes_.readAtOffsets() ? in.get(w) : nullptr, slot.bytes.get());
    passedOver(plan_.chunks[c]);
  };
  std::mutex mutex;
  std::condition_variable roomFreed;   // a worker may claim another chunk
  std::condition_variable chunkReady;  // the calling thread may hand the next one on
  std::size_t claimed = 0;             // chunks taken by a worker
  std::size_t handed = 0;              // chunks handed to the sink
  bool stop = false;
  const auto worker = [&](unsigned w) {
    for (;;) {
      std::size_t c = 0;
      {
        std::unique_lock lock(mutex);
        roomFreed.wait(lock, [&] { return stop || claimed == count || claimed < handed + window; });
        if (stop || claimed == count) return;
        c = claimed++;
      }
      fill(w, c);
      {
        std::lock_guard lock(mutex);
        slots[c % window].ready = true;
      }
      chunkReady.notify_one();
    }
  };
  // One thread alone writes what it makes; more make while the calling thread writes.
  std::vector<std::thread> pool;
  for (unsigned t = 1; threads > 1 && t <= threads; ++t) {
    try {
      pool.emplace_back(worker, t);
    } catch (const std::system_error&) {
      break;
    }
  }
  StreamStatus status;
  for (std::size_t c = 0; c < count && status.ok(); ++c) {
    Slot& slot = slots[c % window];
    if (pool.empty()) {
      fill(0, c);
    } else {
      std::unique_lock lock(mutex);
      chunkReady.wait(lock, [&] { return slot.ready; });
    }
    if (!slot.size) {
      status = StreamError{StreamError::Kind::kReadFailed};
    } else if (*slot.size != 0 &&
               !sink_.write(places_[c].outputOffset, {slot.bytes.get(), *slot.size})) {
      status = StreamError{StreamError::Kind::kSinkFailed};
    }
    {
      std::lock_guard lock(mutex);
      slot.ready = false;
      handed = c + 1;
      if (!status.ok()) stop = true;
    }
    if (status.ok()) {
      roomFreed.notify_one();
    } else {
      roomFreed.notify_all();
    }
  }
  for (std::thread& thread : pool) thread.join();
  return status;
}

}  // namespace

StreamStatus encryptStream(const CipherState& state, const StreamInput& input,
                           LineBreaks lineBreaks, std::u16string_view groupKey,
                           std::u16string_view dayKey, StreamSink& sink,
                           const StreamOptions& options) {
  const Direction direction{false, false, lineBreaks == LineBreaks::kDesktop};
  return StreamRun(state, input, direction, groupKey, dayKey, sink, options).run();
}

StreamStatus decryptStream(const CipherState& state, const StreamInput& input,
                           LineBreaks lineBreaks, bool webFix, std::u16string_view groupKey,
                           std::u16string_view dayKey, StreamSink& sink,
                           const StreamOptions& options) {
  const Direction direction{true, webFix, lineBreaks == LineBreaks::kDesktop};
  return StreamRun(state, input, direction, groupKey, dayKey, sink, options).run();
}

}  // namespace brelix
