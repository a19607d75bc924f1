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
  const KeySchedule s = schedule(run.size()).value();
  const std::u16string cipher = encipher(run);
  ASSERT_EQ(cipher.size(), run.size());
  KeyStream stream(s);
  for (std::size_t i = 0; i < run.size(); ++i) {
    const int k = stream.next();
    const std::size_t p = state_.GAS.find(run[i]) + 1;
    const std::size_t kasPosition = (static_cast<std::size_t>(s.R) + p + k - 1) % 94 + 1;
    EXPECT_EQ(cipher[i], state_.KAS[kasPosition - 1]) << "index " << i;
  }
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
}

}  // namespace
}  // namespace brelix
