// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The engine on texts and keys far from the everyday: a single 16 MB line, cipher text with a
// space or a line break after every character, keys at every length that changes how they are
// read and on both sides of the refusal limit, and every 16-bit value as a message character and
// as a key character.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>

#include "cipher/alphabet.h"
#include "cipher/run.h"
#include "cipher/text.h"
#include "message/pipeline.h"
#include "stress/stress_support.h"
#include "testing/pipeline_reference.h"

namespace brelix {
namespace {

using stress::ordinaryText;

constexpr std::u16string_view kGroupKey = u"Heron#2";
constexpr std::u16string_view kDayKey = u"Fri; 08/6";

std::u16string sorted(std::u16string s) {
  std::sort(s.begin(), s.end());
  return s;
}

std::u16string codesFrom(char16_t first, char16_t last) {
  std::u16string s;
  for (char16_t c = first; c <= last; ++c) s.push_back(c);
  return s;
}

class EngineStressTest : public ::testing::Test {
 protected:
  static CipherState stateFor(std::u16string group, std::u16string day) {
    return makeCipherState(group, day).value();
  }

  // Encrypts `message`, checks the cipher text's format and the one-pass forms against the
  // stepwise ones, and checks that both Web Fix values give the documented round trip.
  static void expectRoundTrip(const CipherState& state, const std::u16string& message,
                              std::u16string_view group, std::u16string_view day) {
    const EncryptedMessage e = EncryptMessage(state, message, group, day).value();
    EXPECT_EQ(firstFormatBreak(e.cipherText, encryptionLayout(message)), std::nullopt);
    EXPECT_TRUE(stress::sameText(e.cipherText, stepwiseEncrypt(state, message, group, day)));
    const std::u16string expected = expectedRoundTrip(e.editedMessage);
    for (bool webFix : {true, false}) {
      EXPECT_TRUE(stress::sameText(DecryptMessage(state, e.cipherText, webFix, group, day).value(),
                                   expected));
    }
  }

  const CipherState state_ = stateFor(std::u16string(kGroupKey), std::u16string(kDayKey));
};

TEST_F(EngineStressTest, SingleLineOf16MB) {
  // Runs this long pass the key stream's period thousands of times and every rotation.
  const std::u16string message = ordinaryText(std::size_t{16} << 20, u"", 16);
  expectRoundTrip(state_, message, kGroupKey, kDayKey);
}

TEST_F(EngineStressTest, SpaceOrLineBreakAfterEveryCipherCharacter) {
  const std::u16string message = ordinaryText(std::size_t{2} << 20, u"", 2);
  const EncryptedMessage e = EncryptMessage(state_, message, kGroupKey, kDayKey).value();
  const std::u16string& cipher = e.cipherText;
  const std::u16string incoming = DecryptMessage(state_, cipher, true, kGroupKey, kDayKey).value();
  ASSERT_EQ(incoming, expectedRoundTrip(e.editedMessage));

  std::u16string spaced, brokenCrLf, brokenLf, expectedCrLf, expectedLf;
  for (std::size_t i = 0; i < cipher.size(); ++i) {
    spaced += cipher[i];
    spaced += u' ';
    brokenCrLf += cipher[i];
    brokenCrLf += u"\r\n";
    brokenLf += cipher[i];
    brokenLf += u'\n';
    expectedCrLf += incoming[i];
    expectedCrLf += u"\r\n";
    expectedLf += incoming[i];
    expectedLf += u'\n';
  }
  expectedLf += u"\r\n";

  // Web Fix takes every space out again; without it the spaces count and scramble the text.
  EXPECT_TRUE(
      stress::sameText(DecryptMessage(state_, spaced, true, kGroupKey, kDayKey).value(), incoming));
  const std::u16string jumble = DecryptMessage(state_, spaced, false, kGroupKey, kDayKey).value();
  EXPECT_TRUE(stress::sameText(jumble, stepwiseDecrypt(state_, spaced, false, kGroupKey, kDayKey)));
  EXPECT_EQ(jumble.size(), spaced.size() + 2);
  EXPECT_NE(jumble.substr(0, 1000), incoming.substr(0, 1000));

  // Line breaks are layout: the message comes back with one after every character.
  EXPECT_TRUE(stress::sameText(DecryptMessage(state_, brokenCrLf, true, kGroupKey, kDayKey).value(),
                               expectedCrLf));
  EXPECT_TRUE(stress::sameText(DecryptMessage(state_, brokenLf, true, kGroupKey, kDayKey).value(),
                               expectedLf));
}

struct KeyCase {
  const char* name;
  std::u16string key;
  bool refused;
};

std::vector<KeyCase> keyCases() {
  std::u16string cycle;  // 95 distinct-looking characters, read cyclically when shorter than 94
  for (int i = 0; i < 95; ++i) cycle.push_back(static_cast<char16_t>(33 + (i * 37) % 94));
  return {
      {"1 character", u"Q", false},
      {"93 characters", cycle.substr(0, 93), false},
      {"94 characters", cycle.substr(0, 94), false},
      {"95 characters", cycle.substr(0, 95), false},
      {"4,103 of code 255", std::u16string(4103, u'\u00FF'), false},
      {"4,104 of code 255", std::u16string(4104, u'\u00FF'), true},
      {"5,837 tildes", std::u16string(5837, u'~'), false},
      {"5,838 tildes", std::u16string(5838, u'~'), true},
  };
}

TEST_F(EngineStressTest, KeysOfEveryTellingLength) {
  const std::u16string message = ordinaryText(std::size_t{1} << 20, u"\r\n", 3);
  for (const KeyCase& c : keyCases()) {
    SCOPED_TRACE(c.name);
    for (KeyRole role : {KeyRole::kGroup, KeyRole::kDay}) {
      const bool group = role == KeyRole::kGroup;
      SCOPED_TRACE(group ? "as the group key" : "as the key of the day");
      const CipherError tooLong =
          group ? CipherError::kGroupKeyTooLong : CipherError::kDayKeyTooLong;
      const std::u16string_view groupKey = group ? std::u16string_view(c.key) : kGroupKey;
      const std::u16string_view dayKey = group ? kDayKey : std::u16string_view(c.key);
      const Result<DerivedKey> derived = deriveKeyedAlphabet(state_, role, c.key);
      if (c.refused) {
        ASSERT_FALSE(derived.ok());
        EXPECT_EQ(derived.error(), tooLong);
        // The window keeps the alphabet of the key before; the pipelines still refuse.
        EXPECT_EQ(EncryptMessage(state_, message, groupKey, dayKey).error(), tooLong);
        EXPECT_EQ(DecryptMessage(state_, message, true, groupKey, dayKey).error(), tooLong);
        continue;
      }
      ASSERT_TRUE(derived.ok());
      EXPECT_EQ(sorted(derived.value().keyedAlphabet),
                group ? codesFrom(32, 125) : codesFrom(33, 126));
      CipherState state = state_;
      applyDerivedKey(state, role, derived.value());
      expectRoundTrip(state, message, groupKey, dayKey);
    }
  }
}

TEST_F(EngineStressTest, KeyStreamOfTheLargestSumsFollowsTheRecurrence) {
  // 4,103 characters of code 255 give a sum just below 2^31; the recurrence must not wrap.
  const std::u16string largest(4103, u'\u00FF');
  const std::int64_t G = StrSumW(largest).value();
  ASSERT_GT(G, std::numeric_limits<std::int32_t>::max() - 4104 * 255);
  const CipherState state = stateFor(largest, largest);
  const KeySchedule schedule = buildKeySchedule(state, 1, largest, largest).value();
  KeyStream stream(schedule);
  std::int64_t k = G;  // D == G here
  for (std::int64_t i = 1; i <= 3 * 8366; ++i) {
    k = (G + k + (G + i) % 89) % 94;
    ASSERT_EQ(stream.next(), k) << "step " << i;
  }
}

TEST_F(EngineStressTest, EveryCodeAsAMessageCharacter) {
  std::u16string all(65536, u'\0');
  std::iota(all.begin(), all.end(), char16_t{0});
  std::u16string shuffled = all;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(65536));
  for (const std::u16string& message : {all, shuffled}) {
    expectRoundTrip(state_, message, kGroupKey, kDayKey);
    // As cipher text, too: any text deciphers.
    for (bool webFix : {true, false}) {
      EXPECT_TRUE(
          stress::sameText(DecryptMessage(state_, message, webFix, kGroupKey, kDayKey).value(),
                           stepwiseDecrypt(state_, message, webFix, kGroupKey, kDayKey)));
    }
  }
}

TEST_F(EngineStressTest, EveryCodeAsAKeyCharacter) {
  // A key character acts only through its Windows-1252 code: two characters of the same code
  // give the same keyed alphabets, and every key gives a permutation of its base alphabet.
  const std::u16string groupSet = codesFrom(32, 125), daySet = codesFrom(33, 126);
  std::map<std::uint8_t, std::pair<std::u16string, std::u16string>> byCode;
  for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
    std::u16string key = u"k y";
    key[1] = static_cast<char16_t>(v);
    const std::u16string gas =
        deriveKeyedAlphabet(initCipherState(), KeyRole::kGroup, key).value().keyedAlphabet;
    const std::u16string kas =
        deriveKeyedAlphabet(initCipherState(), KeyRole::kDay, key).value().keyedAlphabet;
    const auto [known, fresh] = byCode.try_emplace(ansiCode(static_cast<char16_t>(v)), gas, kas);
    if (fresh) {
      ASSERT_EQ(sorted(gas), groupSet) << "code " << v;
      ASSERT_EQ(sorted(kas), daySet) << "code " << v;
    } else {
      ASSERT_EQ(gas, known->second.first) << "code " << v;
      ASSERT_EQ(kas, known->second.second) << "code " << v;
    }
  }
  // Codes 0..127, 160..255 and the 27 of Windows-1252's 128..159: 251 codes in all.
  EXPECT_EQ(byCode.size(), 251u);

  // And alone, as both keys of a short message.
  const std::u16string message = u"Every key character is accepted.\r\n";
  for (std::uint32_t v = 0; v <= 0xFFFF; v += 1 + v % 7) {
    std::u16string group(1, static_cast<char16_t>(v)), day = group;
    const CipherState state = stateFor(group, day);
    const EncryptedMessage e = EncryptMessage(state, message, group, day).value();
    ASSERT_EQ(DecryptMessage(state, e.cipherText, true, group, day).value(), message)
        << "code " << v;
  }
}

}  // namespace
}  // namespace brelix
