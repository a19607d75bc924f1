// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The pipelines as brelix-cli ran them before the streaming form: the UTF-8 bytes read into a
// 16-bit text, the in-memory pipeline over it, the result written back as UTF-8. The reference
// that the streaming form must equal byte for byte, for the tests and the fuzzers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/alphabet.h"
#include "cipher/line_breaks.h"
#include "cli/text_io.h"
#include "cli/utf8_encoding.h"
#include "message/pipeline.h"

namespace brelix {

struct BytePipelineOutcome {
  std::optional<std::uint64_t> invalidUtf8At;  // set: nothing is written
  std::string output;

  bool operator==(const BytePipelineOutcome&) const = default;
};

// REQUIRES: state holds both keyed alphabets and neither key is refused.
inline BytePipelineOutcome inMemoryBytes(const CipherState& state, std::string_view bytes,
                                         bool decrypt, LineBreaks lineBreaks, bool webFix,
                                         std::u16string_view groupKey, std::u16string_view dayKey) {
  BytePipelineOutcome outcome;
  Result<std::u16string, Utf8Error> decoded = decodeUtf8(bytes, lineBreaks);
  if (!decoded.ok()) {
    outcome.invalidUtf8At = decoded.error().offset;
    return outcome;
  }
  std::u16string& text = decoded.value();
  const Status status = decrypt ? decryptInPlace(state, text, webFix, groupKey, dayKey)
                                : encryptInPlace(state, text, groupKey, dayKey);
  if (status.ok()) outcome.output = encodeUtf8(text, lineBreaks);
  return outcome;
}

}  // namespace brelix
