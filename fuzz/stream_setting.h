// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// What the streaming form's fuzz targets share: the shipped keys, the direction and line breaks
// that the low three bits of an input's first byte choose (bit 0: decrypt, 1: exact, 2: Web
// Fix), and the run itself.

#include <cstdint>
#include <string>

#include "cipher/alphabet.h"
#include "cipher/line_breaks.h"
#include "speed/stream.h"

namespace brelix::fuzz {

struct FuzzKeys {
  std::u16string group = u"Heron#2";
  std::u16string day = u"Fri; 08/6";
  CipherState state = makeCipherState(group, day).value();
};

inline const FuzzKeys& fuzzKeys() {
  static const FuzzKeys keys;
  return keys;
}

struct StreamSetting {
  bool decrypt = false;
  LineBreaks lineBreaks = LineBreaks::kTranslated;
  bool webFix = false;
};

inline StreamSetting streamSettingOf(std::uint8_t flags) {
  return {(flags & 1) != 0, flags & 2 ? LineBreaks::kExact : LineBreaks::kTranslated,
          (flags & 4) != 0};
}

// Options that take the threads and chunks from the first byte on, however small the input.
inline StreamOptions fuzzStreamOptions(std::size_t chunkBytes, unsigned threads) {
  StreamOptions options;
  options.chunkBytes = chunkBytes;
  options.threads = threads;
  options.parallelFrom = 0;
  options.threadUnit = 0;
  return options;
}

// The streaming form in the setting's direction, under the shipped keys.
inline StreamStatus runStream(const StreamSetting& setting, const StreamInput& input,
                              StreamSink& sink, const StreamOptions& options) {
  const FuzzKeys& keys = fuzzKeys();
  return setting.decrypt ? decryptStream(keys.state, input, setting.lineBreaks, setting.webFix,
                                         keys.group, keys.day, sink, options)
                         : encryptStream(keys.state, input, setting.lineBreaks, keys.group,
                                         keys.day, sink, options);
}

}  // namespace brelix::fuzz
