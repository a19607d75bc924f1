// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// brelix-cli's command line, turned into Options.
//
//   brelix-cli encrypt|decrypt [FILE] [-o OUT] [--grok-file PATH] [--kod-file PATH] [--exact]
//              [--no-web-fix]
//   brelix-cli --help | --version
//
// Options and operands may come in any order, whatever POSIXLY_CORRECT says; "--" ends the
// options, and a long option may be shortened as long as it stays unambiguous (as the GNU tools
// read their command lines). Every
// path is kept as the bytes that were given, whatever the locale: file names need not be UTF-8.

#include <string>
#include <string_view>

#include "cipher/result.h"
#include "cli/cli_error.h"
#include "cli/text_io.h"

namespace brelix {

// As FILE or OUT: standard input or standard output.
inline constexpr std::string_view kStandardStream = "-";

enum class Command { kEncrypt, kDecrypt, kShowHelp, kShowVersion };

struct Options {
  Command command = Command::kEncrypt;
  std::string inputPath{kStandardStream};
  std::string outputPath{kStandardStream};
  std::string groupKeyPath;  // empty: the group key comes from elsewhere
  std::string dayKeyPath;    // empty: the key of the day comes from elsewhere
  bool webFix = true;
  LineBreaks lineBreaks = LineBreaks::kTranslated;
};

// Reads the command line (argv[0] is the program's name and is not looked at). Fails with
// status 2 and a message that names what is wrong, e.g. "unrecognized option '--bogus'".
// Not reentrant: the reading keeps its state in getopt's globals.
Result<Options, CliError> parseCommandLine(int argc, char** argv);

// The text of --help.
std::string_view helpText();

}  // namespace brelix
