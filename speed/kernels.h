// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The loops that touch every character of a message, apart from the rest of the engine. Each
// form of them is a table of the same four functions (Kernels): kPlainKernels, the readable
// form and the only one on processors without AVX2, and on x86-64 kAvx2Kernels, which takes 32
// bytes or characters at a time and gives exactly the same results. kernels() is the form that
// the program runs, chosen once; the functions at the end call through it.
//
// The UTF-8 loops work on a piece of the input that starts at a character's first byte; `next`
// is the byte after the piece (0 at the end of the input), which decides whether a CR at its
// end stands before an LF.
//
// Example: kernels().scanUtf8("a\r", '\n') counts 1 printable value, 1 control byte and 1 CR
// before an LF; kernels().scanUtf8("a\xC3", 0).error is 1, a sequence cut short.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cipher/layout_cipher.h"

namespace brelix {

// What one piece of UTF-8 holds, for the counts of the whole input; each count is a sum over the
// piece's bytes, so pieces add up.
struct Utf8Counts {
  // Printable 16-bit values: one per character from U+0020 up (the space and DEL included), two
  // per character above U+FFFF, which the in-memory text holds as a surrogate pair.
  std::uint64_t printable = 0;
  std::uint64_t spaces = 0;      // U+0020
  std::uint64_t controls = 0;    // bytes below 0x20
  std::uint64_t crBeforeLf = 0;  // CR bytes followed directly by an LF

  bool operator==(const Utf8Counts&) const = default;
  Utf8Counts& operator+=(const Utf8Counts& other) {
    printable += other.printable;
    spaces += other.spaces;
    controls += other.controls;
    crBeforeLf += other.crBeforeLf;
    return *this;
  }
};

// A digest of a piece's bytes, for telling whether a piece read again is the piece read before.
// Any change of one byte alters it, and so do most changes of several: the piece is cut into
// groups of 32 bytes (the last one padded with zero bytes), each read as four little-endian
// 64-bit words; `sum` is the sum of all the words, `weighted` the sum over the groups of the
// running sum after each (an earlier group weighs more), both modulo 2^64, each lane weighted
// by 1, 3, 5 and 7 so that a change in one lane is not undone by the same in another.
struct Utf8Digest {
  std::uint64_t sum = 0;
  std::uint64_t weighted = 0;

  bool operator==(const Utf8Digest&) const = default;
};

// The digest of a piece whose first groups (a multiple of 32 bytes) gave these running sums,
// lane by lane, and whose bytes after them are `rest`. For the kernels, which take the groups a
// block at a time: finishDigest({}, {}, piece) is the piece's digest.
Utf8Digest finishDigest(const std::uint64_t (&sums)[4], const std::uint64_t (&weighted)[4],
                        std::string_view rest);

struct Utf8Scan {
  Utf8Counts counts;  // of the whole piece; meaningless when `error` is set
  Utf8Digest digest;  // of the whole piece; meaningless when `error` is set
  // Offset within the piece of the first byte of the first invalid sequence: a stray
  // continuation byte, a sequence cut short (also by the end of the piece), an overlong form,
  // an encoded surrogate or a value above U+10FFFF.
  std::optional<std::size_t> error;
};

// How the second pass writes the layout's characters.
struct TransformRules {
  bool dropSpaces = false;  // Web Fix: a space gives nothing and takes no step
  bool crLfAsLf = false;    // LineBreaks::kTranslated: the CR of a CR LF gives nothing
};

struct Kernels {
  // Checks the piece as UTF-8 and counts what it holds.
  Utf8Scan (*scanUtf8)(std::string_view piece, char next);

  // Writes the piece's bytes through the tables: a control byte as it is (but see TransformRules),
  // each printable 16-bit value of the text as one cipher byte, under the offset of its step:
  // `step` for the first (0 <= step < tables.period), advancing at each. A character above U+FFFF
  // takes two steps, the first at its lead byte, the second at its first continuation byte.
  // Returns the number of bytes written, at most piece.size().
  // REQUIRES: piece is valid UTF-8; `out` has room for piece.size() bytes; when the run is
  // shorter than the key stream's period (tables.period < kKeyStreamPeriod), step plus the piece's
  // printable values are at most tables.period: the piece lies within the run.
  std::size_t (*transformUtf8)(const LayoutCipher& tables, TransformRules rules,
                               std::string_view piece, char next, std::size_t step, char* out);

  // transformUtf8, and the piece's digest into *digest, in one pass over the piece: for a piece
  // that should be what an earlier scan saw, read again, whose digest tells whether it is. Where
  // the piece is not valid UTF-8, the bytes written are meaningless, but no more than
  // piece.size() of them.
  // REQUIRES: as transformUtf8, but for the piece's validity and the number of its printable
  // values.
  std::size_t (*digestAndTransformUtf8)(const LayoutCipher& tables, TransformRules rules,
                                        std::string_view piece, char next, std::size_t step,
                                        char* out, Utf8Digest* digest);

  // Transforms the printable characters of a 16-bit layout where they stand, the first under
  // `step` (0 <= step < tables.period, or 0 when there is no printable character).
  // REQUIRES: as transformUtf8, the layout lies within the run.
  void (*transformLayout)(const LayoutCipher& tables, char16_t* text, std::size_t size,
                          std::size_t step);
};

extern const Kernels kPlainKernels;

// BRELIX_HAVE_AVX2_KERNELS comes from the build, which compiles the AVX2 loops on x86-64 alone.
#if BRELIX_HAVE_AVX2_KERNELS
// REQUIRES of each function: the processor has AVX2. Each function runs kAvx512Kernels' where
// useAvx512() says so.
extern const Kernels kAvx2Kernels;
// The same loops in AVX-512 registers, with VBMI's byte permutes for the table lookups.
// REQUIRES of each function: the processor has AVX-512 VBMI, VBMI2, VL and BW.
extern const Kernels kAvx512Kernels;
#endif

// kAvx2Kernels where the processor has AVX2 and BRELIX_KERNELS is not "plain" (useAvx2()),
// kPlainKernels otherwise; chosen at the first call, the same ever after.
const Kernels& kernels();

inline Utf8Scan scanUtf8(std::string_view piece, char next) {
  return kernels().scanUtf8(piece, next);
}
inline std::size_t transformUtf8(const LayoutCipher& tables, TransformRules rules,
                                 std::string_view piece, char next, std::size_t step, char* out) {
  return kernels().transformUtf8(tables, rules, piece, next, step, out);
}
inline std::size_t digestAndTransformUtf8(const LayoutCipher& tables, TransformRules rules,
                                          std::string_view piece, char next, std::size_t step,
                                          char* out, Utf8Digest* digest) {
  return kernels().digestAndTransformUtf8(tables, rules, piece, next, step, out, digest);
}
inline void transformLayout(const LayoutCipher& tables, char16_t* text, std::size_t size,
                            std::size_t step) {
  kernels().transformLayout(tables, text, size, step);
}

}  // namespace brelix
