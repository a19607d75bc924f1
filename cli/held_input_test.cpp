// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/held_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/file_descriptor.h"
#include "speed/kernels.h"

namespace brelix {
namespace {

// `text` behind a descriptor that reads it from its start, as a pipe would give it.
FileDescriptor sourceOf(const std::string& text) {
  char name[] = "/tmp/brelix-held-input-XXXXXX";
  FileDescriptor file(mkstemp(name));
  unlink(name);
  EXPECT_EQ(writeAll(file.get(), text), 0);
  EXPECT_EQ(lseek(file.get(), 0, SEEK_SET), 0);
  return file;
}

// Past the budget the input lies in memory and in blocks spread over several files: read back
// at any offset, for any length, across the blocks' edges, it gives the input's own bytes. The
// blocks are as large as the budget, up to 4 MiB: of 4 KiB; of 64 KiB, where the few bytes of a
// character that a block cuts short go on to the next block before a page's end; and of 4 MiB, two
// of them in memory. The text is shifted by up to 3 bytes so that blocks end in characters.
void expectHeldAsRead(std::uint64_t budget, std::uint64_t size, std::size_t shift) {
  std::string text(shift, 'a');  // moves the blocks' edges over the characters
  for (std::size_t i = 0; text.size() < size; ++i) {
    text += i % 7 == 0 ? "\xF0\x9F\x98\x80" : i % 5 == 0 ? "\xC3\xA9\r\n" : "word ";
  }
  const FileDescriptor source = sourceOf(text);
  Result<HeldInput, CliError> held = HeldInput::read(source.get(), "test", budget);
  ASSERT_TRUE(held.ok()) << held.error().message;
  const HeldInput& input = held.value();
  ASSERT_TRUE(input.spilled());
  ASSERT_EQ(input.size(), text.size());

  std::string whole(text.size(), '\0');
  ASSERT_EQ(input.readSpilled(0, whole), 0);
  EXPECT_TRUE(whole == text);
  // Every length up to past two blocks, from offsets on both sides of a block's edge.
  for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{1}, budget - 3, budget - 1,
                                     budget, budget + 1, 3 * budget - 1, 5 * budget}) {
    for (std::size_t length = 1; length <= 9000 && offset + length <= text.size(); length += 37) {
      std::string part(length, '\0');
      ASSERT_EQ(input.readSpilled(offset, part), 0) << offset << " + " << length;
      ASSERT_TRUE(part == text.substr(offset, length)) << offset << " + " << length;
    }
  }
  // The held blocks, in memory and in the files, come counted, so that the first pass reads
  // none of them back: in order, adding up to the input, none ending between a CR and an LF,
  // each with the counts of a scan.
  ASSERT_EQ(input.blockSizes().size(), input.counts().size());
  std::uint64_t start = 0;
  for (std::size_t b = 0; b < input.blockSizes().size(); ++b) {
    const std::size_t size = input.blockSizes()[b];
    ASSERT_GT(size, 0u) << b;
    ASSERT_LE(start + size, text.size()) << b;
    const char next = start + size < text.size() ? text[start + size] : '\0';
    EXPECT_FALSE(text[start + size - 1] == '\r' && next == '\n') << b;
    const Utf8Scan scan = scanUtf8(std::string_view(text).substr(start, size), next);
    EXPECT_FALSE(scan.error) << b;
    EXPECT_TRUE(scan.counts == input.counts()[b]) << b;
    start += size;
  }
  EXPECT_EQ(start, text.size());
  // The last byte alone, and nothing past the end.
  char last = 0;
  ASSERT_EQ(input.readSpilled(text.size() - 1, std::span<char>(&last, 1)), 0);
  EXPECT_EQ(last, text.back());
  EXPECT_NE(input.readSpilled(text.size(), std::span<char>(&last, 1)), 0);
}

TEST(HeldInput, WhatWentIntoTheFilesReadsBackAtEveryOffset) {
  for (const std::uint64_t budget :
       {std::uint64_t{4} << 10, std::uint64_t{64} << 10, std::uint64_t{8} << 20}) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      SCOPED_TRACE("a budget of " + std::to_string(budget) + ", shifted by " +
                   std::to_string(shift));
      expectHeldAsRead(budget, (budget < (std::uint64_t{1} << 20) ? 11 : 3) * budget, shift);
    }
  }
}

// Up to the budget nothing goes into a file.
TEST(HeldInput, WithinTheBudgetTheInputStaysInMemory) {
  const std::string text(4 << 10, 'a');
  const FileDescriptor source = sourceOf(text);
  Result<HeldInput, CliError> held = HeldInput::read(source.get(), "test", text.size());
  ASSERT_TRUE(held.ok());
  EXPECT_FALSE(held.value().spilled());
  std::string joined;
  for (const std::string_view block : held.value().blocks()) joined += block;
  EXPECT_TRUE(joined == text);
}

}  // namespace
}  // namespace brelix
