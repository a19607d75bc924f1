// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "message/pipeline.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cipher/run.h"
#include "cipher/text.h"
#include "testing/keyed_engine.h"
#include "testing/pipeline_reference.h"

namespace brelix {
namespace {

// Tests the encryption and decryption pipelines with one fixed pair of keys. The fixture passes
// short calls through a keyed engine and hands the same cipher state to the in-place, run and
// stepwise forms, so their results can be compared. Hand-written cases pin the layout and text at
// the edges of the rules; random and long texts are checked against the slower stepwise reference.
// Layouts are compared by shape, and most texts are compared in an escaped form that keeps control
// characters visible in a failure.
constexpr std::u16string_view kGroupKey = u"Heron#2";
constexpr std::u16string_view kDayKey = u"Fri; 08/6";

// Printable characters become 'x' so that layouts can be compared by shape.
std::u16string shape(std::u16string_view text) {
  // The length and the control characters stay, and a space counts as printable: u"a \r\n" becomes
  // u"xx\r\n".
  std::u16string s(text);
  for (char16_t& c : s) {
    if (isPrintable(c)) c = u'x';
  }
  return s;
}

// A readable form of a text for failure messages: control characters as \xNN.
std::string show(std::u16string_view text) {
  std::string s;
  for (char16_t c : text) {
    if (c >= 32 && c < 127) {
      s.push_back(static_cast<char>(c));
    } else {
      // A char16_t prints as at most four hex digits, so the longest form, such as \x20AC, needs 7
      // bytes with its terminator.
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
      s += buf;
    }
  }
  return s;
}

class PipelineTest : public ::testing::Test {
 protected:
  EncryptedMessage encrypt(std::u16string_view message) const { return engine_.encrypt(message); }
  // Web Fix is on unless a test turns it off, so decrypt(cipher) drops the spaces of its input.
  std::u16string decrypt(std::u16string_view cipher, bool webFix = true) const {
    return engine_.decrypt(cipher, webFix);
  }
  // Deciphers the bare run, with no trimming and no added line break, to compare with what the
  // pipeline makes of the same characters.
  std::u16string decipherRun(std::u16string_view run) const {
    return DecipherRun(state_, run, kGroupKey, kDayKey).value();
  }

  std::u16string stepwiseEncrypt(std::u16string_view message) const {
    // The qualifier is needed: inside the class the unqualified name finds this member, which
    // hides the free function and takes other arguments.
    return brelix::stepwiseEncrypt(state_, std::u16string(message), kGroupKey, kDayKey);
  }
  std::u16string stepwiseDecrypt(std::u16string_view text, bool webFix) const {
    return brelix::stepwiseDecrypt(state_, std::u16string(text), webFix, kGroupKey, kDayKey);
  }

  // Must stay declared before state_: members are initialized in declaration order, and state_ is
  // bound from engine_. The keys here must also be the ones that the tests pass along with state_,
  // since the state has to be derived from them.
  const KeyedEngine engine_{kGroupKey, kDayKey};
  const CipherState& state_ = engine_.state();
};

TEST_F(PipelineTest, PinnedCipherText) {
  // Correspondents' existing cipher texts depend on this: a change here means the base
  // alphabets, the key stream or a pipeline step changed.
  const EncryptedMessage e =
      encrypt(u"\r\nMeet me at `noon`, caf\u00E9 ~ 08:30!\r\nBring the map.\r\n\r\n");
  EXPECT_EQ(show(e.editedMessage),
            show(u"Meet me at 'noon', caf\u00E9 ~ 08:30!\r\nBring the map.\r\n\r\n"));
  // The two lines have 32 and 14 cipher characters, one for each printable character of the
  // message, spaces included. The leading CR LF is gone, and of the two at the end one is left,
  // though the edited message above still has both.
  EXPECT_EQ(show(e.cipherText), show(u"k0VN7q@p8OoyEKC|+Qa@kLR]d$WOwHQR\r\nAc[MTG;4'k-/Gh\r\n"));
}

TEST_F(PipelineTest, EncryptEdgeCases) {
  struct Case {
    const char* name;
    std::u16string message;
    std::u16string edited;
    std::u16string cipherShape;
  };
  // Only CR LF pairs at the very start are dropped, so a space or a lone LF before a pair protects
  // it. With line breaks only, the leading rule takes them all and nothing is left for the
  // trailing rule to keep, hence no CR LF in the cipher text. A line holding one space is not
  // blank, so the pairs around it both stay.
  const Case cases[] = {
      {"empty", u"", u"", u""},
      {"line breaks only", u"\r\n\r\n", u"", u""},
      {"leading line breaks go", u"\r\n\r\nabcde", u"abcde", u"xxxxx"},
      {"leading space and line break stay", u" \r\nab", u" \r\nab", u"x\r\nxx"},
      {"lone LF at the start stays", u"\n\r\nab", u"\n\r\nab", u"\n\r\nxx"},
      {"trailing blank lines cut to one", u"abcde\r\n\r\n\r\n", u"abcde\r\n\r\n\r\n", u"xxxxx\r\n"},
      {"single trailing line break kept", u"abc\r\n", u"abc\r\n", u"xxx\r\n"},
      {"two lone LF kept", u"abc\n\n", u"abc\n\n", u"xxx\n\n"},
      {"last line of a space kept", u"abc\r\n \r\n", u"abc\r\n \r\n", u"xxx\r\nx\r\n"},
      {"tab and lone CR copied", u"a\tb\rc", u"a\tb\rc", u"x\tx\rx"},
      {"grave accents in the box", u"`a``", u"'a''", u"xxxx"},
  };
  for (const Case& c : cases) {
    const EncryptedMessage e = encrypt(c.message);
    EXPECT_EQ(show(e.editedMessage), show(c.edited)) << c.name;
    EXPECT_EQ(show(shape(e.cipherText)), show(c.cipherShape)) << c.name;
    // The shape shows only where characters stand; this compares the characters themselves.
    EXPECT_EQ(show(e.cipherText), show(stepwiseEncrypt(c.message))) << c.name;
  }
}

TEST_F(PipelineTest, FoldedCharactersEncipherAsTheGraveAccent) {
  // "~", code 127, an accented letter and each half of a surrogate pair encipher as a grave
  // accent, while the box keeps them; the message's own grave accent enciphers as an apostrophe.
  struct Case {
    std::u16string message;
    std::u16string enciphersLike;
  };
  // The literal with \x7F is split in two because a hex escape takes in every hex digit after it,
  // and "d" is one. The emoji is two UTF-16 units, so it matches two "~" and both messages count 4
  // characters; with unequal counts the key schedule could differ and the comparison would mean
  // nothing.
  const Case cases[] = {
      {u"ab~d", u"ab~d"},
      {u"ab\x7F"
       u"d",
       u"ab~d"},
      {u"ab\u00E9d", u"ab~d"},
      {u"ab\U0001F600", u"ab~~"},
      {u"ab`d", u"ab'd"},
  };
  for (const Case& c : cases) {
    const EncryptedMessage e = encrypt(c.message);
    // A message with a grave accent is left out here, because the edit turns it into an apostrophe
    // and the box text does change.
    if (c.message.find(u'`') == std::u16string::npos) {
      EXPECT_EQ(show(e.editedMessage), show(c.message)) << "the box keeps it";
    }
    EXPECT_EQ(show(e.cipherText), show(encrypt(c.enciphersLike).cipherText)) << show(c.message);
  }
  // Shows that the matches above are no accident of "~" and the apostrophe enciphering alike.
  EXPECT_NE(encrypt(u"ab~d").cipherText, encrypt(u"ab'd").cipherText);
}

TEST_F(PipelineTest, RotationCountsPrintableCharactersOnly) {
  // "a\r\nb" has N = 2: the same run as "ab" gives the same two cipher characters.
  const std::u16string split = encrypt(u"a\r\nb").cipherText;
  const std::u16string joined = encrypt(u"ab").cipherText;
  // The line break stays between the two characters and neither uses up a key step nor adds to N.
  EXPECT_EQ(split, std::u16string{joined[0]} + u"\r\n" + joined[1]);
  // 93 characters use KAS unrotated, 94 rotate it by one place.
  for (std::size_t n : {93, 94}) {
    const std::u16string message(n, u'a');
    const KeySchedule s = buildKeySchedule(state_, n, kGroupKey, kDayKey).value();
    // R reaches 94 at N = 93 and starts again from 1 at N = 94, so these two lengths lie on either
    // side of the wrap.
    EXPECT_EQ(s.R, n == 93 ? 94 : 1);
    EXPECT_EQ(encrypt(message).cipherText,
              EncipherRun(state_, message, kGroupKey, kDayKey).value());
  }
}

TEST_F(PipelineTest, CipherTextIsPrintableWithoutSpacesAndRepeatable) {
  const std::u16string message = u"  spaces  \r\n\tand ` ~ \u00FF\r\n";
  const EncryptedMessage first = encrypt(message);
  for (char16_t c : first.cipherText) {
    // Codes below 32 are layout; a cipher character lies in 33 to 126. Since 32 is not among them,
    // Web Fix can drop every space without losing a cipher character.
    ASSERT_TRUE(c < 32 || (c >= 33 && c <= 126)) << show(first.cipherText);
  }
  // Editing an edited message changes nothing: its leading pairs and grave accents are already
  // gone. The same cipher text must therefore come out again.
  const EncryptedMessage second = encrypt(first.editedMessage);
  EXPECT_EQ(second.editedMessage, first.editedMessage);
  EXPECT_EQ(second.cipherText, first.cipherText);
}

TEST_F(PipelineTest, DecryptEdgeCases) {
  struct Case {
    const char* name;
    std::u16string cipher;
    bool webFix;
    std::u16string messageShape;
  };
  // Decryption makes the text end in one CR LF, so even empty input gives a line break. Three
  // spaces are removed under Web Fix, leaving N = 0, but without it they are three characters to
  // decipher. Two lone LFs do not count as a final line break, so a pair is added after them.
  const Case cases[] = {
      {"empty", u"", true, u"\r\n"},
      {"line breaks only", u"\r\n\r\n\r\n", true, u"\r\n"},
      {"spaces only with Web Fix", u"   ", true, u"\r\n"},
      {"three spaces without Web Fix", u"   ", false, u"xxx\r\n"},
      {"two lone LF", u"\n\n", true, u"\n\n\r\n"},
      {"a tab", u"\t", true, u"\t\r\n"},
      {"final line break added", u"abc", true, u"xxx\r\n"},
      {"trailing line breaks cut to one", u"abc\r\n\r\n\r\n", true, u"xxx\r\n"},
  };
  for (const Case& c : cases) {
    const std::u16string message = decrypt(c.cipher, c.webFix);
    EXPECT_EQ(show(shape(message)), show(c.messageShape)) << c.name;
    EXPECT_EQ(show(message), show(stepwiseDecrypt(c.cipher, c.webFix))) << c.name;
  }
  const std::u16string spaces = decrypt(u"   ", false);
  // The first three characters leave out the CR LF that the pipeline added.
  EXPECT_EQ(spaces.substr(0, 3), decipherRun(u"   "));
}

TEST_F(PipelineTest, WebFixIgnoresSpacesFromTransit) {
  // Chosen to come back unchanged: it ends in exactly one CR LF, has no grave accent or "~", and
  // its 30 printable characters keep it clear of the eight-character rule.
  const std::u16string message = u"Meet me at noon.\r\nBring the map.\r\n";
  const std::u16string cipher = encrypt(message).cipherText;
  // In the second text a space stands before a CR LF. The spaces must go before the leading pairs
  // are dropped, or that pair would stay as an empty first line.
  const std::u16string damaged[] = {
      u" " + cipher,
      u" \r\n" + cipher,
      cipher.substr(0, 5) + u"   " + cipher.substr(5),
      cipher.substr(0, 16) + u"  " + cipher.substr(16),
      cipher + u"    ",
  };
  for (const std::u16string& d : damaged) {
    EXPECT_EQ(show(decrypt(d, true)), show(message)) << show(d);
    // Without Web Fix the added spaces are deciphered as characters, giving 31 to 34 of them in
    // place of 30.
    EXPECT_NE(show(decrypt(d, false)), show(message)) << show(d);
  }
}

TEST_F(PipelineTest, LineBreaksInTransitAreLayout) {
  // N is 10 in all the variants below, because CR and LF are not counted. Moving or removing them
  // leaves the key schedule as it was, so the letters still decipher.
  const std::u16string cipher = encrypt(u"abcdef\r\nghij\r\n").cipherText;
  // A CR LF inserted mid-line becomes a line break of the message.
  EXPECT_EQ(show(decrypt(cipher.substr(0, 3) + u"\r\n" + cipher.substr(3))),
            show(u"abc\r\ndef\r\nghij\r\n"));
  // All line breaks removed: one line, then CR LF.
  std::u16string oneLine = cipher;
  std::erase(oneLine, u'\r');
  std::erase(oneLine, u'\n');
  EXPECT_EQ(show(decrypt(oneLine)), show(u"abcdefghij\r\n"));
  // Each CR LF as a lone LF: lone LFs in their places, then CR LF.
  std::u16string lfOnly = cipher;
  std::erase(lfOnly, u'\r');
  EXPECT_EQ(show(decrypt(lfOnly)), show(u"abcdef\nghij\n\r\n"));
}

TEST_F(PipelineTest, EightCharacterRule) {
  struct Case {
    const char* name;
    std::u16string message;
    std::u16string comesBack;
  };
  // The rule looks at the printable characters of the whole text, not of one line. For "ab  " and
  // "cd  " the run is "ab  cd  ", whose trailing spaces start at place 6: the second line loses
  // its two, while the first keeps its own. Control characters beyond that place stay, as the tab
  // does.
  const Case cases[] = {
      {"abc and five spaces", u"abc     ", u"abc\r\n"},
      {"only the last space goes", u"a b c d ", u"a b c d\r\n"},
      {"seven keep their spaces", u"abc    ", u"abc    \r\n"},
      {"nine keep their spaces", u"abc      ", u"abc      \r\n"},
      {"spread over lines", u"abcdef\r\n  ", u"abcdef\r\n\r\n"},
      {"eight spaces", u"        ", u"\r\n"},
      {"spaces then a tab", u"abcdef  \t", u"abcdef\t\r\n"},
      {"tilde is no space", u"abcdefg~", u"abcdefg~\r\n"},
      {"two lines of four", u"ab  \r\ncd  \r\n", u"ab  \r\ncd\r\n"},
  };
  for (const Case& c : cases) {
    const std::u16string cipher = encrypt(c.message).cipherText;
    EXPECT_EQ(show(decrypt(cipher)), show(c.comesBack)) << c.name;
    // Cipher text has no spaces, so turning Web Fix off must not change the result.
    EXPECT_EQ(show(decrypt(cipher, false)), show(c.comesBack)) << c.name;
  }
}

TEST_F(PipelineTest, InitialCypherBoxTextDeciphersWithoutError) {
  const std::u16string initial =
      u"Copy out going cypher text from here ande\r\n               \r\n"
      u" Paste cypher text to be decoded to here\r\n";
  // Guards the literal itself: lines of 41, 15 and 40 characters and three CR LF pairs make 102,
  // so a space lost in editing the source shows here.
  ASSERT_EQ(initial.size(), 102u);
  const std::u16string message = decrypt(initial);
  EXPECT_EQ(show(shape(message)), show(shape(u"Copyoutgoingcyphertextfromhereande\r\n\r\n"
                                             u"Pastecyphertexttobedecodedtohere\r\n")));
  // Its characters too, not only its layout: a wrong key stream or rotation shows here.
  EXPECT_EQ(show(message), show(stepwiseDecrypt(initial, true)));
  EXPECT_EQ(show(decrypt(initial, false)), show(stepwiseDecrypt(initial, false)));
}

TEST_F(PipelineTest, InPlaceFormsGiveTheSameTexts) {
  const std::u16string message = u"\r\nab`c ~\u00E9\r\n\r\n\r\n";
  std::u16string text = message;
  ASSERT_TRUE(encryptInPlace(state_, text, kGroupKey, kDayKey).ok());
  // The two forms take different paths to this text: EncryptMessage edits first, while
  // encryptInPlace gets the message with its grave accents still in it.
  EXPECT_EQ(text, encrypt(message).cipherText);
  const std::u16string cipher = u" " + text;
  // The assignment yields text itself, so the buffer is refilled with the spaced cipher text and
  // then deciphered in place.
  ASSERT_TRUE(decryptInPlace(state_, text = cipher, true, kGroupKey, kDayKey).ok());
  EXPECT_EQ(text, decrypt(cipher));
}

TEST_F(PipelineTest, RefusedKeysChangeNothing) {
  const std::u16string tooLong(5838, u'~');
  EXPECT_EQ(EncryptMessage(state_, u"abc", tooLong, kDayKey).error(),
            CipherError::kGroupKeyTooLong);
  EXPECT_EQ(DecryptMessage(state_, u"abc", true, kGroupKey, tooLong).error(),
            CipherError::kDayKeyTooLong);
  // Holds a leading CR LF, grave accents and a space, so an editing, trimming or Web Fix step run
  // before the key is refused would leave a trace. Both pipelines build the key schedule before
  // they touch the text.
  std::u16string text = u"\r\n`x` y";
  const std::u16string before = text;
  EXPECT_FALSE(encryptInPlace(state_, text, tooLong, kDayKey).ok());
  EXPECT_EQ(text, before);
  EXPECT_FALSE(decryptInPlace(state_, text, true, kGroupKey, tooLong).ok());
  EXPECT_EQ(text, before);
}

std::u16string randomMessage(std::mt19937& rng) {
  static const std::u16string pieces[] = {
      u"\r\n",   u"\r\n\r\n", u"\r",     u"\n",         u"\t",
      u" ",      u"  ",       u"`",      u"~",          u"\x7F",
      u"\u00A0", u"\u00E9",   u"\u20AC", u"\U0001F600", std::u16string(1, char16_t{0xD800}),
      u"\x01",   u"\x1F",     u"}",
  };
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> ascii(32, 126);
  std::uniform_int_distribution<int> length(0, 60);
  std::u16string m;
  // Every fourth message is short enough to hit the eight-character rule often.
  const int n = rng() % 4 == 0 ? 3 + static_cast<int>(rng() % 10) : length(rng);
  // Here n counts draws, not characters: six in ten add one ASCII character, the others a piece of
  // up to four units, such as two CR LF pairs.
  for (int i = 0; i < n; ++i) {
    if (kind(rng) < 6) {
      m.push_back(static_cast<char16_t>(ascii(rng)));
    } else {
      m += pieces[piece(rng)];
    }
  }
  return m;
}

TEST_F(PipelineTest, RoundTripDiffersExactlyAsDocumented) {
  std::mt19937 rng(2026);
  int eightCharacterRuns = 0;
  for (int n = 0; n < 5000; ++n) {
    const std::u16string message = randomMessage(rng);
    const EncryptedMessage e = encrypt(message);
    ASSERT_EQ(show(e.cipherText), show(stepwiseEncrypt(message))) << "message " << show(message);
    // The expectation starts from the edited message, as the leading line breaks and grave accents
    // are already changed there.
    const std::u16string expected = expectedRoundTrip(e.editedMessage);
    if (CountChars(e.editedMessage) == 8) ++eightCharacterRuns;
    for (bool webFix : {true, false}) {
      ASSERT_EQ(show(decrypt(e.cipherText, webFix)), show(expected))
          << "message " << show(message) << " web fix " << webFix;
    }
  }
  // Without this the rule could go untested unnoticed. The count may shift between standard
  // libraries, whose distributions can turn the same seed into different numbers.
  EXPECT_GT(eightCharacterRuns, 50) << "the generator should reach the eight-character rule";
}

TEST_F(PipelineTest, LongTextsAgreeWithTheStepwiseForms) {
  // Long texts take the pipelines' table-driven loops: key steps looked up past the key
  // stream's period, long runs of plain characters, every other kind of character between them.
  std::mt19937 rng(7);
  std::u16string mixed;
  while (CountChars(mixed) < 3 * kKeyStreamPeriod + 5) mixed += randomMessage(rng);
  std::u16string oneLine;
  for (std::size_t i = 0; oneLine.size() < 2 * kKeyStreamPeriod + 77; ++i) {
    // As 7 and 95 share no factor, the codes 32 to 126 all occur once in every 95 characters: 32,
    // 39, 46 and so on, with i = 14 giving 98 % 95 = 3, code 35.
    oneLine.push_back(static_cast<char16_t>(32 + i * 7 % 95));
  }
  std::u16string lines;
  // Lines of 30 to 70 characters from shifting starts, so that line breaks fall at changing key
  // steps.
  for (int n = 0; n < 400; ++n) lines += oneLine.substr(n % 50, 30 + n % 41) + u"\r\n";
  for (const std::u16string& message : {mixed, oneLine, lines, u"\r\n" + lines + u"\r\n\r\n"}) {
    std::u16string text = message;
    ASSERT_TRUE(encryptInPlace(state_, text, kGroupKey, kDayKey).ok());
    ASSERT_EQ(text, stepwiseEncrypt(message));
    EXPECT_EQ(encrypt(message).cipherText, text);
    std::u16string spaced = text;
    // The places are worked out before the first insertion. An insertion past the end throws, so
    // the cipher texts must have at least 9000 units.
    for (std::size_t at : {spaced.size() / 2, std::size_t{9000}, std::size_t{0}}) {
      spaced.insert(at, u"  ");
    }
    // The mixed text is no cipher text: it has spaces and characters above "~", which decryption
    // must also accept.
    for (const std::u16string& cipher : {text, mixed, spaced}) {
      for (bool webFix : {true, false}) {
        std::u16string deciphered = cipher;
        ASSERT_TRUE(decryptInPlace(state_, deciphered, webFix, kGroupKey, kDayKey).ok());
        ASSERT_EQ(deciphered, stepwiseDecrypt(cipher, webFix)) << "web fix " << webFix;
      }
    }
  }
}

TEST_F(PipelineTest, DecryptAgreesWithTheStepwiseFormOnArbitraryText) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> code(0, 0xFFFF);
  std::uniform_int_distribution<int> small(0, 140);
  for (int n = 0; n < 2000; ++n) {
    std::u16string text(static_cast<std::size_t>(rng() % 40), u' ');
    // About four in five characters have codes 0 to 140, dense in control characters and printable
    // ASCII; the rest come from the whole 16-bit range, surrogates included.
    for (char16_t& c : text) c = static_cast<char16_t>(rng() % 5 ? small(rng) : code(rng));
    for (bool webFix : {true, false}) {
      ASSERT_EQ(show(decrypt(text, webFix)), show(stepwiseDecrypt(text, webFix)))
          << "text " << show(text) << " web fix " << webFix;
    }
  }
}

}  // namespace
}  // namespace brelix
