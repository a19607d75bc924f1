// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/cli_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace brelix {
namespace {

TEST(QuoteNameTest, QuotesAsCoreutilsDoes) {
  // Each expected form is what coreutils' cat shows for the same name in a UTF-8 locale.
  struct Case {
    std::string name;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"/tmp/work/notes.txt", "/tmp/work/notes.txt"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},  // valid UTF-8 is shown as it is
      {"a,b%c+d@e]", "a,b%c+d@e]"},
      {"x#", "x#"},
      {"x~", "x~"},
      {"{a", "{a"},
      {"a}", "a}"},
      {"", "''"},
      {"a b", "'a b'"},
      {"#x", "'#x'"},
      {"~x", "'~x'"},
      {"{", "'{'"},
      {"a=b", "'a=b'"},
      {"a:b", "'a:b'"},
      {"a*", "'a*'"},
      {"a\\b", "'a\\b'"},
      {"a\"b", "'a\"b'"},
      {"a$b", "'a$b'"},
      {"it's", "\"it's\""},
      {"''", "\"''\""},
      {"it's $x", "'it'\\''s $x'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\nb", "''$'\\n''b'"},
      {"a\n", "'a'$'\\n'"},
      {"tab\there", "'tab'$'\\t''here'"},
      {"caf\xE9.txt", "'caf'$'\\351''.txt'"},    // a Latin-1 byte, not UTF-8
      {"\xC3", "''$'\\303'"},                    // a sequence cut short
      {"\xC2\x85", "''$'\\302\\205'"},           // a C1 control character
      {"\xE2\x80\xA8", "''$'\\342\\200\\250'"},  // the line separator
      {"\x1B[31m", "''$'\\033''[31m'"},
      {std::string("a\0b", 3), "'a'$'\\000''b'"},
      {"\x7F", "''$'\\177'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteName(c.name), c.quoted) << c.name;
}

TEST(QuoteNameTest, NoQuotedNameHoldsALineBreakOrControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string name = "x";
    name += static_cast<char>(byte);
    name += 'y';
    const std::string quoted = quoteName(name);
    for (const char c : quoted) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << byte;
    }
  }
}

TEST(QuoteNameTest, QuoteAlwaysPutsPlainWordsInQuotes) {
  EXPECT_EQ(quoteAlways("--bogus"), "'--bogus'");
  EXPECT_EQ(quoteAlways("--bogus=x"), "'--bogus=x'");
  EXPECT_EQ(quoteAlways("a\nb"), "'a'$'\\n''b'");
}

TEST(CliErrorTest, MessagesOfTheSystem) {
  EXPECT_EQ(errnoText(ENOSPC), "No space left on device");
  EXPECT_EQ(errnoText(EBADF), "Bad file descriptor");
  const CliError error = systemError("cannot write 'a b'", ENOSPC);
  EXPECT_EQ(error.status, kExitRefused);
  EXPECT_EQ(error.message, "cannot write 'a b': No space left on device");
  const CliError usage = usageError("No command given.");
  EXPECT_EQ(usage.status, kExitUsage);
  EXPECT_EQ(usage.message, "No command given. Try 'brelix-cli --help'.");
}

}  // namespace
}  // namespace brelix
