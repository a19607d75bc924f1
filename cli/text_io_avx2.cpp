// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The AVX2 loops of the UTF-8 reading and writing: plain ASCII 32 bytes at a time.

#include "cli/text_io_kernels.h"

#if BRELIX_HAVE_TEXT_IO_AVX2

#include <immintrin.h>

#include <bit>
#include <cstdint>

namespace brelix::text_io::avx2 {
namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

// Byte shuffles for a group of 8 bytes and a mask m of 8 bits, one per byte. `spread` moves the
// bytes apart to leave a 0 before each byte whose bit is set, and `crAt` puts a CR there; with
// them a group of LFs becomes a group of CR LFs. `pack` keeps the bytes whose bit is clear,
// packed to the front; with it a group loses the CRs of its CR LFs. Shuffle index 0x80 gives 0.
struct GroupShuffles {
  alignas(16) std::uint8_t spread[256][16];
  alignas(16) std::uint8_t crAt[256][16];
  alignas(16) std::uint8_t pack[256][16];
};

constexpr GroupShuffles makeGroupShuffles() {
  GroupShuffles shuffles{};
  for (int m = 0; m < 256; ++m) {
    int spread = 0;
    int pack = 0;
    for (int b = 0; b < 8; ++b) {
      const bool set = (m >> b) & 1;
      if (set) {
        shuffles.spread[m][spread] = 0x80;
        shuffles.crAt[m][spread++] = kCr;
      } else {
        shuffles.pack[m][pack++] = static_cast<std::uint8_t>(b);
      }
      shuffles.spread[m][spread++] = static_cast<std::uint8_t>(b);
    }
    for (; spread < 16; ++spread) shuffles.spread[m][spread] = 0x80;
    for (; pack < 16; ++pack) shuffles.pack[m][pack] = 0x80;
  }
  return shuffles;
}

constexpr GroupShuffles kGroupShuffles = makeGroupShuffles();

__attribute__((target("avx2"))) inline __m128i loadShuffle(const std::uint8_t (&shuffle)[16]) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle));
}

}  // namespace

__attribute__((target("avx2"))) Span widenAscii(const unsigned char* in, std::size_t size,
                                                char16_t* out, std::size_t room, bool desktop,
                                                bool& lastWasCr) {
  bool afterCr = lastWasCr;
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i zero = _mm256_setzero_si256();
  Span span;
  while (size - span.read >= kBlock && room - span.written >= kStepRoom) {
    const unsigned char* from = in + span.read;
    char16_t* to = out + span.written;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    auto stops = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
    if (desktop && stops == 0) {
      // All ASCII: each LF without a CR before it gains one, 8 bytes at a time, no branch.
      const auto lfs =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)));
      const auto crs =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)));
      const std::uint32_t gainCr = lfs & ~((crs << 1) | (afterCr ? 1u : 0u));
      for (int g = 0; g < 4; ++g) {
        const unsigned m = (gainCr >> (8 * g)) & 0xFFu;
        const __m128i group = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 8 * g));
        const __m128i spread =
            _mm_or_si128(_mm_shuffle_epi8(group, loadShuffle(kGroupShuffles.spread[m])),
                         loadShuffle(kGroupShuffles.crAt[m]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + span.written),
                            _mm256_cvtepu8_epi16(spread));
        span.written += 8 + static_cast<std::size_t>(std::popcount(m));
      }
      span.read += kBlock;
      afterCr = from[kBlock - 1] == kCr;
      continue;
    }
    if (desktop)
      stops |= static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)));
    // Unpacking works per 128-bit lane; the permutation first puts each lane's bytes in place.
    const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_unpacklo_epi8(ordered, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16), _mm256_unpackhi_epi8(ordered, zero));
    const std::size_t plain =
        stops == 0 ? kBlock : static_cast<std::size_t>(std::countr_zero(stops));
    span.read += plain;
    span.written += plain;
    if (plain != 0) afterCr = from[plain - 1] == kCr;
    if (plain == kBlock) continue;
    if (from[plain] != kLf) break;
    if (!afterCr) out[span.written++] = kCr;
    out[span.written++] = kLf;
    ++span.read;
    afterCr = false;
  }
  lastWasCr = afterCr;
  return span;
}

__attribute__((target("avx2"))) Span narrowAscii(const char16_t* in, std::size_t size, char* out,
                                                 std::size_t room, bool desktop) {
  const __m256i nonAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i zero = _mm256_setzero_si256();
  Span span;
  while (size - span.read > kBlock && room - span.written >= kStepRoom) {
    const char16_t* from = in + span.read;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 16));
    // The test looks at the 16-bit values: packing saturates them as signed numbers, which
    // would turn 0x8000 and up into 0. Packing works per 128-bit lane; the permutations put the
    // bytes back in order.
    const __m256i ascii = _mm256_permute4x64_epi64(
        _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_and_si256(low, nonAscii), zero),
                           _mm256_cmpeq_epi16(_mm256_and_si256(high, nonAscii), zero)),
        0xD8);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    std::uint32_t stops = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(ascii));
    if (desktop && stops == 0) {
      // All ASCII: the CR of each CR LF goes, 8 bytes at a time, no branch.
      const auto crs =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)));
      const auto lfs =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)));
      const std::uint32_t drop = crs & ((lfs >> 1) | (from[kBlock] == kLf ? 1u << 31 : 0u));
      const __m128i halves[2] = {_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1)};
      for (int g = 0; g < 4; ++g) {
        const unsigned m = (drop >> (8 * g)) & 0xFFu;
        __m128i pack = loadShuffle(kGroupShuffles.pack[m]);
        if (g % 2 == 1) pack = _mm_add_epi8(pack, _mm_set1_epi8(8));  // the upper 8 of a half
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + span.written),
                         _mm_shuffle_epi8(halves[g / 2], pack));
        span.written += 8 - static_cast<std::size_t>(std::popcount(m));
      }
      span.read += kBlock;
      continue;
    }
    if (desktop)
      stops |= static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + span.written), bytes);
    const std::size_t plain =
        stops == 0 ? kBlock : static_cast<std::size_t>(std::countr_zero(stops));
    span.read += plain;
    span.written += plain;
    if (plain == kBlock) continue;
    if (from[plain] != kCr) break;
    // The LF after a CR is written next; a lone CR stays.
    if (from[plain + 1] != kLf) out[span.written++] = static_cast<char>(kCr);
    ++span.read;
  }
  return span;
}
}  // namespace brelix::text_io::avx2

#endif
