// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The rules of UTF-8 that every reader of bytes shares: the engine's loops and the streaming
// form's cuts between chunks, brelix-cli's reading and its quoting of file names. UTF-8 as
// Unicode defines it: a sequence of one to four bytes, no overlong form, no encoded surrogate
// (U+D800..U+DFFF), nothing above U+10FFFF. The bytes 80..C1 and F5..FF start no sequence.
//
// Example: leadByte(0xE2) is {3, 0x80, 0xBF, 0x2}, a three-byte sequence whose second byte may
// be any continuation byte; leadByte(0xED).high is 0x9F, which leaves out the surrogates;
// leadByte(0xF5).length is 0; and sequenceAt("\xE2\x82\xAC", 0) is {3, U+20AC}. Before the end
// of "a\xE2\x82" the last lead stands 2 bytes back, and its sequence runs past the end.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brelix::utf8 {

// The bytes 80..BF, which continue a sequence.
constexpr bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// What the first byte of a sequence says about the sequence.
struct Lead {
  std::size_t length = 0;  // 1..4 bytes; 0 for a byte that starts no sequence
  // The range of the second byte, narrower than 80..BF after E0 and F0 (no overlong form), ED
  // (no surrogate) and F4 (nothing above U+10FFFF).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t bits = 0;  // the code point's bits that the first byte holds
};

constexpr Lead leadByte(unsigned char b) {
  Lead lead;
  if (b < 0x80) {
    lead.length = 1;
    lead.bits = b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    lead.length = 2;
    lead.bits = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    lead.length = 3;
    lead.bits = b & 0x0Fu;
    if (b == 0xE0) lead.low = 0xA0;
    if (b == 0xED) lead.high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    lead.length = 4;
    lead.bits = b & 0x07u;
    if (b == 0xF0) lead.low = 0x90;
    if (b == 0xF4) lead.high = 0x8F;
  }
  return lead;
}

// How many 16-bit values the character of a sequence of `length` bytes takes: a surrogate pair
// for the four-byte ones, which lie above U+FFFF.
constexpr std::size_t utf16Length(std::size_t length) {
  return length == 4 ? 2 : 1;
}

// Whether the byte leads a character above U+FFFF, which a 16-bit text holds as a surrogate pair.
// In valid UTF-8 these are exactly the four-byte leads; the loops, which count and write before
// they know the bytes valid, take every byte from F0 up so.
constexpr bool leadsSurrogatePair(unsigned char b) {
  return b >= 0xF0;
}

// The last byte other than a continuation byte among the three before an end: where the one
// sequence that the end may cut in two starts.
struct LastLead {
  std::size_t back = 0;  // how far before the end it stands, 1..3; 0 where there is none
  unsigned char byte = 0;

  // Whether its sequence needs more bytes than stand before the end.
  constexpr bool runsPast() const { return back != 0 && leadByte(byte).length > back; }
  // Whether it is a byte from C0 up that starts no sequence (C0, C1, F5..FF).
  constexpr bool startsNone() const {
    return back != 0 && byte >= 0x80 && leadByte(byte).length == 0;
  }
};

// The last lead before an end, of which `available` bytes may be read (back to a character
// boundary, or the start); byteBefore(k) gives the byte k places before the end.
template <typename ByteBefore>
constexpr LastLead lastLeadBefore(std::uint64_t available, ByteBefore byteBefore) {
  for (std::size_t back = 1; back <= 3 && back <= available; ++back) {
    const auto b = static_cast<unsigned char>(byteBefore(back));
    if (!isContinuation(b)) return {back, b};
  }
  return {};
}

// lastLeadBefore for the end of `bytes`.
constexpr LastLead lastLeadBefore(std::string_view bytes) {
  return lastLeadBefore(bytes.size(), [&](std::size_t back) { return bytes[bytes.size() - back]; });
}

struct Sequence {
  std::size_t length = 0;  // 0: the bytes there are not a whole valid sequence
  char32_t codePoint = 0;
};

// The sequence that starts at bytes[at]; length 0 where it is invalid or cut short by the end.
// REQUIRES: at < bytes.size().
constexpr Sequence sequenceAt(std::string_view bytes, std::size_t at) {
  const Lead lead = leadByte(static_cast<unsigned char>(bytes[at]));
  if (lead.length == 0 || bytes.size() - at < lead.length) return {};
  Sequence sequence{lead.length, lead.bits};
  for (std::size_t i = 1; i < lead.length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[at + i]);
    if (b < (i == 1 ? lead.low : 0x80) || b > (i == 1 ? lead.high : 0xBF)) return {};
    sequence.codePoint = (sequence.codePoint << 6) | (b & 0x3Fu);
  }
  return sequence;
}

}  // namespace brelix::utf8
