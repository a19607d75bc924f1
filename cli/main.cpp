// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix-cli: the command-line front end of Brelix, on the same engine as the window.
//
// Exit status 0 on success, 1 when an input, a file or a key is refused or the output cannot be
// written, 2 for a wrong command line. On an error nothing is written to the output, and one
// line on standard error says what is wrong and where.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "brelix/version.h"
#include "cipher/alphabet.h"
#include "cli/cli_error.h"
#include "cli/cores.h"
#include "cli/file_descriptor.h"
#include "cli/input.h"
#include "cli/key_sources.h"
#include "cli/options.h"
#include "cli/output.h"
#include "speed/stream.h"

namespace brelix {
namespace {

CliStatus run(const Options& options) {
  // Keys first: they are small, and a refused key should not wait for a large input.
  Result<Key, CliError> groupKey = readKey(KeyRole::kGroup, options.groupKeyPath);
  if (!groupKey.ok()) return groupKey.error();
  Result<Key, CliError> dayKey = readKey(KeyRole::kDay, options.dayKeyPath);
  if (!dayKey.ok()) return dayKey.error();
  std::u16string& group = groupKey.value().text;
  std::u16string& day = dayKey.value().text;
  Result<CipherState> state = makeCipherState(group, day);
  if (!state.ok()) return refusedKey(state.error(), groupKey.value(), dayKey.value());

  Result<std::uint64_t, CliError> budget = memoryBudgetFrom(std::getenv("BRELIX_MEMORY"));
  if (!budget.ok()) return budget.error();
  Result<Input, CliError> input = Input::open(options.inputPath, budget.value());
  if (!input.ok()) return input.error();
  // Before the first pass, which may take long on a large file.
  if (CliStatus distinct = input.value().checkNotOutput(options.outputPath); !distinct.ok()) {
    return distinct;
  }
  OutputSink output(options.outputPath);
  StreamOptions streaming;
  streaming.threads = usableCores();
  const StreamInput bytes = input.value().streamInput();
  const StreamStatus status =
      options.command == Command::kEncrypt
          ? encryptStream(state.value(), bytes, options.lineBreaks, group, day, output, streaming)
          : decryptStream(state.value(), bytes, options.lineBreaks, options.webFix, group, day,
                          output, streaming);
  if (!status.ok()) {
    switch (status.error().kind) {
      case StreamError::Kind::kReadFailed:
        return input.value().readError();
      case StreamError::Kind::kInvalidUtf8:
        return input.value().invalidUtf8(status.error().offset);
      case StreamError::Kind::kInputChanged:
        return input.value().changed();
      case StreamError::Kind::kSinkFailed:
        return CliError{kExitRefused, status.error().reason};
      case StreamError::Kind::kKeyRefused:
        return refusedKey(status.error().key, groupKey.value(), dayKey.value());
    }
  }
  // A file cut short after its last read: what was read may not be all that it held.
  if (CliStatus unchanged = input.value().checkUnchanged(); !unchanged.ok()) return unchanged;
  return output.commit();
}

// Writes --help or --version to standard output.
CliStatus show(std::string_view text) {
  Result<Output, CliError> output = Output::open(std::string(kStandardStream));
  if (!output.ok()) return output.error();
  CliStatus written = output.value().write(text);
  if (!written.ok()) return written;
  return output.value().commit();
}

CliStatus runCommandLine(int argc, char** argv) {
  Result<Options, CliError> options = parseCommandLine(argc, argv);
  if (!options.ok()) return options.error();
  switch (options.value().command) {
    case Command::kShowHelp:
      return show(helpText());
    case Command::kShowVersion:
      return show("brelix-cli " BRELIX_VERSION "\n");
    case Command::kEncrypt:
    case Command::kDecrypt:
      break;
  }
  return run(options.value());
}

}  // namespace
}  // namespace brelix

int main(int argc, char** argv) {
  if (!brelix::reserveStandardDescriptors()) {
    std::fputs("brelix-cli: cannot open /dev/null in place of a closed standard stream\n", stderr);
    return brelix::kExitRefused;
  }
  brelix::CliStatus status;
  try {
    status = brelix::runCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    status = brelix::CliError{brelix::kExitRefused, "out of memory"};
  } catch (const std::exception& exception) {
    status = brelix::CliError{brelix::kExitRefused, exception.what()};
  }
  if (status.ok()) return 0;
  std::fprintf(stderr, "brelix-cli: %s\n", status.error().message.c_str());
  return status.error().status;
}
