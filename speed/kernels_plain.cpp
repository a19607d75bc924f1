// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The plain loops: one byte or character at a time, the readable form of every kernel.

#include "speed/kernels.h"

#include <algorithm>
#include <cstring>

#include "cipher/line_breaks.h"
#include "cipher/text.h"
#include "speed/utf8.h"

namespace brelix::plain {
namespace {

// Scans, transforms and digests text one byte or character at a time, and offers these loops as
// kPlainKernels. A scan validates and counts a piece, then digests it; a transform adds a
// character's position to the offset of the current step and reads the output table there. Nothing
// is kept between calls, so the caller supplies the step and the byte after the piece each time.
constexpr unsigned char kSpaceByte = ' ';

Utf8Scan scanUtf8(std::string_view piece, char next) {
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  Utf8Scan scan;
  Utf8Counts& counts = scan.counts;
  std::size_t i = 0;
  while (i < size) {
    const unsigned char b = in[i];
    if (b < 0x80) {
      if (b < kSpaceByte) {
        ++counts.controls;
        const unsigned char after = i + 1 < size ? in[i + 1] : static_cast<unsigned char>(next);
        if (b == kCr && after == kLf) ++counts.crBeforeLf;
      } else {
        ++counts.printable;
        if (b == kSpaceByte) ++counts.spaces;
      }
      ++i;
      continue;
    }
    // A length of 0 marks an invalid sequence; returning on it also keeps the loop from standing
    // still at i.
    const std::size_t length = utf8::sequenceAt(piece, i).length;
    if (length == 0) {
      scan.error = i;
      return scan;
    }
    counts.printable += utf8::utf16Length(length);
    i += length;
  }
  scan.digest = finishDigest({}, {}, piece);
  return scan;
}

// Walks bytes, not whole characters, writing at most one byte for each byte read. C3 A9 writes one
// byte, at C3; F0 9F 98 80 writes two, at F0 and 9F, and takes two steps.
std::size_t transformUtf8(const LayoutCipher& tables, TransformRules rules, std::string_view piece,
                          char next, std::size_t step, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  std::size_t written = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = in[i];
    if (b < kSpaceByte) {
      const unsigned char after = i + 1 < size ? in[i + 1] : static_cast<unsigned char>(next);
      if (!(rules.crLfAsLf && b == kCr && after == kLf)) out[written++] = static_cast<char>(b);
      continue;
    }
    if (b == kSpaceByte && rules.dropSpaces) continue;
    // A continuation byte gives nothing, unless it is the first one after the lead byte of a
    // character above U+FFFF: it stands for the low surrogate.
    if (utf8::isContinuation(b) && !(i > 0 && utf8::leadsSurrogatePair(in[i - 1]))) continue;
    // DEL and every byte from 0x80 up share entry 127.
    const std::size_t code = b < 127 ? b : 127;
    out[written++] = static_cast<char>(tables.out[tables.position[code] + tables.offsets[step]]);
    // The wrap tests for equality, so it holds only if step starts below the period.
    if (++step == tables.period) step = 0;
  }
  return written;
}

std::size_t digestAndTransformUtf8(const LayoutCipher& tables, TransformRules rules,
                                   std::string_view piece, char next, std::size_t step, char* out,
                                   Utf8Digest* digest) {
  *digest = finishDigest({}, {}, piece);
  return plain::transformUtf8(tables, rules, piece, next, step, out);
}

void transformLayout(const LayoutCipher& tables, char16_t* text, std::size_t size,
                     std::size_t step) {
  if (tables.period == 0) return;  // no printable character
  std::size_t j = step;
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t c = text[i];
    if (!isPrintable(c)) continue;
    text[i] = tables.out[tables.position[c < 127 ? c : 127] + tables.offsets[j]];
    if (++j == tables.period) j = 0;
  }
}

}  // namespace
}  // namespace brelix::plain

namespace brelix {

// Example: of 33 bytes, all zero but a 1 at byte 0, the first lane's running sum is 1 after both
// groups, so sum is 1 and weighted 2. With the 1 at byte 32 instead, sum is still 1 but weighted
// is 1.
Utf8Digest finishDigest(const std::uint64_t (&sums)[4], const std::uint64_t (&weighted)[4],
                        std::string_view rest) {
  std::uint64_t s[4] = {sums[0], sums[1], sums[2], sums[3]};
  std::uint64_t w[4] = {weighted[0], weighted[1], weighted[2], weighted[3]};
  for (std::size_t g = 0; g < rest.size(); g += 32) {
    unsigned char group[32] = {};
    std::memcpy(group, rest.data() + g, std::min<std::size_t>(32, rest.size() - g));
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t word = 0;
      // Going from byte 7 down to 0 gives the little-endian value whatever the host's byte order.
      for (int b = 7; b >= 0; --b) word = word << 8 | group[lane * 8 + b];
      s[lane] += word;
      w[lane] += s[lane];
    }
  }
  Utf8Digest digest;
  for (int lane = 0; lane < 4; ++lane) {
    // An odd weight has an inverse modulo 2^64, so a change in one lane's sum cannot vanish in the
    // product.
    const std::uint64_t weight = 2 * static_cast<std::uint64_t>(lane) + 1;
    digest.sum += weight * s[lane];
    digest.weighted += weight * w[lane];
  }
  return digest;
}

constinit const Kernels kPlainKernels{plain::scanUtf8, plain::transformUtf8,
                                      plain::digestAndTransformUtf8, plain::transformLayout};

}  // namespace brelix
