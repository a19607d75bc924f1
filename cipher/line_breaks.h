// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// How line breaks are translated between UTF-8 bytes (files, pipes, terminals: LF or CR LF) and
// the cipher's texts, whose line break is CR LF.

namespace brelix {

// The two bytes of a line break, which are also its two 16-bit values.
inline constexpr unsigned char kCr = '\r';
inline constexpr unsigned char kLf = '\n';

enum class LineBreaks {
  // Translated, as a text box of the window treats them. Reading: LF and CR LF each become
  // CR LF, a lone CR stays. Writing: CR LF becomes LF, a lone CR or LF stays.
  kTranslated,
  // No translation either way: the bytes decode to 16-bit values and back, nothing else changes.
  kExact,
};

}  // namespace brelix
