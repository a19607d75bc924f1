// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix-cli's holding of a pipe (cli/held_input.h) under a tiny memory budget, then the
// streaming form over what it holds, against the in-memory pipelines over the same bytes: the
// same output byte for byte, or the same invalid byte, whether the input stayed in memory or
// went into the temporary file.
//
// Input: one byte of flags (bit 0: decrypt, 1: exact, 2: Web Fix, 3: two threads), one byte for
// the budget (0 to 255 bytes, which also sets the largest held block, 1 to 29 bytes), then the
// bytes to encipher or decipher. The held blocks and their counts are checked against a scan.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/alphabet.h"
#include "cli/held_input.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/stream_setting.h"
#include "speed/kernels.h"
#include "speed/stream.h"
#include "testing/byte_pipelines.h"

namespace brelix::fuzz {
namespace {

class StringSink : public StreamSink {
 public:
  SinkStatus start(std::uint64_t size) override {
    bytes_.reserve(size);
    return {};
  }
  SinkStatus write(std::uint64_t offset, std::string_view piece) override {
    BRELIX_FUZZ_CHECK(offset == bytes_.size());
    bytes_.append(piece);
    return {};
  }
  const std::string& output() const { return bytes_; }

 private:
  std::string bytes_;
};

// The bytes as a pipe would give them, from the start of a file in memory.
FileDescriptor sourceOf(std::string_view bytes) {
  FileDescriptor source(memfd_create("held-input-fuzz", MFD_CLOEXEC));
  BRELIX_FUZZ_CHECK(source.valid());
  BRELIX_FUZZ_CHECK(writeAll(source.get(), bytes) == 0);
  BRELIX_FUZZ_CHECK(lseek(source.get(), 0, SEEK_SET) == 0);
  return source;
}

// The held blocks: the input in order, none larger than asked (but for one character), none
// ending between a CR and an LF, each with the counts of a scan.
void checkHeldBlocks(const HeldInput& kept, std::string_view bytes, std::size_t heldBlockBytes) {
  const std::span<const std::string_view> blocks = kept.blocks();
  BRELIX_FUZZ_CHECK(blocks.size() == kept.counts().size());
  std::string joined;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    BRELIX_FUZZ_CHECK(!blocks[b].empty());
    BRELIX_FUZZ_CHECK(blocks[b].size() <= std::max<std::size_t>(heldBlockBytes, 4));
    const char next = b + 1 < blocks.size() ? blocks[b + 1][0] : '\0';
    BRELIX_FUZZ_CHECK(!(blocks[b].back() == '\r' && next == '\n'));
    const Utf8Scan scan = scanUtf8(blocks[b], next);
    BRELIX_FUZZ_CHECK(!scan.error && scan.counts == kept.counts()[b]);
    joined += blocks[b];
  }
  BRELIX_FUZZ_CHECK(joined == bytes);
}

void checkHeldInput(const std::uint8_t* data, std::size_t size) {
  const FuzzKeys& keys = fuzzKeys();
  const std::u16string& group = keys.group;
  const std::u16string& day = keys.day;
  const CipherState& state = keys.state;

  FuzzInput input(data, size);
  const std::uint8_t flags = input.takeByte();
  const auto [decrypt, lineBreaks, webFix] = streamSettingOf(flags);
  const std::uint64_t budget = input.takeByte();
  const std::size_t heldBlockBytes = 1 + budget % 29;  // from 1, below a character's 4 bytes
  const std::string_view bytes = input.restBytes();
  const BytePipelineOutcome expected =
      inMemoryBytes(state, bytes, decrypt, lineBreaks, webFix, group, day);

  const FileDescriptor source = sourceOf(bytes);
  Result<HeldInput, CliError> held = HeldInput::read(source.get(), "fuzz", budget, heldBlockBytes);
  if (expected.invalidUtf8At) {
    BRELIX_FUZZ_CHECK(!held.ok());
    BRELIX_FUZZ_CHECK(held.error().message ==
                      invalidUtf8Error("fuzz", *expected.invalidUtf8At).message);
    return;
  }
  BRELIX_FUZZ_CHECK(held.ok());
  HeldInput& kept = held.value();
  BRELIX_FUZZ_CHECK(kept.size() == bytes.size());
  BRELIX_FUZZ_CHECK(kept.spilled() == (bytes.size() > budget));

  StreamInput streamInput;
  if (kept.spilled()) {
    streamInput.size = kept.size();
    streamInput.read = [&kept](std::uint64_t offset, std::span<char> into) {
      return kept.readSpilled(offset, into) == 0;
    };
    // Counted as they arrived: the first pass takes the counts instead of reading them back.
    streamInput.counts = kept.counts();
    streamInput.blockSizes = kept.blockSizes();
  } else {
    checkHeldBlocks(kept, bytes, heldBlockBytes);
    streamInput.blocks = kept.blocks();
    streamInput.counts = kept.counts();
  }
  StringSink sink;
  const StreamStatus status =
      runStream(streamSettingOf(flags), streamInput, sink, fuzzStreamOptions(7, flags & 8 ? 2 : 1));
  BRELIX_FUZZ_CHECK(status.ok());
  BRELIX_FUZZ_CHECK(sink.output() == expected.output);
}

}  // namespace
}  // namespace brelix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brelix::fuzz::checkHeldInput(data, size);
  return 0;
}
