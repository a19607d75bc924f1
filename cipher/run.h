// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The message cipher core: the per-run key schedule and the two run operations.
//
// A run is a printable-only text (as CharsOnly returns it) of N characters. Character i of the
// run (1-based) is transformed with the key step k(i), where k(0) = D and
//   k(i) = (G + k(i-1) + ((G + i) mod 89)) mod 94,
// G and D being StrSumW of the group key and of the key of the day. Enciphering looks the
// character up in GAS at position p and takes the character at position p + k(i) of the day
// alphabet KAS rotated left by R = (N mod 94) + 1 places, doubled. Deciphering inverts this.
// Example: G = 1000, D = 50 give k(1)..k(5) = 38, 27, 17, 8, 0.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/alphabet.h"
#include "cipher/result.h"

namespace brelix {

// The per-run values, built once per run from N and the two key texts.
struct KeySchedule {
  int R = 1;                    // rotation, 1..94
  std::u16string doubledGroup;  // GAS followed by GAS
  std::u16string rotatedDay;    // KAS[R+1..94] followed by KAS[1..R]
  std::u16string doubledDay;    // rotatedDay followed by itself
  std::int64_t G = 0;           // group sum
  std::int64_t D = 0;           // day sum, k(0)
  // 1-based position of a code 0..127 in GAS, 0 where it does not occur.
  std::array<std::uint8_t, 128> groupPosition{};
  // 1-based position of a code 0..127 in rotatedDay, 0 where it does not occur.
  std::array<std::uint8_t, 128> dayPosition{};

  // The forward transform of a character of GAS with key step k (0..93).
  // REQUIRES: groupPosition[c] != 0
  char16_t encipher(char16_t c, int k) const {
    return doubledDay[static_cast<std::size_t>(groupPosition[c] + k - 1)];
  }
  // The backward transform with key step k (0..93). A character that is not a cipher character
  // takes position 0 and gives the character of GAS at position 94 - k.
  char16_t decipher(char16_t x, int k) const {
    int q = (x < 128 ? dayPosition[x] : 0) - k;
    if (q < 1) q += kNumA;
    return doubledGroup[static_cast<std::size_t>(q - 1)];
  }
};

// Fails when a key text has no weighted sum (too long), and then names that key, before it
// fails with kAlphabetNotDerived when state.GAS or state.KAS lacks its 94 characters.
Result<KeySchedule> buildKeySchedule(const CipherState& state, std::size_t N,
                                     std::u16string_view groupKey, std::u16string_view dayKey);

// The key stream k(1), k(2), ... of a schedule; next() advances before a character is handled.
class KeyStream {
 public:
  explicit KeyStream(const KeySchedule& schedule);
  int next() {
    std::int64_t k = gMod94_ + k_ + giMod89_;
    k_ = k % kNumA;
    if (++giMod89_ == 89) giMod89_ = 0;
    return static_cast<int>(k_);
  }

 private:
  std::int64_t gMod94_;
  std::int64_t k_;
  std::int64_t giMod89_;  // (G + i + 1) mod 89 for the next step
};

// The key stream repeats: k(i + kKeyStreamPeriod) == k(i) for every i >= 1. Its increments
// G + ((G + i) mod 89) repeat every 89 steps, so every 89 steps add the same amount, and 94 such
// rounds add a multiple of 94.
inline constexpr std::size_t kKeyStreamPeriod = 89 * kNumA;

// The first min(count, kKeyStreamPeriod) steps k(1), k(2), ... of the schedule's key stream, as
// KeyStream gives them; step i of a longer run is element (i - 1) mod kKeyStreamPeriod. Lets a
// long run look its steps up instead of walking the recurrence, whose every step waits for the
// one before.
std::vector<std::uint8_t> keySteps(const KeySchedule& schedule, std::size_t count);

// Enciphers a run of codes 32..125 into N cipher characters of codes 33..126.
// Fails with kCharacterOutsideAlphabet on any other character, and when a key is refused.
Result<std::u16string> EncipherRun(const CipherState& state, std::u16string_view run,
                                   std::u16string_view groupKey, std::u16string_view dayKey);

// Deciphers any printable-only run into N characters of GAS.
// Fails only when a key is refused.
Result<std::u16string> DecipherRun(const CipherState& state, std::u16string_view run,
                                   std::u16string_view groupKey, std::u16string_view dayKey);

}  // namespace brelix
