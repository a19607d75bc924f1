// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The loops that take the UTF-8 reading and writing (cli/text_io.cpp) through plain ASCII, apart
// from the decoder and the encoder, which handle everything else a character at a time. Two
// forms behind one interface: `plain`, the readable form and the one that processors without
// AVX2 run, and `avx2`, 32 bytes at a time. widenAscii() and narrowAscii() outside them pick one
// when the program runs (useAvx2()). Either may stop earlier than the other; the decoder and
// the encoder go on from wherever it stopped, so the text comes out the same.

#include <cstddef>

namespace brelix::text_io {

// What one turn of a block-wise loop takes at most.
inline constexpr std::size_t kBlock = 32;
// Room in the output for one turn of a loop: a block whose every byte is an LF that gains a CR.
inline constexpr std::size_t kStepRoom = 2 * kBlock + 2;

// How far a run went: bytes read and 16-bit values written, or the reverse.
struct Span {
  std::size_t read = 0;
  std::size_t written = 0;
};

// Decodes the ASCII at the start of `in` into `out`, an LF as CR LF unless a CR precedes it
// (`desktop`; `lastWasCr` says whether the byte before `in` was a CR, and is kept up to date).
// Stops before a byte of a multi-byte sequence, when less than a block is left to read, or when
// `out` has less than kStepRoom left.
Span widenAscii(const unsigned char* in, std::size_t size, char16_t* out, std::size_t room,
                bool desktop, bool& lastWasCr);

// Encodes the ASCII at the start of `in` into `out`, a CR LF as LF (`desktop`). Stops before a
// value of 0x80 or more, when no more than a block is left to read (the value after a CR must be
// there to look at), or when `out` has less than kStepRoom left.
Span narrowAscii(const char16_t* in, std::size_t size, char* out, std::size_t room, bool desktop);

namespace plain {
Span widenAscii(const unsigned char* in, std::size_t size, char16_t* out, std::size_t room,
                bool desktop, bool& lastWasCr);
Span narrowAscii(const char16_t* in, std::size_t size, char* out, std::size_t room, bool desktop);
}  // namespace plain

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRELIX_HAVE_TEXT_IO_AVX2 1
namespace avx2 {
// As plain::; REQUIRES: the processor has AVX2.
Span widenAscii(const unsigned char* in, std::size_t size, char16_t* out, std::size_t room,
                bool desktop, bool& lastWasCr);
Span narrowAscii(const char16_t* in, std::size_t size, char* out, std::size_t room, bool desktop);
}  // namespace avx2
#endif

}  // namespace brelix::text_io
