// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// How brelix-cli fails: an exit status and one line for standard error, carried as a value
// (Result<T, CliError> or CliStatus) up to main, which prints it.
//
// File names in messages go through quoteName(), so that a name holding a line break, an
// escape sequence or bytes that are not UTF-8 still gives one readable line. The quoting is the
// shell's, as coreutils writes it: a name that the shell would read unchanged stays as it is.

#include <string>
#include <string_view>

#include "cipher/result.h"

namespace brelix {

// 1: an input, a file or a key was refused, or the output could not be written.
inline constexpr int kExitRefused = 1;
// 2: a wrong command line.
inline constexpr int kExitUsage = 2;

struct CliError {
  int status = kExitRefused;
  std::string message;  // one line, without the program's name or the final line break
};

using CliStatus = BasicStatus<CliError>;

// A usage error: the message, then the hint to the help text.
CliError usageError(std::string_view message);

// The system's sentence for an errno value, e.g. "No such file or directory".
std::string errnoText(int errnum);

// "<what>: <errno's sentence>", status 1; e.g. systemError("cannot open 'a b'", ENOENT).
CliError systemError(std::string_view what, int errnum);

// A file name as the shell would read it back, quoted only when it must be.
// Examples: notes.txt -> notes.txt, "a b" -> 'a b', "it's" -> "it's",
// "a\nb" -> 'a'$'\n''b', "caf\xE9" (Latin-1 bytes) -> 'caf'$'\351', "" -> ''.
std::string quoteName(std::string_view name);

// The same, but a name that needs no quoting is put in single quotes too: "--bogus" ->
// '--bogus'. For words inside a sentence, where the quotes show where the word ends.
std::string quoteAlways(std::string_view name);

}  // namespace brelix
