// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The plain loops of the UTF-8 reading and writing, the readable form of cli/text_io_avx2.cpp,
// and the choice between the two.

#include "cli/text_io_kernels.h"
#include "cpu/cpu_features.h"

namespace brelix::text_io {
namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

}  // namespace

namespace plain {

Span widenAscii(const unsigned char* in, std::size_t size, char16_t* out, std::size_t room,
                bool desktop, bool& lastWasCr) {
  Span span;
  while (size - span.read >= kBlock && room - span.written >= kStepRoom) {
    for (std::size_t k = 0; k < kBlock; ++k) {
      const unsigned char c = in[span.read];
      if (c >= 0x80) return span;
      if (desktop && c == kLf && !lastWasCr) out[span.written++] = kCr;
      out[span.written++] = c;
      lastWasCr = c == kCr;
      ++span.read;
    }
  }
  return span;
}

Span narrowAscii(const char16_t* in, std::size_t size, char* out, std::size_t room, bool desktop) {
  Span span;
  while (size - span.read > kBlock && room - span.written >= kStepRoom) {
    for (std::size_t k = 0; k < kBlock; ++k) {
      const char16_t c = in[span.read];
      if (c >= 0x80) return span;
      ++span.read;
      // The LF after a CR is written next, alone; a lone CR stays.
      if (desktop && c == kCr && in[span.read] == kLf) continue;
      out[span.written++] = static_cast<char>(c);
    }
  }
  return span;
}

}  // namespace plain

#if BRELIX_HAVE_TEXT_IO_AVX2
#define BRELIX_PICK(call) (useAvx2() ? avx2::call : plain::call)
#else
#define BRELIX_PICK(call) (plain::call)
#endif

Span widenAscii(const unsigned char* in, std::size_t size, char16_t* out, std::size_t room,
                bool desktop, bool& lastWasCr) {
  return BRELIX_PICK(widenAscii(in, size, out, room, desktop, lastWasCr));
}

Span narrowAscii(const char16_t* in, std::size_t size, char* out, std::size_t room, bool desktop) {
  return BRELIX_PICK(narrowAscii(in, size, out, room, desktop));
}

#undef BRELIX_PICK

}  // namespace brelix::text_io
