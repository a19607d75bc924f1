// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Both run transforms of one message as tables, for the loops that encipher or decipher every
// printable character of a layout where it stands.
//
// Under key step k, printable code c becomes out[position[c] + offset(k)], with position[c] in
// 0..94 (every code from 127 up shares position[127]) and offset(k) in 0..93; `out` is doubled,
// so the sum needs no reduction.
// Enciphering: position = place in GAS of the edited, folded code, less one (a grave accent is
// an apostrophe, "~" and every code above it the grave accent); offset = k; out = the rotated
// KAS. Deciphering: position = place in the rotated KAS (0 where absent); offset = 93 - k;
// out = GAS with the grave accent as "~". Control characters stay and take no step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cipher/alphabet.h"
#include "cipher/run.h"

namespace brelix {

struct LayoutCipher {
  std::array<std::uint8_t, 128> position{};
  std::array<std::uint8_t, 2 * kNumA> out{};
  // One offset per step over one period of the key stream (or the N steps of a shorter run),
  // followed by kLayoutBlock more from its start, so that a block of characters may read past
  // the end. Step i of the run (0-based) uses offsets[i mod period].
  std::vector<std::uint8_t> offsets;
  std::size_t period = 0;
};

// The most characters that a vectorised loop takes at a time.
inline constexpr std::size_t kLayoutBlock = 64;

// REQUIRES: schedule built for N printable characters.
LayoutCipher encipherTables(const KeySchedule& schedule, std::size_t N);
LayoutCipher decipherTables(const KeySchedule& schedule, std::size_t N);

}  // namespace brelix
