// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/layout_cipher.h"

#include <utility>

#include "cipher/message_rules.h"
#include "cipher/text.h"

namespace brelix {
namespace {

void setOffsets(LayoutCipher& tables, std::vector<std::uint8_t> steps) {
  tables.period = steps.size();
  tables.offsets = std::move(steps);
  for (std::size_t t = 0; tables.period != 0 && t < kLayoutBlock; ++t) {
    tables.offsets.push_back(tables.offsets[t % tables.period]);
  }
}

}  // namespace

LayoutCipher encipherTables(const KeySchedule& schedule, std::size_t N) {
  LayoutCipher tables;
  for (std::size_t c = kSpace; c < 128; ++c) {
    const char16_t folded = foldedForEnciphering(static_cast<char16_t>(c));
    tables.position[c] = static_cast<std::uint8_t>(schedule.groupPosition[folded] - 1);
  }
  for (std::size_t p = 0; p < tables.out.size(); ++p) {
    tables.out[p] = static_cast<std::uint8_t>(schedule.doubledDay[p]);
  }
  setOffsets(tables, keySteps(schedule, N));
  return tables;
}

LayoutCipher decipherTables(const KeySchedule& schedule, std::size_t N) {
  LayoutCipher tables;
  // Code 127 is no cipher character, like every code above it.
  for (std::size_t x = kSpace; x < 128; ++x) tables.position[x] = schedule.dayPosition[x];
  for (std::size_t p = 0; p < tables.out.size(); ++p) {
    tables.out[p] = static_cast<std::uint8_t>(restoredTilde(schedule.doubledGroup[p]));
  }
  std::vector<std::uint8_t> steps = keySteps(schedule, N);
  for (std::uint8_t& k : steps) k = static_cast<std::uint8_t>(kNumA - 1 - k);
  setOffsets(tables, std::move(steps));
  return tables;
}

}  // namespace brelix
