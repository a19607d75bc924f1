// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// brelix-cli's input: the bytes of a file or of standard input, for the engine's streaming form
// (speed/stream.h), which reads them twice.
//
// A regular file is read at offsets by the streaming form's threads as they go, a chunk at a
// time, so that little of it is in memory at once, whatever its size; a file that grows
// shorter meanwhile, or that another program writes into between the two passes, ends the run
// with status 1, "the file changed while it was read". A pipe, a terminal, any other kind of
// file and a file whose size is not to be trusted (in /proc or /sys, or one whose first read
// gives less than its size while the size stays) are read whole first, checked as UTF-8 as the
// bytes arrive, and held in memory up to a budget, beyond it in a temporary file
// (cli/held_input.h). The text is never held as 16-bit characters.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/result.h"
#include "cli/cli_error.h"
#include "cli/file_descriptor.h"
#include "cli/held_input.h"
#include "cli/mapped_file.h"
#include "speed/stream.h"

namespace brelix {

// The input's name in messages: "standard input" for "-", otherwise the quoted file name.
std::string inputName(const std::string& path);

class Input {
 public:
  // Opens the input named by `path` ("-": standard input; the name's bytes as given); all but a
  // regular file are read in full here, in at most `memoryBudget` bytes of memory. Fails with
  // status 1 when it cannot be opened or read, when a file grows shorter meanwhile, and when
  // what is read in full is not UTF-8 or cannot be held.
  static Result<Input, CliError> open(const std::string& path,
                                      std::uint64_t memoryBudget = kDefaultMemoryBudget);

  Input(Input&& other) noexcept;
  Input& operator=(Input&&) = delete;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // For the streaming form. REQUIRES: this Input outlives the run and stays where it is.
  StreamInput streamInput();

  // Why a read for the streaming form failed (StreamError::kReadFailed).
  CliError readError() const;
  // Fails when a regular file is shorter now than when it was opened.
  CliStatus checkUnchanged() const;
  // An invalid byte, as the streaming form reports it.
  CliError invalidUtf8(std::uint64_t offset) const;
  // A file read again that no longer holds what the first pass read.
  CliError changed() const;
  // Fails when `outputPath` (-o, "-" for standard output) names the file read, under any link:
  // replacing it would lose the input.
  CliStatus checkNotOutput(const std::string& outputPath) const;

 private:
  Input() = default;
  bool readAt(std::uint64_t offset, std::span<char> into);
  void adopt(HeldInput held);

  std::string where_;
  // The regular file opened, by device and inode, whatever took fd_'s place since.
  bool regular_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  FileDescriptor owned_;  // what this input opened itself
  int fd_ = -1;           // owned_, or standard input
  // A regular file read at offsets: its bytes from `start_` on, `size_` of them; mapped too
  // where it is large enough, for the passes to read in place.
  bool atOffsets_ = false;
  std::uint64_t start_ = 0;
  std::uint64_t size_ = 0;
  std::unique_ptr<MappedFile> mapped_;
  std::unique_ptr<std::mutex> failureMutex_ = std::make_unique<std::mutex>();
  std::optional<CliError> failure_;  // the first failed read
  // Anything else, read whole and held in memory, or in temporary files beyond the budget (then
  // read at offsets too).
  std::optional<HeldInput> held_;
};

}  // namespace brelix
