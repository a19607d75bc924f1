// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// Key derivation on any key text, too-long ones included.
//
// Input: one flag byte (bit 0: the first key is the whole rest of the input, written out;
// otherwise both keys are drawn as in the other targets), one byte for the length asked of Hash,
// then the keys.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/alphabet.h"
#include "cipher/text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/key_oracle.h"

namespace brelix::fuzz {
namespace {

// Hash as its picks are defined, on a working alphabet that shrinks by one each pick: the
// characters after the pick, then those before it.
std::u16string pickByPick(std::u16string_view key, std::u16string_view base, std::size_t length) {
  std::u16string Ax(base);
  std::u16string picked;
  std::uint64_t p = wideWeightedSum(key);
  for (std::size_t i = 0; i < base.size(); ++i) {
    p = (p + ansiCode(key[i % key.size()])) % Ax.size() + 1;
    picked.push_back(Ax[p - 1]);
    Ax = Ax.substr(p) + Ax.substr(0, p - 1);
  }
  BRELIX_FUZZ_CHECK(Ax.empty());
  return length < picked.size() ? picked.substr(picked.size() - length) : picked;
}

void checkDerivation(KeyRole role, const std::u16string& key, std::size_t hashLength) {
  const std::u16string box(key.empty() ? (role == KeyRole::kGroup ? kGroupKeyFillIn : kDayKeyFillIn)
                                       : key);
  const CipherState base = initCipherState();
  const std::u16string_view alphabet = role == KeyRole::kGroup ? base.AI : base.AO;
  const Result<DerivedKey> derived = deriveKeyedAlphabet(initCipherState(), role, key);
  if (tooLong(box)) {
    BRELIX_FUZZ_CHECK(!derived.ok() && derived.error() == tooLongError(role));
    BRELIX_FUZZ_CHECK(!StrSumW(box).has_value());
    BRELIX_FUZZ_CHECK(!Hash(box, alphabet, kNumA).has_value());
    return;
  }
  BRELIX_FUZZ_CHECK(derived.ok());
  BRELIX_FUZZ_CHECK(derived.value().boxText == box);
  BRELIX_FUZZ_CHECK(StrSumW(box).value() == static_cast<std::int32_t>(wideWeightedSum(box)));
  checkKeyedAlphabet(derived.value().keyedAlphabet, role);
  BRELIX_FUZZ_CHECK(derived.value().keyedAlphabet == pickByPick(box, alphabet, kNumA));
  BRELIX_FUZZ_CHECK(Hash(box, alphabet, hashLength).value() ==
                    pickByPick(box, alphabet, hashLength));

  // A space at the end leaves the seed alone; from the 94th character on it is never read.
  if (box.size() >= static_cast<std::size_t>(kNumA)) {
    for (char16_t tail : {u' ', u'\t', u'\r'}) {
      const Result<DerivedKey> longer = deriveKeyedAlphabet(initCipherState(), role, box + tail);
      BRELIX_FUZZ_CHECK(longer.ok() &&
                        longer.value().keyedAlphabet == derived.value().keyedAlphabet);
    }
  }
}

void checkKeys(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const bool writtenOut = input.takeByte() & 1;
  const std::size_t hashLength = input.takeByte();
  const std::u16string first = writtenOut ? input.takeRest() : input.takeKey();
  const std::u16string second = input.takeKey();

  for (KeyRole role : {KeyRole::kGroup, KeyRole::kDay}) {
    checkDerivation(role, first, hashLength);
    checkDerivation(role, second, hashLength);
  }

  // makeCipherState derives the group key first and stops at the first refused key.
  std::u16string group = first, day = second;
  const Result<CipherState> state = makeCipherState(group, day);
  const KeyBoxes expected = deriveKeys(first, second);
  if (expected.refusal) {
    BRELIX_FUZZ_CHECK(!state.ok() && state.error() == *expected.refusal);
    return;
  }
  BRELIX_FUZZ_CHECK(state.ok());
  BRELIX_FUZZ_CHECK(group == expected.group && day == expected.day);
  BRELIX_FUZZ_CHECK(state.value().GAS == expected.state.GAS);
  BRELIX_FUZZ_CHECK(state.value().KAS == expected.state.KAS);
}

}  // namespace
}  // namespace brelix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brelix::fuzz::checkKeys(data, size);
  return 0;
}
