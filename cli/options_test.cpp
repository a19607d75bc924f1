// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brelix {
namespace {

Result<Options, CliError> parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "brelix-cli");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

TEST(OptionsTest, ReadsEveryOptionInAnyOrder) {
  const Result<Options, CliError> parsed =
      parse({"--exact", "decrypt", "-o", "out\xE9.txt", "--grok-file=g\xFF", "in\xE9.txt",
             "--kod-file", "k", "--no-web-fix"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const Options& options = parsed.value();
  EXPECT_EQ(options.command, Command::kDecrypt);
  // The bytes as given, though they are not UTF-8.
  EXPECT_EQ(options.inputPath, "in\xE9.txt");
  EXPECT_EQ(options.outputPath, "out\xE9.txt");
  EXPECT_EQ(options.groupKeyPath, "g\xFF");
  EXPECT_EQ(options.dayKeyPath, "k");
  EXPECT_FALSE(options.webFix);
  EXPECT_EQ(options.lineBreaks, LineBreaks::kExact);
}

// The same whether POSIXLY_CORRECT is set or not.
void expectDefaultsAndStandardStreams() {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {{"encrypt"}, "-", "-"},
      {{"encrypt", "-"}, "-", "-"},
      {{"encrypt", "-o", "-", "-"}, "-", "-"},
      {{"encrypt", "--output=x", "--", "-o"}, "-o", "x"},  // after "--", a file named -o
      {{"encrypt", "-ox", "f"}, "f", "x"},
      {{"encrypt", "--out", "x"}, "-", "x"},    // a long option may be shortened
      {{"encrypt", "f", "-o", "x"}, "f", "x"},  // options after the operands
      {{"-ox", "encrypt", "-"}, "-", "x"},
  };
  for (const Case& c : cases) {
    const Result<Options, CliError> parsed = parse(c.arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed.value().command, Command::kEncrypt);
    EXPECT_EQ(parsed.value().inputPath, c.input);
    EXPECT_EQ(parsed.value().outputPath, c.output);
    EXPECT_TRUE(parsed.value().webFix);
    EXPECT_EQ(parsed.value().lineBreaks, LineBreaks::kTranslated);
    EXPECT_TRUE(parsed.value().groupKeyPath.empty());
  }
}

TEST(OptionsTest, DefaultsAndStandardStreams) {
  expectDefaultsAndStandardStreams();
}

TEST(OptionsTest, OptionsFollowTheCommandWhateverPosixlyCorrectSays) {
  // The variable stops getopt at the first operand, and the command word is always one.
  struct PosixlyCorrect {
    PosixlyCorrect() { setenv("POSIXLY_CORRECT", "1", 1); }
    ~PosixlyCorrect() { unsetenv("POSIXLY_CORRECT"); }
  } posixlyCorrect;
  expectDefaultsAndStandardStreams();
  const Result<Options, CliError> decrypt = parse({"decrypt", "f", "--no-web-fix", "--exact"});
  ASSERT_TRUE(decrypt.ok()) << decrypt.error().message;
  EXPECT_FALSE(decrypt.value().webFix);
  EXPECT_EQ(decrypt.value().lineBreaks, LineBreaks::kExact);
  const Result<Options, CliError> extra = parse({"encrypt", "a", "-o", "out", "b"});
  ASSERT_FALSE(extra.ok());
  EXPECT_EQ(extra.error().message, "Unexpected argument 'b'. Try 'brelix-cli --help'.");
}

TEST(OptionsTest, HelpAndVersion) {
  EXPECT_EQ(parse({"--help"}).value().command, Command::kShowHelp);
  EXPECT_EQ(parse({"-h"}).value().command, Command::kShowHelp);
  EXPECT_EQ(parse({"encrypt", "--help", "--bogus"}).value().command, Command::kShowHelp);
  EXPECT_EQ(parse({"--version"}).value().command, Command::kShowVersion);
  EXPECT_EQ(parse({"-v"}).value().command, Command::kShowVersion);
}

TEST(OptionsTest, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // before " Try 'brelix-cli --help'."
  };
  const Case cases[] = {
      {{}, "No command given."},
      {{"scramble"}, "Unknown command 'scramble'."},
      {{"encrypt", "--bogus"}, "unrecognized option '--bogus'."},
      {{"encrypt", "--bogus=1"}, "unrecognized option '--bogus=1'."},
      {{"encrypt", "--a\nb"}, "unrecognized option '--a'$'\\n''b'."},
      {{"encrypt", "--help-all"}, "unrecognized option '--help-all'."},
      {{"encrypt", "-x"}, "invalid option -- 'x'."},
      {{"encrypt", "--exact=yes"}, "option '--exact' doesn't allow an argument."},
      {{"encrypt", "-o"}, "option requires an argument -- 'o'."},
      {{"encrypt", "--grok-file"}, "option '--grok-file' requires an argument."},
      {{"encrypt", "--output=", "f"}, "--output needs a file name."},
      {{"encrypt", "--kod-file", ""}, "--kod-file needs a file name."},
      {{"encrypt", ""}, "The FILE argument is empty."},
      {{"encrypt", "a.txt", "b.txt"}, "Unexpected argument 'b.txt'."},
      {{"encrypt", "--no-web-fix"}, "--no-web-fix applies to decrypt only."},
  };
  for (const Case& c : cases) {
    const Result<Options, CliError> parsed = parse(c.arguments);
    ASSERT_FALSE(parsed.ok()) << c.message;
    EXPECT_EQ(parsed.error().status, kExitUsage);
    EXPECT_EQ(parsed.error().message, c.message + " Try 'brelix-cli --help'.");
  }
}

TEST(OptionsTest, HelpListsEveryOptionAndNoOther) {
  const std::string help(helpText());
  for (const char* option : {"-o, --output=FILE", "--grok-file=PATH", "--kod-file=PATH",
                             "--no-web-fix", "--exact", "-h, --help", "-v, --version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // Every long option the help names is one the parser takes.
  for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < help.size() &&
           (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-')) {
      ++end;
    }
    const std::string option = help.substr(at, end - at);
    std::vector<std::string> arguments{"decrypt", option};
    if (option == "--output" || option == "--grok-file" || option == "--kod-file") {
      arguments.push_back("x");
    }
    const Result<Options, CliError> parsed = parse(arguments);
    EXPECT_TRUE(parsed.ok()) << option << ": " << parsed.error().message;
  }
}

}  // namespace
}  // namespace brelix
