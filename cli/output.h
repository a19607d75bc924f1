// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// brelix-cli's output: standard output, or the file named by -o.
//
// A file named by -o is written into a new file in its folder (".brelix-XXXXXX", short whatever
// the length of its own name), which takes its place only once it is complete: an error leaves
// no part of the output behind, and a file that was there stays as it was. So does SIGINT,
// SIGTERM, SIGHUP or SIGXFSZ: the new file is removed and the program ends by the signal (one
// that was ignored stays ignored). A file that was there keeps its owner, group and
// permissions; one whose owner or group cannot be kept, one that the user may not write (as cp
// refuses it) and one with other hard links (whose names would keep the old content) are
// refused and stay as they are. A symbolic link is written through, so its target gets the new
// file beside it; a link that leads nowhere is refused, as cp refuses it. A device, pipe or
// socket named by -o (/dev/null, a FIFO) is written into, never replaced.
//
// Example:
//   Result<Output, CliError> output = Output::open("note.cipher");
//   ... output.value().write(bytes) ...;  output.value().commit();

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cipher/result.h"
#include "cli/cli_error.h"
#include "cli/file_descriptor.h"
#include "speed/stream.h"

namespace brelix {

// Removes the new file that -o is being written into, if there is one. Async-signal-safe: for
// a handler that ends the program at once.
void removeNewOutputFile();

class Output {
 public:
  // Opens the output named by `path` ("-": standard output; the name's bytes as given).
  // REQUIRES: no other thread runs (the ending signals are held off this one alone).
  static Result<Output, CliError> open(const std::string& path);

  Output(Output&& other) noexcept;
  Output& operator=(Output&&) = delete;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // An output never committed leaves nothing behind: its new file is removed.
  ~Output();

  // Appends `bytes`. Fails with status 1 and the system's reason ("No space left on device").
  CliStatus write(std::string_view bytes);

  // Whether the output is a new file, which can be sized first and written at any offset.
  bool writesInPlace() const { return !newFile_.empty(); }
  // Sets aside room for `size` bytes in the new file, so that a full disk shows before anything
  // is written. REQUIRES: writesInPlace().
  CliStatus reserve(std::uint64_t size);
  // Writes `bytes` at `offset` of the new file; several threads may do so at once.
  // REQUIRES: writesInPlace().
  CliStatus writeAt(std::uint64_t offset, std::string_view bytes);

  // Ends the output: a new file is flushed to the disk and takes the place of the named one.
  // REQUIRES: called once, after the last write().
  CliStatus commit();

 private:
  Output() = default;

  std::string where_;     // for messages
  FileDescriptor owned_;  // what this output opened itself
  int fd_ = -1;           // where the bytes go: owned_, or standard output
  std::string target_;    // the file that the new file replaces; empty: written in place
  std::string newFile_;   // the new file beside target_, until it is renamed
};

// Where the streaming form (speed/stream.h) writes: the output named by `path`, opened only
// once the whole input has been checked, so that a refused input leaves the output as it was.
// A new file is written in place by every thread; anything else in order, in large pieces.
class OutputSink : public StreamSink {
 public:
  explicit OutputSink(std::string path) : path_(std::move(path)) {}

  SinkStatus start(std::uint64_t size) override;
  bool writesAtOffsets() const override;
  SinkStatus write(std::uint64_t offset, std::string_view bytes) override;

  // Ends the output. REQUIRES: the run succeeded.
  CliStatus commit();

 private:
  std::string path_;
  std::optional<Output> output_;
};

}  // namespace brelix
