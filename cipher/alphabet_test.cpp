// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/alphabet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "cipher/text.h"

namespace brelix {
namespace {

std::u16string codesFrom(int first, int last) {
  std::u16string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char16_t>(c));
  return s;
}

std::u16string sorted(std::u16string s) {
  std::sort(s.begin(), s.end());
  return s;
}

std::u16string keyed(KeyRole role, std::u16string_view key) {
  Result<DerivedKey> derived = deriveKeyedAlphabet(initCipherState(), role, key);
  EXPECT_TRUE(derived.ok()) << "key refused";
  return derived.ok() ? derived.value().keyedAlphabet : std::u16string();
}

TEST(BaseAlphabetsTest, HoldTheirCharacterSetsOnce) {
  const CipherState state = initCipherState();
  EXPECT_EQ(state.NumA, 94);
  EXPECT_EQ(sorted(state.AI), codesFrom(32, 125));
  EXPECT_EQ(sorted(state.AO), codesFrom(33, 126));
  EXPECT_EQ(state.AI, RevStr(kGroupAlphabetSource));
  EXPECT_TRUE(state.GAS.empty());
  EXPECT_TRUE(state.KAS.empty());
}

TEST(HashTest, EveryKeyGivesAPermutationOfItsBaseAlphabet) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> length(1, 300);
  std::uniform_int_distribution<int> code(0, 0xFFFF);
  const std::u16string groupSet = codesFrom(32, 125);
  const std::u16string daySet = codesFrom(33, 126);
  for (int n = 0; n < 300; ++n) {
    std::u16string key(static_cast<std::size_t>(length(rng)), u'\0');
    // Mostly ordinary characters, now and then anything at all.
    for (char16_t& c : key) c = static_cast<char16_t>(n % 3 ? 32 + code(rng) % 95 : code(rng));
    if (!StrSumW(key)) continue;
    EXPECT_EQ(sorted(keyed(KeyRole::kGroup, key)), groupSet) << "key #" << n;
    EXPECT_EQ(sorted(keyed(KeyRole::kDay, key)), daySet) << "key #" << n;
  }
}

TEST(HashTest, FirstPickFollowsSeedAndFirstKeyCharacter) {
  const std::u16string base(kDayAlphabet);
  struct Case {
    const char* name;
    std::u16string key;
    std::size_t firstPosition;  // 1-based position of the first pick in the base alphabet
  };
  const Case cases[] = {
      // One character c above the space: seed c, first pick at ((2c) mod 94) + 1.
      {"one letter", u"a", (2 * 97) % 94 + 1},
      {"one tilde", u"~", (2 * 126) % 94 + 1},
      // Seed 0 for spaces and control characters only: a leading space picks position 33.
      {"spaces only", u"   ", 33},
      {"space then tab", u" \t", 33},
      {"tab only", u"\t", 10},
      {"Heron#2", u"Heron#2", static_cast<std::size_t>((*StrSumW(u"Heron#2") + 72) % 94 + 1)},
  };
  for (const Case& c : cases) {
    const std::optional<std::u16string> result = Hash(c.key, base, 94);
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(result->front(), base[c.firstPosition - 1]) << c.name;
  }
}

TEST(HashTest, KeysOf94CharactersOrMoreActOnlyThroughTheSeedAfterThe94th) {
  std::u16string key;
  for (int i = 0; i < 94; ++i) key.push_back(static_cast<char16_t>(33 + (i * 7) % 94));
  const std::u16string base(kDayAlphabet);
  const std::u16string reference = *Hash(key, base, 94);
  EXPECT_EQ(*Hash(key + u"   ", base, 94), reference) << "trailing spaces";
  EXPECT_EQ(*Hash(key + u"\r\n\t", base, 94), reference) << "trailing control characters";
  EXPECT_EQ(*Hash(key + u"^", base, 94), reference) << "code 94 at position 95 adds 94*95";
  const std::u16string changed = *Hash(key + u"!", base, 94);
  EXPECT_NE(changed.front(), reference.front()) << "33*95 is no multiple of 94";
}

TEST(HashTest, ShortKeysAreReadCyclically) {
  const std::u16string base(kDayAlphabet);
  // A trailing space leaves the seed alone but is read at pick L and after.
  EXPECT_EQ(StrSumW(u"Fri"), StrSumW(u"Fri "));
  const std::u16string plain = *Hash(u"Fri", base, 94);
  const std::u16string spaced = *Hash(u"Fri ", base, 94);
  EXPECT_EQ(plain.substr(0, 3), spaced.substr(0, 3));
  EXPECT_NE(plain, spaced);
}

TEST(HashTest, ShortResultIsTheLastPickedCharacters) {
  const std::u16string base(kDayAlphabet);
  const std::u16string full = *Hash(u"Fri; 08/6", base, 94);
  EXPECT_EQ(*Hash(u"Fri; 08/6", base, 10), full.substr(84));
  EXPECT_EQ(*Hash(u"Fri; 08/6", base, 500), full);
  EXPECT_FALSE(Hash(u"", base, 94).has_value());
}

TEST(DeriveKeyedAlphabetTest, EmptyBoxGetsItsFillInText) {
  struct Case {
    KeyRole role;
    std::u16string boxText;
    std::u16string expectedBox;
  };
  const Case cases[] = {
      {KeyRole::kGroup, u"", u" - - - "},
      {KeyRole::kDay, u"", u"Vvinu w Qui!"},
      {KeyRole::kGroup, u"  ", u"  "},
      {KeyRole::kDay, u"Heron#2", u"Heron#2"},
  };
  for (const Case& c : cases) {
    Result<DerivedKey> derived = deriveKeyedAlphabet(initCipherState(), c.role, c.boxText);
    ASSERT_TRUE(derived.ok());
    EXPECT_EQ(derived.value().boxText, c.expectedBox);
    EXPECT_EQ(derived.value().keyedAlphabet, keyed(c.role, c.expectedBox));
  }
}

TEST(DeriveKeyedAlphabetTest, DerivationIsDeterministicAndTouchesOneAlphabet) {
  CipherState state = initCipherState();
  applyDerivedKey(state, KeyRole::kGroup,
                  deriveKeyedAlphabet(initCipherState(), KeyRole::kGroup, u"Heron#2").value());
  applyDerivedKey(state, KeyRole::kDay,
                  deriveKeyedAlphabet(initCipherState(), KeyRole::kDay, u"Fri; 08/6").value());
  const std::u16string gas = state.GAS;
  applyDerivedKey(state, KeyRole::kDay,
                  deriveKeyedAlphabet(initCipherState(), KeyRole::kDay, u"other").value());
  EXPECT_EQ(state.GAS, gas);
  EXPECT_EQ(state.KAS, keyed(KeyRole::kDay, u"other"));
  EXPECT_EQ(keyed(KeyRole::kGroup, u"Heron#2"), gas);
}

TEST(DeriveKeyedAlphabetTest, RearrangesTheStatesBaseAlphabets) {
  // A state whose base alphabets are in another order derives other keyed alphabets: the
  // derivation takes its base from the state, not from a copy of its own.
  CipherState state = initCipherState();
  std::reverse(state.AI.begin(), state.AI.end());
  std::rotate(state.AO.begin(), state.AO.begin() + 1, state.AO.end());
  for (KeyRole role : kKeyRoles) {
    const std::u16string& base = role == KeyRole::kGroup ? state.AI : state.AO;
    Result<DerivedKey> derived = deriveKeyedAlphabet(state, role, u"Heron#2");
    ASSERT_TRUE(derived.ok());
    EXPECT_EQ(derived.value().keyedAlphabet, Hash(u"Heron#2", base, kNumA).value())
        << keyRole(role).label;
    EXPECT_NE(derived.value().keyedAlphabet, keyed(role, u"Heron#2")) << keyRole(role).label;
  }
}

TEST(DeriveKeyedAlphabetTest, RefusesTooLongKeysNamingTheKey) {
  const std::u16string tooLong(5838, u'~');
  Result<DerivedKey> group = deriveKeyedAlphabet(initCipherState(), KeyRole::kGroup, tooLong);
  Result<DerivedKey> day = deriveKeyedAlphabet(initCipherState(), KeyRole::kDay, tooLong);
  ASSERT_FALSE(group.ok());
  ASSERT_FALSE(day.ok());
  EXPECT_EQ(group.error(), CipherError::kGroupKeyTooLong);
  EXPECT_EQ(day.error(), CipherError::kDayKeyTooLong);
  EXPECT_EQ(errorMessage(group.error()), "The group key (GROK) is too long.");
  EXPECT_EQ(errorMessage(day.error()), "The key of the day (KOD) is too long.");
  EXPECT_TRUE(
      deriveKeyedAlphabet(initCipherState(), KeyRole::kGroup, std::u16string(5837, u'~')).ok());
}

TEST(MakeCipherStateTest, DerivesBothKeysAndWritesFillInsBack) {
  std::u16string group, day = u"Fri; 08/6";
  Result<CipherState> state = makeCipherState(group, day);
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(group, u" - - - ");
  EXPECT_EQ(day, u"Fri; 08/6");
  EXPECT_EQ(state.value().GAS, keyed(KeyRole::kGroup, u" - - - "));
  EXPECT_EQ(state.value().KAS, keyed(KeyRole::kDay, u"Fri; 08/6"));

  std::u16string longKey(5838, u'~');
  Result<CipherState> refused = makeCipherState(group, longKey);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), CipherError::kDayKeyTooLong);
}

}  // namespace
}  // namespace brelix
