// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// An input that cannot be read at offsets (a pipe, a terminal, a file whose size is not to be
// trusted), read to its end and held for the streaming form's two passes.
//
// Each piece is checked as UTF-8 and counted as it arrives, so an input that is not UTF-8 is
// refused at its first invalid byte, however much of it is still to come (`encrypt
// /dev/urandom` stops at once), and the streaming form's first pass over what memory holds is
// done by the time the input ends: it is held in blocks of at most kHeldBlockBytes that end
// after a whole character and never between a CR and an LF, each with its counts. Up to the
// memory budget the input is held in memory; beyond it, the rest goes into an unnamed temporary
// file in $TMPDIR (else /tmp), read back at offsets like a regular file, so that the memory in
// use stays near the budget whatever the input's size. The file is in fact two, which take the
// blocks in turn, each written by a thread of its own while the next block is read from the pipe: a
// file's fresh pages cost more than the pipe's bytes, and a file system writes into one file at a
// time. The files have no name from the start (O_TMPFILE), or lose it at once where the file system
// has no such files, so nothing is left behind, whatever ends the program. What goes into the files
// keeps its blocks' counts, so that the first pass reads none of it again.
//
// Example: HeldInput::read(STDIN_FILENO, "standard input", 256 << 20) holds a 1 MiB pipe in
// memory (blocks()), a 1 GiB one in memory (its first 256 MiB) and in temporary files
// (spilled()).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/result.h"
#include "cli/cli_error.h"
#include "cli/file_descriptor.h"
#include "speed/kernels.h"

namespace brelix {

// The memory that an input from a pipe may take before it goes to a temporary file.
inline constexpr std::uint64_t kDefaultMemoryBudget = std::uint64_t{256} << 20;

// The largest block of an input held in memory: the streaming form takes each as one chunk.
inline constexpr std::size_t kHeldBlockBytes = std::size_t{1} << 19;

// The budget that BRELIX_MEMORY sets: a number of bytes, or of KiB, MiB or GiB with K, M or G
// after it ("64M"); kDefaultMemoryBudget where it is unset or empty. Fails with status 1 for
// anything else.
// Example: memoryBudgetFrom("64M").value() == 64 << 20; memoryBudgetFrom("lots") fails.
Result<std::uint64_t, CliError> memoryBudgetFrom(const char* value);

// "<where>: invalid UTF-8 at byte offset <offset>", status 1.
CliError invalidUtf8Error(const std::string& where, std::uint64_t offset);

class HeldInput {
 public:
  // Reads `fd` to its end. Fails with status 1 when it cannot be read, at the first byte that
  // is not UTF-8, and when the temporary file cannot be made or written (a full disk), with
  // `where` (the input's name in messages) in the message. `heldBlockBytes` (tests make it
  // small) bounds the held blocks; a block may be smaller, down to one character.
  static Result<HeldInput, CliError> read(int fd, const std::string& where, std::uint64_t budget,
                                          std::size_t heldBlockBytes = kHeldBlockBytes);

  HeldInput(HeldInput&&) noexcept = default;
  HeldInput& operator=(HeldInput&&) noexcept = default;

  std::uint64_t size() const { return size_; }
  // Whether a part of the input went into the temporary files; it is then read with
  // readSpilled().
  bool spilled() const { return !spills_.empty(); }
  // Fills `into` with the input's bytes from `offset` on. Returns 0, or the errno of the read
  // that failed (EINVAL for bytes past the end). REQUIRES: spilled(). Several threads may read
  // at once.
  int readSpilled(std::uint64_t offset, std::span<char> into) const;
  // The input's bytes in order, where it was held in memory. REQUIRES: !spilled().
  std::span<const std::string_view> blocks() const { return views_; }
  // The sizes of the held blocks, in order, in memory or in the files.
  std::span<const std::size_t> blockSizes() const { return sizes_; }
  // For each held block, what scanUtf8 gives for it with the first byte of the next block after
  // it: the block is valid UTF-8.
  std::span<const Utf8Counts> counts() const { return counts_; }

 private:
  using Block = std::unique_ptr<char[], void (*)(char*)>;
  class Reader;

  HeldInput() = default;

  // Where a run of the input's bytes lies: from `start` up to the next piece's start (or the
  // end), at `memory`, or where that is null at `fileOffset` of spills_[file].
  struct Piece {
    std::uint64_t start;
    const char* memory;
    std::size_t file;
    std::uint64_t fileOffset;
  };

  const Piece* pieceAt(std::uint64_t offset) const;

  std::uint64_t size_ = 0;
  std::vector<FileDescriptor> spills_;
  std::vector<Piece> pieces_;
  std::vector<Block> blocks_;
  std::vector<std::string_view> views_;  // the held blocks in memory
  std::vector<std::size_t> sizes_;
  std::vector<Utf8Counts> counts_;
};

}  // namespace brelix
