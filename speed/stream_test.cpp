// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The streaming form against the in-memory pipelines over the same bytes: every result byte for
// byte, every invalid input with its offset and nothing written, over inputs whose awkward
// places (a CR LF, a multi-byte character, an invalid byte, a space under Web Fix) fall on
// chunk and block edges, with many small chunks and 1, 2 and 15 threads.

#include "speed/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/alphabet.h"
#include "testing/byte_pipelines.h"

namespace brelix {
namespace {

struct Keys {
  std::u16string group = u"Heron#2";
  std::u16string day = u"Fri; 08/6";
  CipherState state = makeCipherState(group, day).value();
};

const Keys& keys() {
  static const Keys k;
  return k;
}

struct Setting {
  bool decrypt = false;
  LineBreaks lineBreaks = LineBreaks::kTranslated;
  bool webFix = false;
};

std::string describe(const Setting& s) {
  return std::string(s.decrypt ? "decrypt" : "encrypt") +
         (s.lineBreaks == LineBreaks::kExact ? " --exact" : "") +
         (s.decrypt && !s.webFix ? " --no-web-fix" : "");
}

const std::vector<Setting>& allSettings() {
  static const std::vector<Setting> settings = {
      {false, LineBreaks::kTranslated, false}, {false, LineBreaks::kExact, false},
      {true, LineBreaks::kTranslated, true},   {true, LineBreaks::kExact, true},
      {true, LineBreaks::kTranslated, false},  {true, LineBreaks::kExact, false},
  };
  return settings;
}

BytePipelineOutcome reference(std::string_view bytes, const Setting& s) {
  return inMemoryBytes(keys().state, bytes, s.decrypt, s.lineBreaks, s.webFix, keys().group,
                       keys().day);
}

// Collects what the stream writes, checking the sink's contract as it goes.
class CollectingSink : public StreamSink {
 public:
  explicit CollectingSink(bool atOffsets) : atOffsets_(atOffsets) {}

  SinkStatus start(std::uint64_t size) override {
    EXPECT_FALSE(started_) << "start() twice";
    started_ = true;
    size_ = size;
    bytes_.assign(size, '\0');
    filled_.assign(size, false);
    return {};
  }
  bool writesAtOffsets() const override { return atOffsets_; }
  SinkStatus write(std::uint64_t offset, std::string_view piece) override {
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(started_) << "write() before start()";
    EXPECT_FALSE(piece.empty());
    EXPECT_LE(offset + piece.size(), size_);
    if (!atOffsets_) {
      EXPECT_EQ(offset, inOrder_) << "pieces out of order";
    }
    inOrder_ = offset + piece.size();
    for (std::size_t i = 0; i < piece.size() && offset + i < size_; ++i) {
      EXPECT_FALSE(filled_[offset + i]) << "byte " << offset + i << " written twice";
      filled_[offset + i] = true;
      bytes_[offset + i] = piece[i];
    }
    return {};
  }

  bool started() const { return started_; }
  // The output, once every byte that start() announced was written.
  std::string output() const {
    EXPECT_TRUE(std::all_of(filled_.begin(), filled_.end(), [](bool f) { return f; }))
        << "a byte announced by start() was never written";
    return bytes_;
  }

 private:
  bool atOffsets_;
  bool started_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t inOrder_ = 0;
  std::string bytes_;
  std::vector<bool> filled_;
  std::mutex mutex_;
};

struct Shape {
  std::size_t blockBytes = 0;  // 0: one block; kReadAtOffsets, kMappedInPlace
  std::size_t chunkBytes = 0;  // 0: the default
  unsigned threads = 1;
  bool atOffsets = false;
  // Blocks cut after whole characters, and each counted, as a pipe's reader hands them on (the
  // counts are left out where a block is not valid UTF-8, which such a reader refuses).
  bool counted = false;
  // With `counted`: the counted blocks read at offsets, by their sizes, as a pipe held in
  // temporary files is read back.
  bool readBack = false;
};

constexpr std::size_t kReadAtOffsets = SIZE_MAX;
// Read at offsets for the chunks' edges, and in place for the passes, as a mapped file is.
constexpr std::size_t kMappedInPlace = SIZE_MAX - 1;

bool readAtOffsets(const Shape& shape) {
  return shape.blockBytes == kReadAtOffsets || shape.blockBytes == kMappedInPlace;
}

std::string describe(const Shape& shape) {
  return (shape.blockBytes == kReadAtOffsets   ? std::string("read at offsets")
          : shape.blockBytes == kMappedInPlace ? std::string("mapped")
                                               : "blocks of " + std::to_string(shape.blockBytes)) +
         ", chunks of " + std::to_string(shape.chunkBytes) + ", " + std::to_string(shape.threads) +
         " threads" + (shape.atOffsets ? ", at offsets" : ", in order") +
         (shape.counted ? ", counted" : "") + (shape.readBack ? ", read back" : "");
}

StreamInput oneBlock(const std::string_view& block) {
  StreamInput input;
  input.blocks = {&block, 1};
  return input;
}

std::vector<std::string_view> cutIntoBlocks(std::string_view bytes, std::size_t blockBytes) {
  if (blockBytes == 0) return {bytes};
  std::vector<std::string_view> blocks;
  if (blockBytes == kReadAtOffsets || blockBytes == kMappedInPlace) return blocks;
  for (std::size_t at = 0; at < bytes.size(); at += blockBytes) {
    blocks.push_back(bytes.substr(at, blockBytes));
    if (at % (3 * blockBytes) == 0) blocks.push_back({});  // empty blocks are allowed too
  }
  return blocks;
}

// Blocks of about `blockBytes` that end after a whole character, and what each holds.
std::vector<std::string_view> cutAfterCharacters(std::string_view bytes, std::size_t blockBytes,
                                                 std::vector<Utf8Counts>* counts) {
  std::vector<std::string_view> blocks;
  for (std::size_t at = 0, end = 0; at < bytes.size(); at = end) {
    end = std::min(bytes.size(), at + blockBytes);
    while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) ++end;
    blocks.push_back(bytes.substr(at, end - at));
  }
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Utf8Scan scan = scanUtf8(blocks[b], b + 1 < blocks.size() ? blocks[b + 1][0] : '\0');
    if (scan.error) {
      counts->clear();
      break;
    }
    counts->push_back(scan.counts);
  }
  return blocks;
}

BytePipelineOutcome streamed(std::string_view bytes, const Setting& s, const Shape& shape) {
  std::vector<Utf8Counts> counts;
  const std::vector<std::string_view> blocks =
      shape.counted ? cutAfterCharacters(bytes, shape.blockBytes, &counts)
                    : cutIntoBlocks(bytes, shape.blockBytes);
  // Each pass reads each byte of the written range once; the planning gives back all.
  std::vector<int> passes(bytes.size(), 0);
  std::mutex mutex;
  StreamInput input;
  input.blocks = blocks;
  input.counts = counts;
  std::vector<std::size_t> sizes;
  if (shape.readBack) {
    for (const std::string_view block : blocks) sizes.push_back(block.size());
    input.blocks = {};
    input.blockSizes = sizes;
    if (counts.empty()) input.blockSizes = {};
  }
  input.doneWith = [&](std::uint64_t begin, std::uint64_t end) {
    std::lock_guard lock(mutex);
    EXPECT_LE(begin, end);
    EXPECT_LE(end, bytes.size());
    for (std::uint64_t i = begin; i < end && i < bytes.size(); ++i) ++passes[i];
  };
  if (readAtOffsets(shape) || shape.readBack) {
    input.size = bytes.size();
    if (shape.blockBytes == kMappedInPlace) input.mapped = bytes.data();
    input.read = [bytes](std::uint64_t offset, std::span<char> into) {
      EXPECT_LE(offset + into.size(), bytes.size());
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
      return true;
    };
  }
  StreamOptions options;
  options.threads = shape.threads;
  options.chunkBytes = shape.chunkBytes;
  options.parallelFrom = 0;
  options.threadUnit = 0;
  CollectingSink sink(shape.atOffsets);
  const StreamStatus status = s.decrypt ? decryptStream(keys().state, input, s.lineBreaks, s.webFix,
                                                        keys().group, keys().day, sink, options)
                                        : encryptStream(keys().state, input, s.lineBreaks,
                                                        keys().group, keys().day, sink, options);
  BytePipelineOutcome outcome;
  if (!status.ok()) {
    EXPECT_EQ(status.error().kind, StreamError::Kind::kInvalidUtf8);
    EXPECT_FALSE(sink.started()) << "output started before the input was checked";
    outcome.invalidUtf8At = status.error().offset;
    return outcome;
  }
  for (int p : passes) EXPECT_TRUE(p == 1 || p == 3) << "a byte was passed over " << p << " times";
  outcome.output = sink.output();
  return outcome;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void expectSameAsInMemory(std::string_view bytes, const std::vector<Shape>& shapes) {
  for (const Setting& s : allSettings()) {
    const BytePipelineOutcome expected = reference(bytes, s);
    for (const Shape& shape : shapes) {
      const BytePipelineOutcome got = streamed(bytes, s, shape);
      ASSERT_EQ(got.invalidUtf8At, expected.invalidUtf8At)
          << describe(s) << ", " << describe(shape) << ": \"" << printable(bytes) << "\"";
      ASSERT_EQ(got.output, expected.output)
          << describe(s) << ", " << describe(shape) << ": \"" << printable(bytes) << "\"";
    }
  }
}

// Chunks of 1 to 7 bytes and blocks cut at 1 to 5 bytes put every place of a short input on a
// chunk edge, a block edge, or both. Threads change who does a chunk, not what it gives, so
// fewer shapes use them.
std::vector<Shape> edgeShapes() {
  std::vector<Shape> shapes;
  for (std::size_t chunk : {1, 2, 3, 5, 7}) shapes.push_back({0, chunk, 1, chunk % 2 == 0});
  for (std::size_t block : {1, 2, 3, 5}) shapes.push_back({block, 4, 1, block % 2 == 0});
  shapes.push_back({0, 0, 1, false});
  shapes.push_back({kReadAtOffsets, 3, 1, true});
  shapes.push_back({kMappedInPlace, 2, 1, false});
  return shapes;
}

const std::vector<Shape> kThreadedShapes = {{0, 1, 2, true},
                                            {0, 3, 15, false},
                                            {2, 1, 15, true},
                                            {kReadAtOffsets, 2, 15, false},
                                            {kMappedInPlace, 3, 15, true}};

// The places where the streaming form has to settle something that the in-memory text shows
// at once; each is also placed inside other text below.
const std::vector<std::string> kEdgeCases = {
    "",
    "\n",
    "\r\n",
    "\r",
    "\r\r\n",
    "\n\r",
    "\n\n\n",
    "\r\n\r\n\r\n",
    "\n\r\n\n",
    "abc",
    "abc\n",
    "abc\r\n",
    "abc\n\n\n",
    "abc\r\n\r\n\r\n",
    "abc\r",
    "abc\r\r",
    "\n\nabc\n\n",
    "\r\n\r\nab\r\ncd\r\n\r\n",
    "a\rb\nc\r\nd",
    "\r \n",
    " \r\n",
    "\r\n \r\n",
    " \r\n abc \r\n \r\n  ",
    "ab \n \n ",
    "   ",
    "a b",
    "abcdefgh",
    "abc     ",
    "a b c d ",
    "abcdef\n  ",
    "abcdef  \t",
    "        ",
    "abcdefg\r \n",
    "\t",
    "\n\n",
    "~`'\x7f",
    "caf\xC3\xA9",
    "\xE2\x82\xAC\xE2\x82\xAC",
    "\xF0\x9F\x98\x80",
    "a\xF0\x9F\x98\x80"
    "b\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
    "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
    "\xC2\xA0\xC2\x85 \xEF\xBB\xBF",
    "\x80",
    "a\xC3",
    "\xC3(",
    "\xC3\n",
    "\xE0\x80\x80",
    "\xE0\x9F\xBF",
    "\xED\xA0\x80",
    "\xED\x9F\xBF",
    "\xF4\x90\x80\x80",
    "\xF0\x8F\xBF\xBF",
    "\xF5\x80\x80\x80",
    "\xC0\xAF",
    "\xC1\xBF",
    "\xFF",
    "ab\xF0\x9F\x98",
    "ab\xF0\x9F\x98\n",
    "\xE2\x82",
    "\xBF\xBF\xBF\xBF\xBF",
};

TEST(StreamTest, EdgeCasesAloneAndInsideOtherTextAtEveryChunkEdge) {
  const std::vector<Shape> shapes = edgeShapes();
  for (const std::string& edge : kEdgeCases) {
    expectSameAsInMemory(edge, kThreadedShapes);
    expectSameAsInMemory("ab\n" + edge + "\xC3\xA9 ", kThreadedShapes);
    for (const std::string& around :
         {std::string("x"), std::string("ab\n"), std::string(" \r\n")}) {
      expectSameAsInMemory(around + edge, shapes);
      expectSameAsInMemory(edge + around, shapes);
      expectSameAsInMemory("Qr" + edge + "st\xC3\xA9" + around + edge, shapes);
    }
  }
}

// A deciphered run of exactly eight characters loses its trailing spaces, which only cipher
// text made from such a message shows: its printable places beyond the shortened run give
// nothing, wherever the chunks end.
TEST(StreamTest, EightCharacterRunsLoseTheirTrailingSpaces) {
  const Setting encrypt;
  const Setting decrypt{true, LineBreaks::kTranslated, true};
  const std::string cipher = reference("abc     ", encrypt).output;
  ASSERT_EQ(reference(cipher, decrypt).output, "abc\n");
  std::vector<Shape> shapes = edgeShapes();
  shapes.insert(shapes.end(), kThreadedShapes.begin(), kThreadedShapes.end());
  for (const char* message :
       {"abc     ", "a b c d ", "abcdef\n  ", "abcdef  \t", "        ", "ab \n\n  \r\nc   \n\n",
        "abcde\xF0\x9F\x98\x80 ", "\xC3\xA9      \t", "abcdefg ", "abcdefg \r"}) {
    for (const Setting& setting : {encrypt, Setting{false, LineBreaks::kExact, false}}) {
      const std::string text = reference(message, setting).output;
      expectSameAsInMemory(text, shapes);
      expectSameAsInMemory(" " + text + "\n \n", shapes);
    }
  }
}

// Text drawn from the pieces that matter, now and then with an invalid byte.
std::string randomText(std::mt19937& random, std::size_t pieces, bool invalid) {
  static const std::vector<std::string> kPieces = {
      "a",
      "Z",
      "e",
      " ",
      "  ",
      "\r",
      "\n",
      "\r\n",
      "\t",
      "\x1F",
      "`",
      "~",
      "'",
      "}",
      "\x7f",
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xEF\xBF\xBF",
      "\xC2\x80",
      "\n\n",
      " \n",
  };
  static const std::vector<std::string> kInvalid = {
      "\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xFF", "\xED\xA0\x80", "\xC0\x80"};
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    text += kPieces[random() % kPieces.size()];
  }
  if (invalid) text.insert(random() % (text.size() + 1), kInvalid[random() % kInvalid.size()]);
  return text;
}

TEST(StreamTest, RandomTextsInManyChunks) {
  std::mt19937 random(9);
  const std::vector<Shape> shapes = {
      {0, 1, 1, false}, {0, 3, 1, true},   {0, 16, 1, false},
      {7, 13, 1, true}, {1, 64, 1, false}, {0, 0, 1, false},
  };
  for (int round = 0; round < 120; ++round) {
    const std::string text = randomText(random, 1 + random() % 120, round % 5 == 4);
    expectSameAsInMemory(text, shapes);
    if (round % 10 == 0) expectSameAsInMemory(text, kThreadedShapes);
  }
}

// A pipe's reader checks and counts the blocks as they arrive, and the first pass takes their
// counts: blocks of every size, cut anywhere after a whole character (between a CR and an LF
// too), some cut by the settled ends, on one thread and on several.
TEST(StreamTest, CountedBlocksGiveWhatScannedOnesGive) {
  std::mt19937 random(21);
  std::vector<Shape> shapes;
  for (std::size_t block : {1, 2, 3, 7, 40}) {
    shapes.push_back({block, 0, 1, block % 2 == 0, true});
    shapes.push_back({block, 3, 4, block % 2 == 1, true});
    shapes.push_back({block, 0, 1, block % 2 == 1, true, true});
    shapes.push_back({block, 3, 4, block % 2 == 0, true, true});
  }
  for (int round = 0; round < 80; ++round) {
    expectSameAsInMemory(randomText(random, 1 + random() % 120, round % 5 == 4), shapes);
  }
  for (const char* edge : {"\r\n\r\nab\r\n\r\n", "\n\n\n", "a\r", "\r\r\n", "ab      \r\n"}) {
    expectSameAsInMemory(edge, shapes);
  }
}

// Long enough for the key stream to repeat (8,366 steps) many times over, so that each chunk's
// first step comes from the counts of all the chunks before it.
TEST(StreamTest, TextsLongerThanTheKeyStreamPeriod) {
  std::mt19937 random(94);
  for (int round = 0; round < 3; ++round) {
    const std::string text = randomText(random, 30000, false);
    expectSameAsInMemory(
        text, {{0, 997, 15, false}, {0, 4096, 2, true}, {65536, 0, 15, true}, {0, 0, 1, false}});
  }
}

// One invalid byte in turn in each chunk of a text of many chunks: the first one counts.
TEST(StreamTest, InvalidUtf8InEveryChunkIsReportedWhereItStarts) {
  std::mt19937 random(11);
  const std::string text = randomText(random, 400, false);
  const Setting encrypt;
  for (std::size_t at = 0; at < text.size(); at += 1 + random() % 23) {
    for (std::string_view bad : {"\xFF", "\xE2\x82", "\x80"}) {
      std::string broken = text;
      broken.insert(at, bad);
      const BytePipelineOutcome expected = reference(broken, encrypt);
      ASSERT_TRUE(expected.invalidUtf8At);
      for (const Shape& shape :
           {Shape{0, 32, 1, false}, Shape{5, 9, 2, true}, Shape{kReadAtOffsets, 16, 2, false},
            Shape{kMappedInPlace, 16, 2, true}}) {
        EXPECT_EQ(streamed(broken, encrypt, shape).invalidUtf8At, expected.invalidUtf8At)
            << describe(shape) << ", invalid bytes at " << at;
      }
    }
  }
}

class RefusingSink : public StreamSink {
 public:
  explicit RefusingSink(int acceptedWrites) : acceptedWrites_(acceptedWrites) {}
  SinkStatus start(std::uint64_t) override {
    if (acceptedWrites_ < 0) return SinkError{"refused at the start"};
    return {};
  }
  SinkStatus write(std::uint64_t, std::string_view) override {
    if (writes_++ < acceptedWrites_) return {};
    return SinkError{"refused after " + std::to_string(acceptedWrites_) + " writes"};
  }
  int writes() const { return writes_; }

 private:
  int acceptedWrites_;
  int writes_ = 0;
};

TEST(StreamTest, AFailingSinkEndsTheRun) {
  const std::string text(100000, 'a');
  const std::string_view block = text;
  StreamInput input;
  input.blocks = {&block, 1};
  StreamOptions options;
  options.chunkBytes = 1000;
  options.threads = 4;
  options.parallelFrom = 0;
  options.threadUnit = 0;
  for (int accepted : {-1, 0, 3}) {
    RefusingSink sink(accepted);
    const StreamStatus status = encryptStream(keys().state, input, LineBreaks::kTranslated,
                                              keys().group, keys().day, sink, options);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, StreamError::Kind::kSinkFailed);
    EXPECT_EQ(status.error().reason, accepted < 0
                                         ? "refused at the start"
                                         : "refused after " + std::to_string(accepted) + " writes")
        << "the sink's reason is the run's";
    EXPECT_EQ(sink.writes(), std::max(accepted + 1, 0)) << "writes went on after a refusal";
  }
}

// Many chunks of 1,000 bytes on exactly `threads` threads, whatever the input's size.
StreamOptions chunksOf1000(unsigned threads) {
  StreamOptions options;
  options.chunkBytes = 1000;
  options.threads = threads;
  options.parallelFrom = 0;
  options.threadUnit = 0;
  return options;
}

// A file read at offsets that cannot be read (cut short meanwhile, say) ends the run with
// nothing written, in whichever step the read fails: the ends, a pass, a pass.
TEST(StreamTest, AFailedReadEndsTheRunWithNothingWritten) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line of text " + std::to_string(i) + "\n";
  for (const std::uint64_t failFrom :
       {std::uint64_t{0}, std::uint64_t{100}, text.size() / 2, std::uint64_t{text.size() - 1}}) {
    for (const bool atOffsets : {false, true}) {
      StreamInput input;
      input.size = text.size();
      input.read = [&](std::uint64_t offset, std::span<char> into) {
        if (offset + into.size() > failFrom) return false;
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
      };
      const StreamOptions options = chunksOf1000(3);
      CollectingSink sink(atOffsets);
      const StreamStatus status = encryptStream(keys().state, input, LineBreaks::kTranslated,
                                                keys().group, keys().day, sink, options);
      ASSERT_FALSE(status.ok()) << "reads fail from " << failFrom;
      EXPECT_EQ(status.error().kind, StreamError::Kind::kReadFailed);
      EXPECT_FALSE(sink.started());
    }
  }
}

// A file read twice that another program writes into between the passes: a chunk that no
// longer holds what the first pass read (a printable byte turned into a control one, or into
// a byte that is not UTF-8, the line break at a chunk's edge gone, or a letter turned into
// another, which keeps every count) ends the run with kInputChanged, as brelix-cli's "the file
// changed while it was read", whichever sink.
// The sink starts after the first pass: the moment to change the file.
class ChangingSink : public CollectingSink {
 public:
  ChangingSink(bool atOffsets, std::function<void()> change)
      : CollectingSink(atOffsets), change_(std::move(change)) {}
  SinkStatus start(std::uint64_t size) override {
    change_();
    return CollectingSink::start(size);
  }

 private:
  std::function<void()> change_;
};

TEST(StreamTest, AFileChangedBetweenThePassesEndsTheRun) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += "line " + std::to_string(i) + " of the text\r\n";
  struct Change {
    std::size_t at;
    char to;
  };
  const std::size_t lf = text.find('\n', 3000);
  const std::size_t letter = text.find("of", 5000);
  const Change changes[] = {{1234, '\t'}, {1234, '\xFF'}, {lf, 'x'},        {lf - 1, 'y'},
                            {5, '\x80'},  {letter, 'x'},  {letter + 1, 'g'}};
  for (const Change& change : changes) {
    for (const bool atOffsets : {false, true}) {
      for (const unsigned threads : {1u, 4u}) {
        for (const bool mapped : {false, true}) {
          std::string file = text;
          StreamInput input;
          input.size = file.size();
          input.read = [&](std::uint64_t offset, std::span<char> into) {
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), into.size(),
                        into.begin());
            return true;
          };
          // A mapping shows the other program's change where the passes read.
          if (mapped) input.mapped = file.data();
          ChangingSink sink(atOffsets, [&] { file[change.at] = change.to; });
          const StreamOptions options = chunksOf1000(threads);
          const StreamStatus status = encryptStream(keys().state, input, LineBreaks::kTranslated,
                                                    keys().group, keys().day, sink, options);
          const std::string where = "byte " + std::to_string(change.at) + ", " +
                                    std::to_string(threads) + " threads" +
                                    (mapped ? ", mapped" : "");
          ASSERT_FALSE(status.ok()) << where;
          EXPECT_EQ(status.error().kind, StreamError::Kind::kInputChanged) << where;
        }
      }
    }
  }
}

// Blocks counted as they arrived and read back at offsets have no digest, but a change that
// alters a chunk's output size still ends the run rather than writing outside its place.
TEST(StreamTest, ACountedBlockReadBackLongerThanCountedEndsTheRun) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::vector<Utf8Counts> counts;
  const std::vector<std::string_view> blocks = cutAfterCharacters(text, 700, &counts);
  ASSERT_FALSE(counts.empty());
  std::vector<std::size_t> sizes;
  for (const std::string_view block : blocks) sizes.push_back(block.size());
  // A CR before its LF, which the desktop form drops, becomes a letter, which it keeps.
  const std::size_t cr = text.find('\r', 2000);
  ASSERT_NE(cr, std::string::npos);
  for (const unsigned threads : {1u, 4u}) {
    std::string file = text;
    StreamInput input;
    input.size = file.size();
    input.counts = counts;
    input.blockSizes = sizes;
    input.read = [&](std::uint64_t offset, std::span<char> into) {
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
      return true;
    };
    ChangingSink sink(false, [&] { file[cr] = 'y'; });
    const StreamStatus status =
        encryptStream(keys().state, input, LineBreaks::kTranslated, keys().group, keys().day, sink,
                      chunksOf1000(threads));
    ASSERT_FALSE(status.ok()) << threads << " threads";
    EXPECT_EQ(status.error().kind, StreamError::Kind::kInputChanged) << threads << " threads";
  }
}

// Memory running out on a worker thread (here, in the reading of a chunk) reaches the caller as
// the exception, not as the end of the program.
TEST(StreamTest, AnExceptionOnAWorkerReachesTheCaller) {
  const std::string text(200000, 'a');
  for (const bool atOffsets : {false, true}) {
    for (const std::uint64_t throwAt : {std::uint64_t{0}, std::uint64_t{150000}}) {
      std::atomic<int> reads{0};
      StreamInput input;
      input.size = text.size();
      input.read = [&](std::uint64_t offset, std::span<char> into) {
        // Past the ends' settling, on whichever thread takes the chunk.
        if (reads++ > 4 && offset <= throwAt && throwAt < offset + into.size()) {
          throw std::bad_alloc();
        }
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
      };
      const StreamOptions options = chunksOf1000(8);
      CollectingSink sink(atOffsets);
      EXPECT_THROW(static_cast<void>(encryptStream(keys().state, input, LineBreaks::kTranslated,
                                                   keys().group, keys().day, sink, options)),
                   std::bad_alloc);
    }
  }
}

TEST(StreamTest, ARefusedKeyFailsBeforeTheInputIsRead) {
  // The keyed alphabets come from acceptable keys; the run is then handed a refused one.
  const CipherState& state = keys().state;
  const std::u16string group(6000, u'~');
  const std::u16string day = keys().day;
  const std::string text = "hello\xFF";
  const std::string_view block = text;
  bool read = false;
  StreamInput input;
  input.blocks = {&block, 1};
  input.doneWith = [&](std::uint64_t, std::uint64_t) { read = true; };
  CollectingSink sink(false);
  const StreamStatus status =
      decryptStream(state, input, LineBreaks::kTranslated, true, group, day, sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, StreamError::Kind::kKeyRefused);
  EXPECT_EQ(status.error().key, CipherError::kGroupKeyTooLong);
  EXPECT_FALSE(read);
  EXPECT_FALSE(sink.started());
}

// A message of a few characters is done on the calling thread at the default settings; what
// it writes is checked above, here only that it is one piece, as large writes want.
TEST(StreamTest, ASmallMessageIsOnePiece) {
  const std::string text = "Meet me at the bridge.\n";
  const std::string_view block = text;
  RefusingSink sink(100);
  ASSERT_TRUE(encryptStream(keys().state, oneBlock(block), LineBreaks::kTranslated, keys().group,
                            keys().day, sink)
                  .ok());
  EXPECT_EQ(sink.writes(), 1);
}

}  // namespace
}  // namespace brelix
