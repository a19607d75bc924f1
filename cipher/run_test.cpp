// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cipher/text.h"

namespace brelix {
namespace {

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string group = u"Heron#2", day = u"Fri; 08/6";
    state_ = makeCipherState(group, day).value();
  }
  Result<KeySchedule> schedule(std::size_t n) const {
    return buildKeySchedule(state_, n, u"Heron#2", u"Fri; 08/6");
  }
  std::u16string encipher(std::u16string_view run) const {
    return EncipherRun(state_, run, u"Heron#2", u"Fri; 08/6").value();
  }
  std::u16string decipher(std::u16string_view run) const {
    return DecipherRun(state_, run, u"Heron#2", u"Fri; 08/6").value();
  }
  std::u16string randomRun(std::mt19937& rng, std::size_t n) const {
    std::uniform_int_distribution<int> code(32, 125);
    std::u16string run(n, u' ');
    for (char16_t& c : run) c = static_cast<char16_t>(code(rng));
    return run;
  }

  CipherState state_;
};

TEST_F(RunTest, RotationDependsOnTheRunLength) {
  struct Case {
    std::size_t n;
    int r;
  };
  for (const Case c : {Case{0, 1}, {1, 2}, {93, 94}, {94, 1}, {187, 94}, {188, 1}}) {
    const KeySchedule s = schedule(c.n).value();
    EXPECT_EQ(s.R, c.r) << "N = " << c.n;
    const std::size_t r = static_cast<std::size_t>(c.r);
    EXPECT_EQ(s.rotatedDay, state_.KAS.substr(r) + state_.KAS.substr(0, r)) << "N = " << c.n;
    EXPECT_EQ(s.doubledDay, s.rotatedDay + s.rotatedDay);
    EXPECT_EQ(s.doubledGroup, state_.GAS + state_.GAS);
  }
  EXPECT_EQ(schedule(93).value().rotatedDay, state_.KAS);
}

TEST(KeyStreamTest, FollowsTheRecurrenceFromTheDaySum) {
  KeySchedule s;
  s.G = 1000;
  s.D = 50;
  KeyStream stream(s);
  for (int expected : {38, 27, 17, 8, 0}) EXPECT_EQ(stream.next(), expected);

  // The largest sums must not wrap before the reduction by 94.
  s.G = 2147483647;
  s.D = 2147483647;
  KeyStream big(s);
  std::int64_t k = s.D;
  for (std::int64_t i = 1; i <= 200; ++i) {
    k = (s.G + k + ((s.G + i) % 89)) % 94;
    ASSERT_EQ(big.next(), k) << "i = " << i;
  }
}

TEST(KeyStreamTest, RepeatsAfterItsPeriod) {
  // The pipelines look long runs' steps up in keySteps instead of walking the recurrence.
  for (const auto& [G, D] : {std::pair<std::int64_t, std::int64_t>{0, 0},
                             {1000, 50},
                             {787, 4093},
                             {2147483647, 2147483647}}) {
    KeySchedule s;
    s.G = G;
    s.D = D;
    const std::vector<std::uint8_t> steps = keySteps(s, 3 * kKeyStreamPeriod);
    ASSERT_EQ(steps.size(), kKeyStreamPeriod);
    KeyStream stream(s);
    for (std::size_t i = 0; i < 3 * kKeyStreamPeriod; ++i) {
      ASSERT_EQ(stream.next(), steps[i % kKeyStreamPeriod]) << "G = " << G << ", step " << i + 1;
    }
    EXPECT_EQ(keySteps(s, 5), std::vector<std::uint8_t>(steps.begin(), steps.begin() + 5));
  }
}

TEST_F(RunTest, TransformsMatchTheirPositionFormulas) {
  const std::u16string run = u"Meet me at the bridge, 08:30 {sharp} | ok?";
  ASSERT_EQ(run.size(), 42u);
  // Worked out by hand from the keys: G = StrSumW("Heron#2") = 72 + 2*101 + 3*114 + 4*111 +
  // 5*110 + 6*35 + 7*50; D = StrSumW("Fri; 08/6"), the space at 5 adding nothing; R = 42 % 94 + 1;
  // then k(1) = (2170 + 2391 + (2171 % 89)) % 94 = 84, and so on by the recurrence.
  constexpr std::int64_t kG = 2170, kD = 2391;
  constexpr std::size_t kR = 43;
  constexpr int kSteps[42] = {84, 34, 79, 31, 78, 32, 81, 37, 88, 46, 5,  59, 20, 76,
                              39, 3,  62, 28, 89, 57, 26, 90, 61, 33, 6,  74, 49, 25,
                              2,  74, 53, 33, 14, 90, 73, 57, 42, 28, 15, 3,  86, 76};
  const KeySchedule s = schedule(run.size()).value();
  EXPECT_EQ(s.G, kG);
  EXPECT_EQ(s.D, kD);
  EXPECT_EQ(s.R, static_cast<int>(kR));
  KeyStream stream(s);
  for (int k : kSteps) EXPECT_EQ(stream.next(), k);

  // The character of KAS at position ((R + p + k - 1) mod 94) + 1, p being the character's
  // position in GAS.
  const std::u16string cipher = encipher(run);
  ASSERT_EQ(cipher.size(), run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    const auto k = static_cast<std::size_t>(kSteps[i]);
    const std::size_t p = state_.GAS.find(run[i]) + 1;
    EXPECT_EQ(cipher[i], state_.KAS[(kR + p + k - 1) % 94]) << "index " << i;
  }
  EXPECT_EQ(decipher(cipher), run);

  // The worked positions: position 90 of GAS under k = 10 takes position 6 of the rotated KAS,
  // and back.
  EXPECT_EQ(s.encipher(state_.GAS[89], 10), s.rotatedDay[5]);
  EXPECT_EQ(s.decipher(s.rotatedDay[5], 10), state_.GAS[89]);
}

TEST_F(RunTest, DecipherInvertsEncipherForEveryLength) {
  std::mt19937 rng(11);
  for (std::size_t n : {0, 1, 7, 8, 93, 94, 95, 187, 188, 1000}) {
    const std::u16string run = randomRun(rng, n);
    const std::u16string cipher = encipher(run);
    EXPECT_EQ(cipher.size(), n);
    for (char16_t c : cipher) ASSERT_TRUE(c >= 33 && c <= 126) << "N = " << n;
    EXPECT_EQ(decipher(cipher), run) << "N = " << n;
  }
}

TEST_F(RunTest, EqualLengthRunsShareTheKeyStream) {
  const std::u16string a = encipher(u"abcdefgh");
  const std::u16string b = encipher(u"abcXefgY");
  EXPECT_EQ(a.substr(0, 3), b.substr(0, 3));
  EXPECT_EQ(a.substr(4, 3), b.substr(4, 3));
  EXPECT_NE(a[3], b[3]);
  EXPECT_EQ(encipher(u"        ").find(u' '), std::u16string::npos) << "spaces never stay spaces";
}

TEST_F(RunTest, DamagedCipherText) {
  std::mt19937 rng(5);
  const std::u16string run = randomRun(rng, 40);
  std::u16string cipher = encipher(run);

  // One cipher character replaced by another changes only that character.
  std::u16string changed = cipher;
  changed[17] = changed[17] == u'!' ? u'"' : u'!';
  const std::u16string fromChanged = decipher(changed);
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (i == 17) {
      EXPECT_NE(fromChanged[i], run[i]);
    } else {
      EXPECT_EQ(fromChanged[i], run[i]) << "index " << i;
    }
  }

  // A lost last character changes the rotation, and with it every other character.
  const std::u16string shortened = decipher(cipher.substr(0, 39));
  for (std::size_t i = 0; i < 39; ++i) EXPECT_NE(shortened[i], run[i]) << "index " << i;

  // Non-cipher characters take position 0: GAS at 94 - k, and the stream goes on.
  const std::u16string foreign = u" \u00E9\u007F";
  const KeySchedule s = schedule(foreign.size()).value();
  KeyStream stream(s);
  const std::u16string result = decipher(foreign);
  for (std::size_t i = 0; i < foreign.size(); ++i) {
    const int k = stream.next();
    const std::size_t position = k == 0 ? 94 : static_cast<std::size_t>(94 - k);
    EXPECT_EQ(result[i], state_.GAS[position - 1]) << "index " << i;
  }
}

TEST_F(RunTest, EncipherRefusesCharactersOutsideTheGroupAlphabet) {
  for (std::u16string run : {u"ab~", u"a\tb", u"\u00E9", u"\x7F"}) {
    Result<std::u16string> result = EncipherRun(state_, run, u"Heron#2", u"Fri; 08/6");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), CipherError::kCharacterOutsideAlphabet);
  }
}

TEST_F(RunTest, RefusedKeysAndMissingAlphabets) {
  const std::u16string tooLong(5838, u'~');
  EXPECT_EQ(EncipherRun(state_, u"a", tooLong, u"x").error(), CipherError::kGroupKeyTooLong);
  EXPECT_EQ(DecipherRun(state_, u"a", u"x", tooLong).error(), CipherError::kDayKeyTooLong);
  EXPECT_EQ(DecipherRun(initCipherState(), u"a", u"x", u"y").error(),
            CipherError::kAlphabetNotDerived);
  // A key refused at its derivation leaves its alphabet missing; the refusal names the key.
  EXPECT_EQ(EncipherRun(initCipherState(), u"a", tooLong, u"y").error(),
            CipherError::kGroupKeyTooLong);
  EXPECT_EQ(DecipherRun(initCipherState(), u"a", u"x", tooLong).error(),
            CipherError::kDayKeyTooLong);
}

}  // namespace
}  // namespace brelix
