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

#include "cli/file_descriptor.h"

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

// Past the budget the input lies in blocks spread over several files: read back at any offset,
// for any length, across the blocks' edges, it gives the input's own bytes.
TEST(HeldInput, WhatWentIntoTheFilesReadsBackAtEveryOffset) {
  constexpr std::uint64_t kBudget = 4 << 10;  // blocks of 4 KiB
  std::string text;
  for (std::size_t i = 0; text.size() < 45'000; ++i) {
    text += i % 7 == 0 ? "\xF0\x9F\x98\x80" : i % 5 == 0 ? "\xC3\xA9\r\n" : "word ";
  }
  const FileDescriptor source = sourceOf(text);
  Result<HeldInput, CliError> held = HeldInput::read(source.get(), "test", kBudget);
  ASSERT_TRUE(held.ok()) << held.error().message;
  const HeldInput& input = held.value();
  ASSERT_TRUE(input.spilled());
  ASSERT_EQ(input.size(), text.size());

  std::string whole(text.size(), '\0');
  ASSERT_EQ(input.readSpilled(0, whole), 0);
  EXPECT_TRUE(whole == text);
  // Every length up to past two blocks, from offsets on both sides of a block's edge.
  for (const std::uint64_t offset : {0ul, 1ul, 4093ul, 4095ul, 4096ul, 4097ul, 12287ul, 20000ul}) {
    for (std::size_t length = 1; length <= 9000 && offset + length <= text.size(); length += 37) {
      std::string part(length, '\0');
      ASSERT_EQ(input.readSpilled(offset, part), 0) << offset << " + " << length;
      ASSERT_TRUE(part == text.substr(offset, length)) << offset << " + " << length;
    }
  }
  // The last byte alone, and nothing past the end.
  char last = 0;
  ASSERT_EQ(input.readSpilled(text.size() - 1, std::span<char>(&last, 1)), 0);
  EXPECT_EQ(last, text.back());
  EXPECT_NE(input.readSpilled(text.size(), std::span<char>(&last, 1)), 0);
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
