// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// brelix-cli on large inputs: a 64 MB message both ways, through files and through pipes, and
// every Unicode scalar value. The program must give the very bytes that the engine gives in
// process, and the round trip must differ from the message exactly as documented.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cipher/alphabet.h"
#include "cli/text_io.h"
#include "cli/utf8_encoding.h"
#include "message/pipeline.h"
#include "stress/stress_support.h"
#include "testing/keyed_engine.h"
#include "testing/pipeline_reference.h"

namespace brelix {
namespace {

constexpr char kGroupKey[] = "Stress#1";
constexpr char kDayKey[] = "Mon; 12/1 \xC3\xA9";  // ends in e with acute accent, as UTF-8

std::string readBytes(const std::filesystem::path& path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::ifstream file(path, std::ios::binary);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class CliStressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("brelix-cli-stress-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Keys from the environment, so that no settings file of the user's is read.
    ::setenv("BRELIX_GROK", kGroupKey, 1);
    ::setenv("BRELIX_KOD", kDayKey, 1);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path file(const char* name) const { return dir_ / name; }

  // Runs a shell command line and returns its exit status.
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs brelix-cli with the arguments (a shell command line: paths here hold no quotes) and
  // returns its exit status.
  static int cli(const std::string& arguments) {
    std::string command = quoted(BRELIX_CLI);
    command.append(" ").append(arguments);
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Built by appending: GCC 12 warns wrongly (-Wrestrict) about short literals joined with +.
  static std::string quoted(const std::filesystem::path& path) {
    std::string s(1, '\'');
    s.append(path.string()).push_back('\'');
    return s;
  }

  std::filesystem::path dir_;
  const KeyedEngine engine_{u"Stress#1", u"Mon; 12/1 \u00E9"};
};

TEST_F(CliStressTest, MessageOf64MBBothWays) {
  const std::u16string message = stress::ordinaryText(std::size_t{64} << 20, u"\n", 64);
  writeBytes(file("message"), encodeUtf8(message, LineBreaks::kExact));

  // In process: the text as the program reads it, enciphered and deciphered by the engine.
  Result<std::u16string, Utf8Error> decoded =
      decodeUtf8(readBytes(file("message")), LineBreaks::kTranslated);
  ASSERT_TRUE(decoded.ok());
  std::u16string& text = decoded.value();
  std::u16string edited = text;
  editMessage(edited);
  ASSERT_TRUE(encryptInPlace(engine_.state(), text, engine_.groupKey(), engine_.dayKey()).ok());
  ASSERT_EQ(firstFormatBreak(text, encryptionLayout(edited)), std::nullopt);
  const std::string expectedCipher = encodeUtf8(text, LineBreaks::kTranslated);
  const std::string expectedBack = encodeUtf8(expectedRoundTrip(edited), LineBreaks::kTranslated);
  text.clear();
  text.shrink_to_fit();

  // Files one way, pipes the other.
  ASSERT_EQ(cli("encrypt " + quoted(file("message")) + " -o " + quoted(file("cipher"))), 0);
  EXPECT_TRUE(stress::sameText(readBytes(file("cipher")), expectedCipher));
  ASSERT_EQ(cli("decrypt < " + quoted(file("cipher")) + " > " + quoted(file("back"))), 0);
  EXPECT_TRUE(stress::sameText(readBytes(file("back")), expectedBack));
}

// Through pipes both ways, read as raw bytes into blocks: text with accented letters and
// characters beyond U+FFFF, whose bytes fall across the blocks' and the chunks' edges.
TEST_F(CliStressTest, AccentedMessageOf24MBThroughPipes) {
  std::u16string message = stress::ordinaryText(std::size_t{24} << 20, u"\r\n", 64);
  for (std::size_t i = 0; i < message.size(); i += 7) {
    if (message[i] == u'e') message[i] = u'\u00E9';
  }
  for (std::size_t i = 0; i + 1 < message.size(); i += 101) {
    if (message[i] > u' ' && message[i + 1] > u' ') {
      message[i] = 0xD83D;  // U+1F600
      message[i + 1] = 0xDE00;
    }
  }
  writeBytes(file("message"), encodeUtf8(message, LineBreaks::kExact));
  const EncryptedMessage e = engine_.encrypt(message);
  for (const bool exact : {false, true}) {
    const LineBreaks lineBreaks = exact ? LineBreaks::kExact : LineBreaks::kTranslated;
    const std::string flag = exact ? " --exact" : "";
    ASSERT_EQ(shell("cat " + quoted(file("message")) + " | " + quoted(BRELIX_CLI) + " encrypt" +
                    flag + " | cat > " + quoted(file("cipher"))),
              0);
    EXPECT_TRUE(stress::sameText(readBytes(file("cipher")), encodeUtf8(e.cipherText, lineBreaks)));
    ASSERT_EQ(shell("cat " + quoted(file("cipher")) + " | " + quoted(BRELIX_CLI) + " decrypt" +
                    flag + " > " + quoted(file("back"))),
              0);
    EXPECT_TRUE(stress::sameText(readBytes(file("back")),
                                 encodeUtf8(expectedRoundTrip(e.editedMessage), lineBreaks)));
  }
}

TEST_F(CliStressTest, EveryUnicodeScalarValueExactly) {
  std::u16string message;
  for (char32_t v = 0; v <= 0x10FFFF; ++v) {
    if (v >= 0xD800 && v <= 0xDFFF) continue;  // surrogates have no UTF-8 form
    if (v < 0x10000) {
      message.push_back(static_cast<char16_t>(v));
    } else {
      message.push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
      message.push_back(static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
    }
  }
  writeBytes(file("message"), encodeUtf8(message, LineBreaks::kExact));
  const EncryptedMessage e = engine_.encrypt(message);

  ASSERT_EQ(cli("encrypt --exact " + quoted(file("message")) + " -o " + quoted(file("cipher"))), 0);
  EXPECT_TRUE(
      stress::sameText(readBytes(file("cipher")), encodeUtf8(e.cipherText, LineBreaks::kExact)));
  ASSERT_EQ(cli("decrypt --exact " + quoted(file("cipher")) + " -o " + quoted(file("back"))), 0);
  // Everything from code 127 up comes back as "~", a character above U+FFFF as two.
  EXPECT_TRUE(stress::sameText(readBytes(file("back")),
                               encodeUtf8(expectedRoundTrip(e.editedMessage), LineBreaks::kExact)));
}

}  // namespace
}  // namespace brelix
