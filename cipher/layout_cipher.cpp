// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/layout_cipher.h"

#include <utility>

#include "cipher/message_rules.h"
#include "cipher/text.h"

namespace brelix {
namespace {

void setOffsets(LayoutCipher& form, std::vector<std::uint8_t> steps) {
  form.period = steps.size();
  form.offsets = std::move(steps);
  for (std::size_t t = 0; form.period != 0 && t < kLayoutBlock; ++t) {
    form.offsets.push_back(form.offsets[t % form.period]);
  }
}

}  // namespace

LayoutCipher encipherForm(const KeySchedule& schedule, std::size_t N) {
  LayoutCipher form;
  for (std::size_t c = kSpace; c < 128; ++c) {
    const char16_t folded = foldedForEnciphering(static_cast<char16_t>(c));
    form.position[c] = static_cast<std::uint8_t>(schedule.groupPosition[folded] - 1);
  }
  for (std::size_t p = 0; p < form.out.size(); ++p) {
    form.out[p] = static_cast<std::uint8_t>(schedule.doubledDay[p]);
  }
  setOffsets(form, keySteps(schedule, N));
  return form;
}

LayoutCipher decipherForm(const KeySchedule& schedule, std::size_t N) {
  LayoutCipher form;
  // Code 127 is no cipher character, like every code above it.
  for (std::size_t x = kSpace; x < 128; ++x) form.position[x] = schedule.dayPosition[x];
  for (std::size_t p = 0; p < form.out.size(); ++p) {
    form.out[p] = static_cast<std::uint8_t>(restoredTilde(schedule.doubledGroup[p]));
  }
  std::vector<std::uint8_t> steps = keySteps(schedule, N);
  for (std::uint8_t& k : steps) k = static_cast<std::uint8_t>(kNumA - 1 - k);
  setOffsets(form, std::move(steps));
  return form;
}

}  // namespace brelix
