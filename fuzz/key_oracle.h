// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// What the fuzz targets expect of key texts, worked out independently of the engine's own
// early-stopping sum: a key is refused exactly when its weighted sum, formed in 64 bits, passes
// 2,147,483,647, and a refused key is named by its role.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/alphabet.h"
#include "cipher/result.h"
#include "cipher/text.h"
#include "fuzz/fuzz_input.h"

namespace brelix::fuzz {

// Fuzzed keys stay far below the length at which this could wrap.
inline std::uint64_t wideWeightedSum(std::u16string_view key) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] > u' ') sum += std::uint64_t{ansiCode(key[i])} * (i + 1);
  }
  return sum;
}

inline bool tooLong(std::u16string_view key) {
  return wideWeightedSum(key) > std::uint64_t{std::numeric_limits<std::int32_t>::max()};
}

inline CipherError tooLongError(KeyRole role) {
  return role == KeyRole::kGroup ? CipherError::kGroupKeyTooLong : CipherError::kDayKeyTooLong;
}

// A keyed alphabet holds each character of its role's set once: codes 32..125 for the group
// alphabet, 33..126 for the day alphabet.
inline void checkKeyedAlphabet(std::u16string alphabet, KeyRole role) {
  BRELIX_FUZZ_CHECK(alphabet.size() == static_cast<std::size_t>(kNumA));
  std::sort(alphabet.begin(), alphabet.end());
  const char16_t first = role == KeyRole::kGroup ? u' ' : u'!';
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    BRELIX_FUZZ_CHECK(alphabet[i] == first + i);
  }
}

// Two key boxes and the cipher state behind them, as the window holds them after both boxes
// lost the focus: an empty box holds its fill-in text, and a refused key leaves the keyed
// alphabet that the shipped default keys gave.
struct KeyBoxes {
  std::u16string group;
  std::u16string day;
  CipherState state;
  std::optional<CipherError> refusal;  // what a pipeline must fail with; group key first
};

inline KeyBoxes deriveKeys(std::u16string_view group, std::u16string_view day) {
  std::u16string defaultGroup = u"Heron#2", defaultDay = u"Fri; 08/6";
  KeyBoxes boxes{std::u16string(group), std::u16string(day),
                 makeCipherState(defaultGroup, defaultDay).value(), std::nullopt};
  for (KeyRole role : {KeyRole::kGroup, KeyRole::kDay}) {
    std::u16string& text = role == KeyRole::kGroup ? boxes.group : boxes.day;
    if (text.empty()) text = role == KeyRole::kGroup ? kGroupKeyFillIn : kDayKeyFillIn;
    const Result<DerivedKey> derived =
        deriveKeyedAlphabet(boxes.state, role, role == KeyRole::kGroup ? group : day);
    if (tooLong(text)) {
      BRELIX_FUZZ_CHECK(!derived.ok() && derived.error() == tooLongError(role));
      if (!boxes.refusal) boxes.refusal = tooLongError(role);
      continue;
    }
    BRELIX_FUZZ_CHECK(derived.ok());
    BRELIX_FUZZ_CHECK(derived.value().boxText == text);
    checkKeyedAlphabet(derived.value().keyedAlphabet, role);
    applyDerivedKey(boxes.state, role, derived.value());
  }
  return boxes;
}

// The input of the pipeline targets: one flag byte (bit 0: Web Fix; bit 1: the text is
// repeated), the group key, the key of the day, then the text.
struct PipelineInput {
  bool webFix;
  KeyBoxes keys;
  std::u16string text;
};

inline PipelineInput takePipelineInput(FuzzInput& input) {
  const std::uint8_t flags = input.takeByte();
  const std::u16string groupKey = input.takeKey();
  const std::u16string dayKey = input.takeKey();
  return {(flags & 1) != 0, deriveKeys(groupKey, dayKey), input.takeMessage(flags & 2, 40000)};
}

}  // namespace brelix::fuzz
