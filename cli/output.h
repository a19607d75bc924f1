#pragma once

// brelix-cli's output: standard output, or the file named by -o.
//
// A file named by -o is written into a new file beside it, which takes its place only once it
// is complete: an error leaves no part of the output behind, and a file that was there stays as
// it was. A device, pipe or socket named by -o (/dev/null, a FIFO) is written into, never
// replaced.
//
// Example:
//   Result<Output, CliError> output = Output::open("note.cipher");
//   ... output.value().write(bytes) ...;  output.value().commit();

#include <string>
#include <string_view>

#include "cipher/result.h"
#include "cli/cli_error.h"
#include "cli/file_descriptor.h"
#include "cli/text_io.h"

namespace brelix {

class Output {
 public:
  // Opens the output named by `path` ("-": standard output; the name's bytes as given).
  static Result<Output, CliError> open(const std::string& path);

  Output(Output&& other) noexcept;
  Output& operator=(Output&&) = delete;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // An output never committed leaves nothing behind: its new file is removed.
  ~Output();

  // Appends `bytes`. Fails with status 1 and the system's reason ("No space left on device").
  CliStatus write(std::string_view bytes);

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

// Writes `text` as UTF-8 (cli/text_io.h) to the output named by `path`, and commits it.
CliStatus writeOutput(const std::string& path, std::u16string_view text, LineBreaks lineBreaks);

}  // namespace brelix
