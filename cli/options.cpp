// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <getopt.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "settings/key_settings.h"

namespace brelix {
namespace {

// getopt's codes for the options that have no short form.
enum LongOnly : int {
  kGroupKeyFile = 256,
  kDayKeyFile,
  kNoWebFix,
  kExact,
};

constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"grok-file", required_argument, nullptr, kGroupKeyFile},
    {"kod-file", required_argument, nullptr, kDayKeyFile},
    {"no-web-fix", no_argument, nullptr, kNoWebFix},
    {"exact", no_argument, nullptr, kExact},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};
// The leading '-' has getopt hand over each operand in its place (as option code 1) instead of
// stopping at the first one when POSIXLY_CORRECT is set: the command word comes first, so
// without it no option could ever follow. The ':' has getopt report a missing value apart from
// an unknown option, and print nothing itself.
constexpr char kShortOptions[] = "-:o:hv";
constexpr int kOperand = 1;

constexpr char kHelp[] =
    "Usage: brelix-cli encrypt|decrypt [OPTION]... [FILE]\n"
    "Turns a text message into printable cipher text and back, as the Brelix window does.\n"
    "\n"
    "  encrypt              message to cipher text\n"
    "  decrypt              cipher text to message\n"
    "  FILE                 the input (UTF-8); standard input without it or when it is -\n"
    "\n"
    "Options:\n"
    "  -o, --output=FILE    write to FILE instead of standard output (- for standard\n"
    "                       output); a file is replaced only once the output is complete,\n"
    "                       never when it is the input, write-protected or hard-linked\n"
    "      --grok-file=PATH read the group key (GROK) from PATH (UTF-8; a byte-order\n"
    "                       mark and one final line break removed)\n"
    "      --kod-file=PATH  read the key of the day (KOD) from PATH\n"
    "      --no-web-fix     decrypt: keep the spaces of the cipher text instead of\n"
    "                       dropping them\n"
    "      --exact          translate no line breaks; without it LF or CR LF is read as\n"
    "                       a line break, and a line break is written as LF\n"
    "  -h, --help           show this help and exit\n"
    "  -v, --version        show the version and exit\n"
    "\n"
    "Each key comes from the first of: --grok-file / --kod-file; the environment variable\n"
    "BRELIX_GROK / BRELIX_KOD (set but empty is an empty key); InitialGroupKey /\n"
    "InitialKeyOfTheDay in the settings file ~/.config/Brelix/brelix.conf (under\n"
    "$XDG_CONFIG_HOME when that is set; a relative or empty XDG_CONFIG_HOME is\n"
    "ignored); the defaults \"" BRELIX_DEFAULT_GROUP_KEY "\" and \"" BRELIX_DEFAULT_DAY_KEY
    "\".\n"
    "An empty key gets the window's fill-in text.\n"
    "\n"
    "Exit status: 0 done; 1 input, file or key refused, or the output not written;\n"
    "2 wrong command line.\n";

const option* longOptionWithCode(int code) {
  for (const option& candidate : kLongOptions) {
    if (candidate.name != nullptr && candidate.val == code) return &candidate;
  }
  return nullptr;
}

// Names the option whose value is missing: --grok-file as typed in full, -o as a letter.
CliError missingValue(int code, const char* typed) {
  const option* known = longOptionWithCode(code);
  if (known != nullptr && typed != nullptr && std::strncmp(typed, "--", 2) == 0) {
    return usageError("option '--" + std::string(known->name) + "' requires an argument.");
  }
  return usageError("option requires an argument -- '" + std::string(1, static_cast<char>(code)) +
                    "'.");
}

// The option that getopt did not take: unknown, or given a value it does not take.
CliError badOption(int code, const char* typed) {
  if (code == 0) return usageError("unrecognized option " + quoteAlways(typed) + ".");
  if (code >= 256 || code == 'h' || code == 'v') {
    // Only the long forms can carry "=value".
    return usageError("option '--" + std::string(longOptionWithCode(code)->name) +
                      "' doesn't allow an argument.");
  }
  return usageError("invalid option -- " + quoteAlways(std::string(1, static_cast<char>(code))) +
                    ".");
}

CliStatus setPath(std::string& path, const char* value, std::string_view option) {
  // An empty name would otherwise mean "not given".
  if (*value == '\0') return usageError(std::string(option) + " needs a file name.");
  path = value;
  return {};
}

// The command word and the input file, once every option is read: --no-web-fix is checked
// here, since it may come before the command it belongs to.
Result<Options, CliError> withOperands(Options options, bool noWebFix,
                                       const std::vector<const char*>& operands) {
  if (operands.empty()) return usageError("No command given.");
  const std::string_view command = operands[0];
  if (command == "encrypt") {
    options.command = Command::kEncrypt;
  } else if (command == "decrypt") {
    options.command = Command::kDecrypt;
  } else {
    return usageError("Unknown command " + quoteAlways(command) + ".");
  }
  if (operands.size() > 2)
    return usageError("Unexpected argument " + quoteAlways(operands[2]) + ".");
  if (operands.size() == 2) {
    options.inputPath = operands[1];
    if (options.inputPath.empty()) return usageError("The FILE argument is empty.");
  }
  if (noWebFix && options.command == Command::kEncrypt) {
    return usageError("--no-web-fix applies to decrypt only.");
  }
  options.webFix = !noWebFix;
  return options;
}

}  // namespace

std::string_view helpText() {
  return kHelp;
}

Result<Options, CliError> parseCommandLine(int argc, char** argv) {
  Options options;
  bool noWebFix = false;
  std::vector<const char*> operands;
  optind = 0;  // a fresh start for getopt, even when it ran before
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (code == -1) break;
    if (code == kOperand) {
      operands.push_back(optarg);
      continue;
    }
    // What the user typed for this option: the word getopt has just passed.
    const char* typed = argv[optind - 1];
    CliStatus status;
    switch (code) {
      case 'o':
        status = setPath(options.outputPath, optarg, "--output");
        break;
      case kGroupKeyFile:
        status = setPath(options.groupKeyPath, optarg, "--grok-file");
        break;
      case kDayKeyFile:
        status = setPath(options.dayKeyPath, optarg, "--kod-file");
        break;
      case kNoWebFix:
        noWebFix = true;
        break;
      case kExact:
        options.lineBreaks = LineBreaks::kExact;
        break;
      case 'h':
        options.command = Command::kShowHelp;
        return options;
      case 'v':
        options.command = Command::kShowVersion;
        return options;
      case ':':
        return missingValue(optopt, typed);
      default:
        return badOption(optopt, typed);
    }
    if (!status.ok()) return status.error();
  }
  // Those after "--".
  operands.insert(operands.end(), argv + optind, argv + argc);
  return withOperands(std::move(options), noWebFix, operands);
}

}  // namespace brelix
