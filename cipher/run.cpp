// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/run.h"

#include <algorithm>
#include <optional>

#include "cipher/text.h"

namespace brelix {

Result<KeySchedule> buildKeySchedule(const CipherState& state, std::size_t N,
                                     std::u16string_view groupKey, std::u16string_view dayKey) {
  // The keys first: a key refused at its derivation leaves its alphabet missing, and the
  // refusal that names the key tells the user which box to mend.
  const std::optional<std::int32_t> G = StrSumW(groupKey);
  if (!G) return CipherError::kGroupKeyTooLong;
  const std::optional<std::int32_t> D = StrSumW(dayKey);
  if (!D) return CipherError::kDayKeyTooLong;
  if (state.GAS.size() != kNumA || state.KAS.size() != kNumA) {
    return CipherError::kAlphabetNotDerived;
  }

  KeySchedule s;
  s.R = static_cast<int>(N % kNumA) + 1;
  s.doubledGroup = state.GAS + state.GAS;
  s.rotatedDay = state.KAS.substr(static_cast<std::size_t>(s.R)) +
                 state.KAS.substr(0, static_cast<std::size_t>(s.R));
  s.doubledDay = s.rotatedDay + s.rotatedDay;
  s.G = *G;
  s.D = *D;
  // Only the first occurrence counts; each alphabet holds its characters once.
  for (int i = kNumA; i >= 1; --i) {
    const char16_t g = state.GAS[static_cast<std::size_t>(i - 1)];
    const char16_t d = s.rotatedDay[static_cast<std::size_t>(i - 1)];
    if (g < 128) s.groupPosition[g] = static_cast<std::uint8_t>(i);
    if (d < 128) s.dayPosition[d] = static_cast<std::uint8_t>(i);
  }
  return s;
}

KeyStream::KeyStream(const KeySchedule& schedule)
    : gMod94_(schedule.G % kNumA), k_(schedule.D), giMod89_((schedule.G + 1) % 89) {}

std::vector<std::uint8_t> keySteps(const KeySchedule& schedule, std::size_t count) {
  KeyStream stream(schedule);
  std::vector<std::uint8_t> steps(std::min(count, kKeyStreamPeriod));
  for (std::uint8_t& k : steps) k = static_cast<std::uint8_t>(stream.next());
  return steps;
}

}  // namespace brelix
