// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// UTF-8 input of brelix-cli: its keys, from files and the environment. (The message itself goes
// through the streaming form, speed/stream.h, which reads and writes the bytes itself.)
//
// The engine works on 16-bit texts whose line break is CR LF. Files, pipes and terminals hold
// UTF-8 whose line break is LF or CR LF. Reading turns bytes into a text: each Unicode scalar
// value becomes one 16-bit value, or a surrogate pair above U+FFFF.
//
// Reading refuses what is not UTF-8 (speed/utf8.h): a stray continuation byte, a sequence cut
// short, an overlong form, an encoded surrogate (U+D800..U+DFFF) or a value above U+10FFFF. A
// byte-order mark is an ordinary character (U+FEFF). A NUL byte is the control character 0.
//
// Example: with LineBreaks::kTranslated the bytes "a\nb\r\n" read as u"a\r\nb\r\n".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/line_breaks.h"
#include "cipher/result.h"

namespace brelix {

// Where an input stops being UTF-8: the offset, counted from the first byte of the first piece,
// of the first byte of the invalid sequence.
struct Utf8Error {
  std::uint64_t offset = 0;
};

using Utf8Status = BasicStatus<Utf8Error>;

// Decodes UTF-8 that arrives in pieces, appending the text to `out`. The result does not depend
// on where the input is cut: a multi-byte sequence or a CR LF may straddle two pieces.
class Utf8Reader {
 public:
  // `out` must outlive the reader; what it holds already is kept.
  Utf8Reader(LineBreaks lineBreaks, std::u16string& out) : lineBreaks_(lineBreaks), out_(out) {}

  // Decodes the next piece. Fails at the first invalid sequence, saying where it starts; `out`
  // then holds an unspecified prefix of the text, and every later call fails the same way.
  Utf8Status feed(std::string_view piece);

  // Ends the input. Fails when it ends inside a sequence (or an earlier call failed).
  Utf8Status finish();

 private:
  Utf8Error fail(std::uint64_t offset);
  // Takes a byte from 80 up, at `offset` of the input: the lead of a sequence where none is
  // pending, else its next byte. False where the bytes so far are no valid sequence.
  bool takeSequenceByte(unsigned char c, std::uint64_t offset);
  // Writes the finished sequence's character at out[used]; returns the new `used`.
  std::size_t appendCodePoint(char16_t* out, std::size_t used);

  LineBreaks lineBreaks_;
  std::u16string& out_;
  bool failed_ = false;
  bool afterCr_ = false;        // the last character decoded was a CR
  int pending_ = 0;             // continuation bytes still missing from the current sequence
  char32_t codePoint_ = 0;      // the current sequence's bits so far
  unsigned char nextLow_ = 0;   // range of the next continuation byte: narrower than 80..BF
  unsigned char nextHigh_ = 0;  // after E0, ED, F0 and F4
  std::uint64_t consumed_ = 0;  // bytes before the current piece
  std::uint64_t sequenceStart_ = 0;
  std::uint64_t errorOffset_ = 0;
};

// Decodes a whole input at once.
// Example: decodeUtf8("a\nb", LineBreaks::kTranslated).value() == u"a\r\nb", and
// decodeUtf8("ab\xff", LineBreaks::kExact).error().offset == 2.
Result<std::u16string, Utf8Error> decodeUtf8(std::string_view bytes, LineBreaks lineBreaks);

}  // namespace brelix
