#pragma once

// brelix-cli's input: the whole text of a file or of standard input, read as UTF-8 with the
// chosen line-break translation (cli/text_io.h).
//
// The input is read in full before any output is opened, so that a refused input leaves the
// output untouched.

#include <string>

#include "cipher/result.h"
#include "cli/cli_error.h"
#include "cli/text_io.h"

namespace brelix {

// The input's name in messages: "standard input" for "-", otherwise the quoted file name.
std::string inputName(const std::string& path);

// Reads the input named by `path` ("-": standard input; the name's bytes as given).
// Fails with status 1 when it cannot be opened or read, when it is not UTF-8 (naming the byte
// offset), or when a file grows shorter while it is read.
Result<std::u16string, CliError> readInput(const std::string& path, LineBreaks lineBreaks);

}  // namespace brelix
