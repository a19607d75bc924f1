// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "speed/stream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cipher/layout_cipher.h"
#include "cipher/message_rules.h"
#include "cipher/run.h"
#include "speed/kernels.h"
#include "speed/ordered_writer.h"
#include "speed/utf8.h"
#include "speed/worker_team.h"

namespace brelix {
namespace {

constexpr unsigned char kSpaceByte = ' ';

// Chunks small enough that a chunk and its output stay in a core's own cache, and that a
// thread's buffers are a small part of a large input; large enough that each thread takes few.
// A chunk read at offsets is copied into a buffer first, which must stay in that cache too;
// one in memory is read where it lies, and larger chunks save handing pieces on (measured: 5.5
// against 8 ms for 64 MiB on eight threads).
constexpr std::size_t kSmallestChunk = std::size_t{1} << 16;
constexpr std::size_t kLargestReadChunk = std::size_t{1} << 18;
constexpr std::size_t kLargestHeldChunk = std::size_t{1} << 19;

struct Direction {
  bool decrypt = false;
  bool webFix = false;  // decryption only
  bool translateLineBreaks = false;
};

using utf8::isContinuation;

// The input's bytes by their offset, across the blocks, or read through a small window where
// the input is read at offsets. Only the calling thread uses at() and address().
class InputBytes {
 public:
  explicit InputBytes(const StreamInput& input) : input_(input), blocks_(input.blocks) {
    if (input.read && input.blockSizes.empty()) {
      starts_ = {0, input.size};
      return;
    }
    const std::size_t count = input.read ? input.blockSizes.size() : blocks_.size();
    starts_.reserve(count + 1);
    std::uint64_t start = 0;
    for (std::size_t b = 0; b < count; ++b) {
      starts_.push_back(start);
      start += input.read ? input.blockSizes[b] : blocks_[b].size();
    }
    starts_.push_back(start);
  }

  std::uint64_t size() const { return starts_.back(); }
  bool readAtOffsets() const { return static_cast<bool>(input_.read); }
  // Whether a read through the window failed; at() then gave 0.
  bool failed() const { return failed_; }

  // The block that holds `offset`. REQUIRES: offset < size().
  std::size_t blockOf(std::uint64_t offset) const {
    if (offset < starts_[cached_] || offset >= starts_[cached_ + 1]) {
      const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
      cached_ = static_cast<std::size_t>(after - starts_.begin()) - 1;
      // Skip empty blocks, which share their start with the next one.
      while (starts_[cached_] == starts_[cached_ + 1]) ++cached_;
    }
    return cached_;
  }
  std::uint64_t blockStart(std::size_t block) const { return starts_[block]; }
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
      // Around the offset: a chunk's edge is read from both sides, and one read serves both.
      windowStart_ = offset - std::min<std::uint64_t>(offset, kWindow / 2);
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
  // Small: the chunks' edges each take a read of their own, and only a few bytes of it count.
  static constexpr std::size_t kWindow = 64;

  const StreamInput& input_;
  std::span<const std::string_view> blocks_;
  std::vector<std::uint64_t> starts_;
  mutable std::size_t cached_ = 0;
  mutable std::vector<char> window_;
  mutable std::uint64_t windowStart_ = 0;
  mutable bool failed_ = false;
};

// A piece of the input that starts at a character's first byte and ends after a character's
// last byte (or where the input is invalid anyway).
struct Chunk {
  const char* data = nullptr;  // nullptr: read at offsets
  std::size_t size = 0;
  std::uint64_t offset = 0;             // of its first byte in the input
  char next = 0;                        // the byte after it, 0 after the last
  const Utf8Counts* counted = nullptr;  // its counts, where a whole block came counted

  std::string_view bytes() const { return {data, size}; }
};

struct ChunkPlan {
  std::vector<Chunk> chunks;
  // Copies of the few characters that straddle two blocks; a deque keeps them in place.
  std::deque<std::string> straddlers;
  std::size_t largest = 0;
};

// Whether a sequence that starts within the 3 bytes before `at` (and not before `floor`, which
// is a character boundary) reaches over `at`; if so, *lead is where it starts. Where the bytes
// are invalid, any answer keeps the first error where it is.
bool reachesOver(const InputBytes& bytes, std::uint64_t at, std::uint64_t floor,
                 std::uint64_t* lead) {
  const utf8::LastLead last =
      utf8::lastLeadBefore(at - floor, [&](std::size_t back) { return bytes.at(at - back); });
  if (!last.runsPast()) return false;
  *lead = at - last.back;
  return true;
}

// Where the character that starts at `lead` and reaches over `at` ends, or the bytes after `at`
// that may belong to it where it is invalid.
std::uint64_t characterEnd(const InputBytes& bytes, std::uint64_t lead, std::uint64_t at,
                           std::uint64_t cut) {
  const std::uint64_t sequenceEnd = lead + utf8::leadByte(bytes.at(lead)).length;
  std::uint64_t stop = at;
  while (stop < sequenceEnd && stop < cut && isContinuation(bytes.at(stop))) ++stop;
  return stop;
}

ChunkPlan planChunks(const InputBytes& bytes, Ends ends, std::size_t chunkBytes,
                     std::span<const Utf8Counts> counts) {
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
    if (!counts.empty() && pos == bytes.blockStart(block) && blockEnd <= ends.cut) {
      add(bytes.address(pos), pos, blockEnd);
      plan.chunks.back().counted = &counts[block];
      pos = blockEnd;
      continue;
    }
    std::uint64_t end = std::min({pos + chunkBytes, blockEnd, ends.cut});
    std::uint64_t lead = 0;
    if (end < ends.cut && reachesOver(bytes, end, pos, &lead)) {
      const std::uint64_t stop = characterEnd(bytes, lead, end, ends.cut);
      if (stop > blockEnd) {
        // The character straddles the blocks: the chunk ends before it, and a copy of it makes a
        // chunk of its own.
        if (lead > pos) add(bytes.address(pos), pos, lead);
        std::string straddler;
        for (std::uint64_t at = lead; at < stop; ++at)
          straddler.push_back(static_cast<char>(bytes.at(at)));
        plan.straddlers.push_back(std::move(straddler));
        add(plan.straddlers.back().data(), lead, stop);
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

// The chunks of an input read at offsets in one piece (a file), for which each chunk's end
// depends only on the bytes around where it would end: the threads find the ends at once, with
// a read of a few bytes each, where one thread took 5 ms over the 4,096 reads of a 1 GiB file.
// *failed tells whether a read failed.
ChunkPlan planReadChunks(const StreamInput& input, Ends ends, std::size_t chunkBytes,
                         WorkerTeam& team, bool* failed) {
  struct Edge {
    std::uint64_t at = 0;
    char next = 0;  // the byte at `at`, 0 at the cut
  };
  const std::uint64_t range = ends.cut - ends.begin;
  const auto count = static_cast<std::size_t>((range + chunkBytes - 1) / chunkBytes);
  std::vector<Edge> edges(count + 1);
  edges[0].at = ends.begin;
  if (count > 0) edges[count] = {ends.cut, 0};
  std::vector<std::optional<InputBytes>> readers(team.size());
  team.forEach(count > 0 ? count - 1 : 0, [&](unsigned w, std::size_t i) {
    if (!readers[w]) readers[w].emplace(input);
    const InputBytes& bytes = *readers[w];
    std::uint64_t end = ends.begin + (i + 1) * chunkBytes;
    std::uint64_t lead = 0;
    if (reachesOver(bytes, end, ends.begin, &lead)) end = characterEnd(bytes, lead, end, ends.cut);
    edges[i + 1] = {end, end < ends.cut ? static_cast<char>(bytes.at(end)) : '\0'};
  });
  *failed = std::any_of(readers.begin(), readers.end(),
                        [](const std::optional<InputBytes>& r) { return r && r->failed(); });
  ChunkPlan plan;
  // A character longer than a chunk (only tests choose chunks that small) may end two at once.
  for (std::size_t k = 1; k <= count; ++k) {
    if (edges[k].at < edges[k - 1].at) edges[k] = edges[k - 1];
  }
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t size = edges[k + 1].at - edges[k].at;
    if (size == 0) continue;
    plan.chunks.push_back(
        {nullptr, static_cast<std::size_t>(size), edges[k].at, edges[k + 1].next});
    plan.largest = std::max(plan.largest, static_cast<std::size_t>(size));
  }
  return plan;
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

struct ChunkPlace {
  std::uint64_t firstPrintable = 0;  // the index of its first printable 16-bit value in the run
  std::uint64_t printables = 0;      // how many it writes before the eight-character rule
  std::uint64_t transformed = 0;     // how many bytes the transform writes, before the same rule
  std::uint64_t outputOffset = 0;
  std::uint64_t outputSize = 0;
};

// The failure of the first chunk that failed, among the threads of a pass; the others stop at
// their next chunk.
class FirstFailure {
 public:
  bool any() const { return any_.load(std::memory_order_relaxed); }
  void set(StreamError error, std::size_t chunk) {
    std::lock_guard lock(mutex_);
    if (!error_ || chunk < chunk_) {
      error_ = std::move(error);
      chunk_ = chunk;
    }
    any_ = true;
  }
  StreamStatus status() const {
    if (!error_) return {};
    return *error_;
  }

 private:
  std::atomic<bool> any_{false};
  std::mutex mutex_;
  std::optional<StreamError> error_;
  std::size_t chunk_ = 0;
};

StreamError streamFailure(StreamError::Kind kind, std::uint64_t offset = 0) {
  return StreamError{kind, {}, offset, {}};
}

StreamError keyRefused(CipherError key) {
  return StreamError{StreamError::Kind::kKeyRefused, key, 0, {}};
}

StreamError sinkFailed(const SinkStatus& status) {
  return StreamError{StreamError::Kind::kSinkFailed, {}, 0, status.error().reason};
}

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
        options_(options),
        transformRules_{direction.decrypt && direction.webFix, direction.translateLineBreaks} {}

  StreamStatus run();

 private:
  // The phases of a run, in order. Settle: the ends settled and the threads that the text
  // between them takes counted (threads_). Cut: the text cut into chunks for them. Scan (pass 1):
  // every chunk checked and counted. Place: N, the transform's tables, the eight-character rule and
  // each chunk's first step and place in the output. Write (pass 2): every chunk transformed into
  // its place.
  void settle();
  // False where a read failed.
  bool cut(WorkerTeam& team);
  StreamStatus scan(WorkerTeam& team);
  StreamStatus place();
  StreamStatus write(WorkerTeam& team);

  unsigned threadsFor(std::uint64_t size) const;
  std::size_t chunkSizeFor(std::uint64_t size, unsigned threads) const;
  // Where a chunk read at offsets goes for a pass: a ChunkBuffers buffer, unless it is read in
  // place.
  bool readsIntoBuffers() const { return bytes_.readAtOffsets() && input_.mapped == nullptr; }
  // Thread w's buffer for the chunks it reads, or nullptr where none is read into one.
  char* inBuffer(unsigned w) const { return readsIntoBuffers() ? inBuffers_->get(w) : nullptr; }
  void doneWith(const Chunk& chunk) const {
    if (input_.doneWith) input_.doneWith(chunk.offset, chunk.offset + chunk.size);
  }
  // The chunk's bytes: where they lie, or read into `buffer` (a ChunkBuffers one). Read again
  // for the second pass (`again`), with the byte after them where it is still to be checked.
  Result<std::string_view, StreamError> chunkBytes(std::size_t c, char* buffer, bool again) const;
  // Each chunk's printable values and output size before the eight-character rule; returns N.
  std::uint64_t countPlaces();
  // How many printable values of the run are written, by the eight-character rule.
  Result<std::uint64_t, StreamError> eightCharacterRunLimit() const;
  // Each chunk's offset and size in the output, without the printable values past the limit.
  void placeOutput();
  // The chunk's output, with the eight-character rule, into `out` (room for chunk.size bytes).
  Result<std::size_t, StreamError> transform(std::size_t c, char* buffer, char* out) const;
  StreamStatus writeAtOffsets(WorkerTeam& team);
  StreamStatus writeInOrder(WorkerTeam& team);
  // The line break that decryption adds to a text that ends in none, as the translation writes
  // it; empty where none is added.
  std::string_view finalLineBreak() const;

  const CipherState& state_;
  const StreamInput& input_;
  InputBytes bytes_;
  Direction direction_;
  std::u16string_view groupKey_;
  std::u16string_view dayKey_;
  StreamSink& sink_;
  StreamOptions options_;
  TransformRules transformRules_;

  Ends ends_;
  unsigned threads_ = 1;
  ChunkPlan plan_;
  std::vector<Utf8Scan> scans_;  // pass 1's, by chunk
  std::vector<ChunkPlace> places_;
  LayoutCipher tables_;
  mutable std::optional<ChunkBuffers> inBuffers_;  // each thread's, for both passes
  std::uint64_t printableLimit_ = 0;               // printable values beyond it give nothing
  std::uint64_t outputSize_ = 0;
};

StreamStatus StreamRun::run() {
  // A refused key fails before the input is read, as the in-memory forms do.
  if (Result<KeySchedule> check = buildKeySchedule(state_, 0, groupKey_, dayKey_); !check.ok()) {
    return keyRefused(check.error());
  }
  settle();
  if (bytes_.failed()) return streamFailure(StreamError::Kind::kReadFailed);
  // One team for the cut and both passes: its workers wait between them on the cores where
  // they ran.
  WorkerTeam team(threads_);
  if (!cut(team)) return streamFailure(StreamError::Kind::kReadFailed);
  if (StreamStatus scanned = scan(team); !scanned.ok()) return scanned;
  if (StreamStatus placed = place(); !placed.ok()) return placed;
  return write(team);
}

void StreamRun::settle() {
  EndsRules rules;
  rules.dropSpaces = direction_.webFix;
  rules.lfIsLineBreak = direction_.translateLineBreaks;
  rules.finalLineBreak = direction_.decrypt;
  ends_ = settleEnds(bytes_, rules);
  threads_ = threadsFor(ends_.cut - ends_.begin);
}

bool StreamRun::cut(WorkerTeam& team) {
  const std::size_t chunkBytes = chunkSizeFor(ends_.cut - ends_.begin, threads_);
  bool failed = false;
  plan_ = bytes_.readAtOffsets() && input_.blockSizes.empty()
              ? planReadChunks(input_, ends_, chunkBytes, team, &failed)
              : planChunks(bytes_, ends_, chunkBytes, input_.counts);
  // Settling the ends and cutting the chunks read bytes all over the input.
  if (input_.doneWith && bytes_.size() != 0) input_.doneWith(0, bytes_.size());
  return !failed && !bytes_.failed();
}

StreamStatus StreamRun::scan(WorkerTeam& team) {
  const std::size_t count = plan_.chunks.size();
  scans_.assign(count, {});
  FirstFailure failure;
  // Where each thread reads its chunks, in both passes; a page more for the byte after a chunk.
  inBuffers_.emplace(team.size(), readsIntoBuffers() ? plan_.largest + 1 : 0);
  // Chunks that came counted need no scan, and take no thread.
  std::vector<std::size_t> toScan;
  for (std::size_t c = 0; c < count; ++c) {
    if (plan_.chunks[c].counted == nullptr) {
      toScan.push_back(c);
    } else {
      scans_[c].counts = *plan_.chunks[c].counted;
      doneWith(plan_.chunks[c]);
    }
  }
  // Last chunk first: the second pass starts at the first, whose bytes the kernel then still
  // has in the processor's shared cache, where the copy of a read takes them from faster.
  team.forEach(toScan.size(), [&](unsigned w, std::size_t i) {
    const std::size_t c = toScan[toScan.size() - 1 - i];
    if (failure.any()) return;
    const Result<std::string_view, StreamError> chunk = chunkBytes(c, inBuffer(w), false);
    if (!chunk.ok()) return failure.set(chunk.error(), c);
    scans_[c] = scanUtf8(chunk.value(), plan_.chunks[c].next);
    doneWith(plan_.chunks[c]);
  });
  if (StreamStatus failed = failure.status(); !failed.ok()) return failed;
  for (std::size_t c = 0; c < count; ++c) {
    if (scans_[c].error) {
      return streamFailure(StreamError::Kind::kInvalidUtf8,
                           plan_.chunks[c].offset + *scans_[c].error);
    }
  }
  return {};
}

StreamStatus StreamRun::place() {
  const std::uint64_t N = countPlaces();
  Result<KeySchedule> schedule =
      buildKeySchedule(state_, static_cast<std::size_t>(N), groupKey_, dayKey_);
  if (!schedule.ok()) return keyRefused(schedule.error());
  tables_ = direction_.decrypt ? decipherTables(schedule.value(), static_cast<std::size_t>(N))
                               : encipherTables(schedule.value(), static_cast<std::size_t>(N));
  printableLimit_ = N;
  if (direction_.decrypt && underEightCharacterRule(N)) {
    const Result<std::uint64_t, StreamError> limit = eightCharacterRunLimit();
    if (!limit.ok()) return limit.error();
    printableLimit_ = limit.value();
  }
  placeOutput();
  return {};
}

StreamStatus StreamRun::write(WorkerTeam& team) {
  const std::string_view lineBreak = finalLineBreak();
  if (SinkStatus started = sink_.start(outputSize_ + lineBreak.size()); !started.ok()) {
    return sinkFailed(started);
  }
  const StreamStatus written = sink_.writesAtOffsets() ? writeAtOffsets(team) : writeInOrder(team);
  if (!written.ok()) return written;
  if (!lineBreak.empty()) {
    if (SinkStatus last = sink_.write(outputSize_, lineBreak); !last.ok()) return sinkFailed(last);
  }
  return {};
}

unsigned StreamRun::threadsFor(std::uint64_t size) const {
  if (size < options_.parallelFrom) return 1;
  const unsigned allowed =
      std::max(options_.threads != 0 ? options_.threads : std::thread::hardware_concurrency(), 1u);
  if (options_.threadUnit == 0) return allowed;
  const double units = static_cast<double>(size) / static_cast<double>(options_.threadUnit);
  const double wanted = std::ceil(std::sqrt(units));
  return wanted >= allowed ? allowed : std::max(static_cast<unsigned>(wanted), 1u);
}

std::size_t StreamRun::chunkSizeFor(std::uint64_t size, unsigned threads) const {
  if (options_.chunkBytes != 0) return options_.chunkBytes;
  const std::size_t largest = bytes_.readAtOffsets() ? kLargestReadChunk : kLargestHeldChunk;
  if (threads == 1) return largest;
  return std::clamp(static_cast<std::size_t>(size / (threads * 8u)), kSmallestChunk, largest);
}

Result<std::string_view, StreamError> StreamRun::chunkBytes(std::size_t c, char* buffer,
                                                            bool again) const {
  const Chunk& chunk = plan_.chunks[c];
  if (chunk.data != nullptr) return chunk.bytes();
  const bool hasNext = chunk.offset + chunk.size < ends_.cut;
  const char* at = nullptr;
  if (input_.mapped != nullptr) {
    at = input_.mapped + chunk.offset;
  } else {
    char* into = buffer + chunk.offset % kPage;
    const std::size_t read = chunk.size + (again && hasNext ? 1 : 0);
    if (!input_.read(chunk.offset, {into, read})) {
      return streamFailure(StreamError::Kind::kReadFailed);
    }
    at = into;
  }
  if (again && hasNext && at[chunk.size] != chunk.next) {
    return streamFailure(StreamError::Kind::kInputChanged, chunk.offset);
  }
  return std::string_view(at, chunk.size);
}

std::uint64_t StreamRun::countPlaces() {
  places_.resize(scans_.size());
  std::uint64_t N = 0;
  for (std::size_t c = 0; c < scans_.size(); ++c) {
    const Utf8Counts& counts = scans_[c].counts;
    ChunkPlace& place = places_[c];
    place.firstPrintable = N;
    place.printables =
        printablesAfterWebFix(counts.printable, counts.spaces, transformRules_.dropSpaces);
    N += place.printables;
    const std::uint64_t controls =
        counts.controls - (transformRules_.crLfAsLf ? counts.crBeforeLf : 0);
    place.transformed = place.printables + controls;
    place.outputSize = place.transformed;
  }
  return N;
}

// Rare, and small in what it deciphers, so done on its own before the output is placed.
Result<std::uint64_t, StreamError> StreamRun::eightCharacterRunLimit() const {
  std::string run;
  std::vector<char> out(plan_.largest);
  for (std::size_t c = 0; c < plan_.chunks.size(); ++c) {
    const Result<std::size_t, StreamError> size = transform(c, inBuffer(0), out.data());
    if (!size.ok()) return size.error();
    for (std::size_t i = 0; i < size.value(); ++i) {
      if (static_cast<unsigned char>(out[i]) >= kSpaceByte) run.push_back(out[i]);
    }
  }
  return std::uint64_t{eightCharacterLimit(run)};
}

void StreamRun::placeOutput() {
  for (ChunkPlace& place : places_) {
    const std::uint64_t kept =
        std::clamp(printableLimit_, place.firstPrintable, place.firstPrintable + place.printables);
    place.outputSize -= place.firstPrintable + place.printables - kept;
    place.outputOffset = outputSize_;
    outputSize_ += place.outputSize;
  }
}

Result<std::size_t, StreamError> StreamRun::transform(std::size_t c, char* buffer,
                                                      char* out) const {
  const Chunk& chunk = plan_.chunks[c];
  const ChunkPlace& place = places_[c];
  const std::size_t step = tables_.period == 0 ? 0 : place.firstPrintable % tables_.period;
  const Result<std::string_view, StreamError> bytes = chunkBytes(c, buffer, true);
  if (!bytes.ok()) return bytes.error();
  std::size_t size = 0;
  if (chunk.data != nullptr) {
    size = transformUtf8(tables_, transformRules_, bytes.value(), chunk.next, step, out);
  } else if (chunk.counted != nullptr) {
    // Counted as it arrived, and read back from where nothing else writes (StreamInput::
    // blockSizes): no digest to compare, but its size still keeps it to its place.
    size = transformUtf8(tables_, transformRules_, bytes.value(), chunk.next, step, out);
    if (size != place.transformed) {
      return streamFailure(StreamError::Kind::kInputChanged, chunk.offset);
    }
  } else {
    // Another program may have written into the file since the first pass: its output would
    // fit neither the text counted nor the text read now. The digest, taken as the chunk is
    // transformed, tells a changed chunk far more cheaply than scanning it again would; the
    // size written is checked too, so that even a change that the digest misses never writes
    // outside the chunk's place.
    Utf8Digest now;
    size = digestAndTransformUtf8(tables_, transformRules_, bytes.value(), chunk.next, step, out,
                                  &now);
    if (now != scans_[c].digest || size != place.transformed) {
      return streamFailure(StreamError::Kind::kInputChanged, chunk.offset);
    }
  }
  if (place.firstPrintable + place.printables > printableLimit_) {
    size = keepPlacesBelow(out, size, place.firstPrintable, printableLimit_);
  }
  return size;
}

StreamStatus StreamRun::writeAtOffsets(WorkerTeam& team) {
  const std::size_t count = plan_.chunks.size();
  FirstFailure failure;
  std::atomic<std::size_t> next{0};
  ChunkBuffers out(team.size(), plan_.largest);
  team.run([&](unsigned w) {
    for (std::size_t c; !failure.any() && (c = next.fetch_add(1)) < count;) {
      const Result<std::size_t, StreamError> size = transform(c, inBuffer(w), out.get(w));
      if (!size.ok()) return failure.set(size.error(), c);
      doneWith(plan_.chunks[c]);
      if (size.value() == 0) continue;
      const SinkStatus written = sink_.write(places_[c].outputOffset, {out.get(w), size.value()});
      if (!written.ok()) return failure.set(sinkFailed(written), c);
    }
  });
  return failure.status();
}

StreamStatus StreamRun::writeInOrder(WorkerTeam& team) {
  FirstFailure failure;
  const auto make = [&](unsigned w, std::size_t c, char* into) -> std::optional<std::size_t> {
    const Result<std::size_t, StreamError> size = transform(c, inBuffer(w), into);
    doneWith(plan_.chunks[c]);
    if (size.ok()) return size.value();
    failure.set(size.error(), c);
    return std::nullopt;
  };
  const auto hand = [&](std::size_t c, std::string_view bytes) {
    if (bytes.empty()) return true;
    const SinkStatus written = sink_.write(places_[c].outputOffset, bytes);
    if (!written.ok()) failure.set(sinkFailed(written), c);
    return written.ok();
  };
  const OrderedWriteStatus status =
      brelix::writeInOrder(team, plan_.chunks.size(), plan_.largest, make, hand);
  if (status.ok()) return {};
  // Pieces are handed on in order, so the first one that failed stopped the run.
  return failure.status();
}

std::string_view StreamRun::finalLineBreak() const {
  if (!ends_.addLineBreak) return {};
  return direction_.translateLineBreaks ? "\n" : "\r\n";
}

}  // namespace

StreamStatus encryptStream(const CipherState& state, const StreamInput& input,
                           LineBreaks lineBreaks, std::u16string_view groupKey,
                           std::u16string_view dayKey, StreamSink& sink,
                           const StreamOptions& options) {
  const Direction direction{false, false, lineBreaks == LineBreaks::kTranslated};
  return StreamRun(state, input, direction, groupKey, dayKey, sink, options).run();
}

StreamStatus decryptStream(const CipherState& state, const StreamInput& input,
                           LineBreaks lineBreaks, bool webFix, std::u16string_view groupKey,
                           std::u16string_view dayKey, StreamSink& sink,
                           const StreamOptions& options) {
  const Direction direction{true, webFix, lineBreaks == LineBreaks::kTranslated};
  return StreamRun(state, input, direction, groupKey, dayKey, sink, options).run();
}

}  // namespace brelix
