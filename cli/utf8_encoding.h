// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The inverse of the UTF-8 reading (cli/text_io.h), for the tests, fuzzers, stress tests and
// benchmarks, which build inputs and expected outputs with it: a 16-bit text written as UTF-8
// with the line-break translation. No program links it: brelix-cli's output is written by the
// streaming form (speed/stream.h), straight from the input's bytes.
//
// Example: with LineBreaks::kTranslated the text u"a\r\nb\r" writes as "a\nb\r", and
// u"\U0001F600" as "\xF0\x9F\x98\x80".

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "cipher/line_breaks.h"

namespace brelix {

// The size of the blocks that encodeUtf8 hands to its sink (the last one may be shorter).
inline constexpr std::size_t kWriteBlockSize = std::size_t{1} << 18;

// Encodes `text` as UTF-8 and hands the bytes to `sink` in blocks of at most kWriteBlockSize
// bytes, in order. A lone surrogate, which has no UTF-8 form, is written as U+FFFD.
// Returns false as soon as the sink returns false; true when every block was accepted.
bool encodeUtf8(std::u16string_view text, LineBreaks lineBreaks,
                const std::function<bool(std::string_view)>& sink);

// The same, collecting the bytes.
std::string encodeUtf8(std::u16string_view text, LineBreaks lineBreaks);

}  // namespace brelix
