// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The streaming form against the in-memory pipelines over any bytes, cut into any blocks and
// chunks: the same output byte for byte, or the same invalid byte and nothing written.
//
// Input: one byte of flags (bit 0: decrypt, 1: exact, 2: Web Fix, 3: written at offsets, 4: two
// threads, 5: read at offsets instead of from blocks), one byte for the chunk size (1 to 64 bytes),
// one for the block size (0: one block), then the bytes to encipher or decipher.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/alphabet.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/stream_setting.h"
#include "speed/stream.h"
#include "testing/byte_pipelines.h"

namespace brelix::fuzz {
namespace {

class StringSink : public StreamSink {
 public:
  explicit StringSink(bool atOffsets) : atOffsets_(atOffsets) {}
  SinkStatus start(std::uint64_t size) override {
    BRELIX_FUZZ_CHECK(!started_);
    started_ = true;
    bytes_.assign(size, '\0');
    return {};
  }
  bool writesAtOffsets() const override { return atOffsets_; }
  SinkStatus write(std::uint64_t offset, std::string_view piece) override {
    std::lock_guard lock(mutex_);
    BRELIX_FUZZ_CHECK(started_ && !piece.empty() && offset + piece.size() <= bytes_.size());
    BRELIX_FUZZ_CHECK(atOffsets_ || offset == written_);
    std::copy(piece.begin(), piece.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    written_ += piece.size();
    return {};
  }
  bool started() const { return started_; }
  // REQUIRES: every announced byte was written, which the count shows (no byte twice: the
  // pieces are disjoint, as their total size equals the output's).
  const std::string& output() const {
    BRELIX_FUZZ_CHECK(written_ == bytes_.size());
    return bytes_;
  }

 private:
  bool atOffsets_;
  bool started_ = false;
  std::uint64_t written_ = 0;
  std::string bytes_;
  std::mutex mutex_;
};

void checkStream(const std::uint8_t* data, std::size_t size) {
  const FuzzKeys& keys = fuzzKeys();
  const std::u16string& group = keys.group;
  const std::u16string& day = keys.day;
  const CipherState& state = keys.state;

  FuzzInput input(data, size);
  const std::uint8_t flags = input.takeByte();
  const auto [decrypt, lineBreaks, webFix] = streamSettingOf(flags);
  const StreamOptions options = fuzzStreamOptions(1 + input.takeByte() % 64, flags & 16 ? 2 : 1);
  const std::size_t blockBytes = input.takeByte();
  const std::string_view bytes = input.restBytes();

  std::vector<std::string_view> blocks;
  for (std::size_t at = 0; blockBytes != 0 && at < bytes.size(); at += blockBytes) {
    blocks.push_back(bytes.substr(at, blockBytes));
  }
  if (blockBytes == 0) blocks.push_back(bytes);

  StringSink sink(flags & 8);
  StreamInput streamInput;
  streamInput.blocks = blocks;
  if (flags & 32) {
    // Read at offsets instead, as brelix-cli reads a regular file.
    streamInput.size = bytes.size();
    streamInput.read = [bytes](std::uint64_t offset, std::span<char> into) {
      BRELIX_FUZZ_CHECK(offset + into.size() <= bytes.size());
      std::copy_n(bytes.data() + offset, into.size(), into.data());
      return true;
    };
  }
  const StreamStatus status = runStream(streamSettingOf(flags), streamInput, sink, options);
  const BytePipelineOutcome expected =
      inMemoryBytes(state, bytes, decrypt, lineBreaks, webFix, group, day);
  if (expected.invalidUtf8At) {
    BRELIX_FUZZ_CHECK(!status.ok() && status.error().kind == StreamError::Kind::kInvalidUtf8);
    BRELIX_FUZZ_CHECK(status.error().offset == *expected.invalidUtf8At);
    BRELIX_FUZZ_CHECK(!sink.started());
    return;
  }
  BRELIX_FUZZ_CHECK(status.ok());
  BRELIX_FUZZ_CHECK(sink.output() == expected.output);
}

}  // namespace
}  // namespace brelix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brelix::fuzz::checkStream(data, size);
  return 0;
}
