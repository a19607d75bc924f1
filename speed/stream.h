// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The streaming form of the two pipelines: the engine's way of enciphering or deciphering a
// large UTF-8 text, as brelix-cli does with every input. It gives exactly the bytes that the
// in-memory pipelines give (encryptInPlace and decryptInPlace over the text that the UTF-8 bytes
// decode to with the chosen line-break translation, written back as UTF-8 with the same
// translation), without ever holding a 16-bit copy of the text.
//
// The rotation depends on N, the number of printable characters, so nothing can be written
// before the whole input has been read once. So the work goes in two passes over chunks of the
// input, cut at character boundaries and taken by several threads at once:
//   1. each chunk is checked as UTF-8 and its printable characters, spaces, control bytes and
//      CR LF pairs are counted; an invalid byte stops the run here, before anything is written;
//   2. from the counts, each chunk knows its first key step and its place in the output, and
//      goes from UTF-8 bytes straight to output bytes through the keyed tables.
// Between them the ends of the text are settled once: leading line breaks dropped, trailing
// blank lines cut, a final line break added (decryption), and a run of exactly eight printable
// characters stripped of its trailing spaces (decryption).
//
// A small input is done on the calling thread alone; no thread is started for it.
//
// Example: with LineBreaks::kTranslated, encryptStream over the bytes "\nab\n\n\n" writes two
// cipher bytes and one "\n", as encryptInPlace does over u"\r\nab\r\n\r\n\r\n".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cipher/alphabet.h"
#include "cipher/line_breaks.h"
#include "cipher/result.h"
#include "speed/kernels.h"

namespace brelix {

// The input: its bytes in memory, in one or more blocks, in order (a pipe read into blocks); or,
// when `read` is set, a file read at offsets (or in place, where it is `mapped`) as the run goes,
// which keeps the memory in use small whatever the file's size. Such a file is read twice, and
// may be changed by another program in between: each chunk read for the second pass is checked
// against the first pass's digest of it (Utf8Digest) and the byte after it, and against the size
// that its counts give its output, and a difference ends the run with
// StreamError::kInputChanged (a change that keeps the digest, which takes more than one byte
// changed in a way that cancels out in its sums, goes unseen). A block may end anywhere, inside
// a character or between the CR and the LF of a line break. Every block stays readable until
// the run returns.
struct StreamInput {
  std::span<const std::string_view> blocks;
  // When set, the input is `size` bytes read by this instead of `blocks`: it fills `into` with
  // the bytes from `offset` on, all of them, and returns false when it cannot (the reader knows
  // why; the run ends with StreamError::kReadFailed). Called from several threads at once.
  std::function<bool(std::uint64_t offset, std::span<char> into)> read;
  std::uint64_t size = 0;
  // With `read` (and no `blockSizes`), when set: the same `size` bytes where they lie in memory,
  // a file mapped for reading. Both passes then take each chunk from here in place, saving the
  // copy of a read, while `read` still serves the chunks' edges, so that cutting the chunks
  // touches no page of the mapping. A chunk read here is checked between the passes as one
  // read through `read` is. REQUIRES: the bytes stay readable until the run returns (pages given
  // back through doneWith come back from the file when read again).
  const char* mapped = nullptr;
  // When set (with `blocks`), one for each block: the block's counts, which the first pass takes
  // instead of scanning it again, so that an input checked as it arrived (a pipe) is not read
  // once more before the second pass. Each such block is then a chunk of its own, whatever
  // StreamOptions::chunkBytes says; only the blocks that the settled ends cut are scanned.
  // REQUIRES: counts[i] is scanUtf8(blocks[i], the first byte of blocks[i + 1], or 0 after the
  // last).counts, and each block is valid UTF-8.
  std::span<const Utf8Counts> counts;
  // With `read` and `counts`: the sizes of the blocks that `counts` describes, in order, adding
  // up to `size`, so that an input read at offsets that was checked as it arrived (a pipe held in
  // temporary files) is not read once more for the first pass either. Such blocks are not
  // checked for a change between the passes. REQUIRES: nothing writes into them meanwhile.
  std::span<const std::size_t> blockSizes;
  // When set, called (from any thread) whenever the run is done, for the moment, with the
  // input's bytes [begin, end), counted from its first byte: after the ends are settled and the
  // chunks cut, and after each pass over each chunk. Only the second pass's calls are final.
  // Lets a mapped file give back its pages as the run goes.
  std::function<void(std::uint64_t begin, std::uint64_t end)> doneWith;
};

// Why a sink refused, in its own words for the user: "cannot write standard output: No space
// left on device".
struct SinkError {
  std::string reason;
};

using SinkStatus = BasicStatus<SinkError>;

// Where the output goes. Nothing reaches it before the whole input has been checked.
class StreamSink {
 public:
  virtual ~StreamSink() = default;

  // Once, from the calling thread, before any write: the output's size in bytes. A failure ends
  // the run with StreamError::kSinkFailed and its reason before anything is written.
  virtual SinkStatus start(std::uint64_t size) = 0;

  // True: write() may be called from several threads at once, its pieces in any order (a file
  // written in place). False: in order, from the calling thread, each piece right after the one
  // before.
  virtual bool writesAtOffsets() const { return false; }

  // The output's bytes [offset, offset + bytes.size()); never an empty piece. A failure ends
  // the run with StreamError::kSinkFailed and its reason; the pieces that were under way may
  // still come.
  virtual SinkStatus write(std::uint64_t offset, std::string_view bytes) = 0;
};

struct StreamError {
  enum class Kind {
    kKeyRefused,    // `key` says which
    kInvalidUtf8,   // `offset` says where
    kSinkFailed,    // `reason` says why, in the sink's words
    kReadFailed,    // StreamInput::read said no; it knows why
    kInputChanged,  // read again, the input differs from what the first pass read: at `offset`
  };
  Kind kind;
  CipherError key = CipherError::kGroupKeyTooLong;
  // The offset, from the input's first byte, of the first byte of the first invalid sequence,
  // as decodeUtf8 (cli/text_io.h) reports it; of the chunk found changed.
  std::uint64_t offset = 0;
  std::string reason;
};

using StreamStatus = BasicStatus<StreamError>;

struct StreamOptions {
  // How many threads may work at once; 0: as many as the machine has cores.
  unsigned threads = 0;
  // The size of the chunks, in bytes; 0: sized to the input and the threads. (Tests choose small
  // chunks to make many.)
  std::size_t chunkBytes = 0;
  // Inputs whose written part is smaller than this are done on the calling thread alone:
  // starting threads would cost them more than it saves.
  std::uint64_t parallelFrom = std::uint64_t{1} << 19;
  // Above it, the threads grow with the square root of the size in these units: one thread up
  // to one unit, two up to 4 units, four up to 16, eight up to 64, up to `threads`. Each thread
  // costs its start, its buffers and its share of the contention for the memory bus and the
  // file's cache; measured, a 64 MiB input runs fastest on about six (5 % faster than on eight),
  // 1 GiB on every core.
  // 0: every allowed thread at once (tests use it to run many threads over small inputs).
  std::uint64_t threadUnit = std::uint64_t{2} << 20;
};

// REQUIRES: state holds both keyed alphabets, derived from groupKey and dayKey.
StreamStatus encryptStream(const CipherState& state, const StreamInput& input,
                           LineBreaks lineBreaks, std::u16string_view groupKey,
                           std::u16string_view dayKey, StreamSink& sink,
                           const StreamOptions& options = {});

// REQUIRES: as encryptStream.
StreamStatus decryptStream(const CipherState& state, const StreamInput& input,
                           LineBreaks lineBreaks, bool webFix, std::u16string_view groupKey,
                           std::u16string_view dayKey, StreamSink& sink,
                           const StreamOptions& options = {});

}  // namespace brelix
