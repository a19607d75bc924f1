// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The AVX2 loops: 32 bytes or characters at a time, with exactly the results of the plain loops
// (kernels_plain.cpp), which take whatever is left over at the end of a piece. The build compiles
// this file on x86-64 alone; the page's build, which takes every file of cipher/, finds it empty.

#include "cipher/kernels.h"

#if BRELIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

#include <bit>

#include "cipher/line_breaks.h"
#include "cipher/text.h"
#include "cipher/utf8.h"

#define BRELIX_TARGET_AVX2 __attribute__((target("avx2")))

namespace brelix::avx2 {
namespace {

constexpr std::size_t kBlock = kLayoutBlock;
using utf8::isContinuation;

// A 96-entry byte table for lookups of 32 indices 0..95 at once, held as six 16-byte rows, each
// XORed with the row before. For index x the rows up to x / 16 see x's low nibble, and their
// XORs telescope to row x / 16; the later rows see a negative index, for which the shuffle
// gives 0.
struct ShuffleTable {
  __m256i rows[6];
};

BRELIX_TARGET_AVX2 ShuffleTable shuffleTable(const std::uint8_t* entries) {
  ShuffleTable table;
  for (int r = 0; r < 6; ++r) {
    alignas(16) std::uint8_t row[16];
    for (int i = 0; i < 16; ++i) {
      row[i] = static_cast<std::uint8_t>(entries[r * 16 + i] ^ (r ? entries[r * 16 + i - 16] : 0));
    }
    table.rows[r] =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row)));
  }
  return table;
}

BRELIX_TARGET_AVX2 inline __m256i lookUp(const ShuffleTable& table, __m256i x) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i result = _mm256_shuffle_epi8(table.rows[0], x);
  for (int r = 1; r < 6; ++r) {
    x = _mm256_sub_epi8(x, sixteen);
    result = _mm256_xor_si256(result, _mm256_shuffle_epi8(table.rows[r], x));
  }
  return result;
}

// For each byte of a block, how many of the marked bytes (0xFF) stand before it in its 16-byte
// half: a prefix sum within each 128-bit lane, which the offsets of each half are shuffled by.
BRELIX_TARGET_AVX2 inline __m256i markedBefore(__m256i marked) {
  __m256i before = _mm256_slli_si256(_mm256_and_si256(marked, _mm256_set1_epi8(1)), 1);
  before = _mm256_add_epi8(before, _mm256_slli_si256(before, 1));
  before = _mm256_add_epi8(before, _mm256_slli_si256(before, 2));
  before = _mm256_add_epi8(before, _mm256_slli_si256(before, 4));
  return _mm256_add_epi8(before, _mm256_slli_si256(before, 8));
}

// The offset of each marked byte's step, the first marked byte of the block taking step j.
BRELIX_TARGET_AVX2 inline __m256i stepOffsets(const LayoutCipher& form, std::size_t j,
                                              std::uint32_t marks, __m256i marked) {
  const std::uint8_t* offsets = form.offsets.data();
  const auto firstHalf = static_cast<std::size_t>(std::popcount(marks & 0xFFFFu));
  const __m256i halves = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + j))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + j + firstHalf)), 1);
  return _mm256_shuffle_epi8(halves, markedBefore(marked));
}

// position[index] + offset, reduced mod 94, looked up in `out`.
BRELIX_TARGET_AVX2 inline __m256i cipherBytes(const ShuffleTable& positions,
                                              const ShuffleTable& outs, __m256i index,
                                              __m256i offset) {
  const __m256i sum = _mm256_add_epi8(lookUp(positions, index), offset);
  const __m256i place = _mm256_min_epu8(sum, _mm256_sub_epi8(sum, _mm256_set1_epi8(kNumA)));
  return lookUp(outs, place);
}

inline std::size_t advance(const LayoutCipher& form, std::size_t j, std::uint32_t marks) {
  j += static_cast<std::size_t>(std::popcount(marks));
  return j >= form.period ? j - form.period : j;
}

// The byte before each byte of the block, `shift` places back, reaching into the block before.
template <int shift>
BRELIX_TARGET_AVX2 inline __m256i before(__m256i block, __m256i previous) {
  return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(previous, block, 0x21), 16 - shift);
}

// The byte after each byte of the block; `after` is the one after the block.
BRELIX_TARGET_AVX2 inline __m256i following(__m256i block, unsigned char after) {
  const __m256i next = _mm256_set1_epi8(static_cast<char>(after));
  return _mm256_alignr_epi8(_mm256_permute2x128_si256(block, next, 0x21), block, 1);
}

BRELIX_TARGET_AVX2 inline std::uint32_t maskOf(__m256i marked) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(marked));
}

// Bytes below 0x20, as 0xFF.
BRELIX_TARGET_AVX2 inline __m256i controlBytes(__m256i block) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(block, _mm256_set1_epi8(0x1F)), block);
}

// Bytes 80..BF, as 0xFF.
BRELIX_TARGET_AVX2 inline __m256i continuationBytes(__m256i block) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), block);
}

// Bytes F0..FF, as 0xFF.
BRELIX_TARGET_AVX2 inline __m256i fourByteLeads(__m256i block) {
  return _mm256_cmpeq_epi8(_mm256_max_epu8(block, _mm256_set1_epi8(static_cast<char>(0xF0))),
                           block);
}

// UTF-8 checked a block at a time by three table lookups on nibbles: one bit per kind of fault
// that a pair of bytes (the one before, this one) can show, set in all three tables only where
// the pair has that fault. Two continuation bytes in a row (bit 0x80) are a fault unless a
// three- or four-byte lead stands two or three places back.
constexpr std::uint8_t kTooShort = 1 << 0;      // a lead followed by ASCII or another lead
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII followed by a continuation byte
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90..BF, F5..FF 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

BRELIX_TARGET_AVX2 inline __m256i nibbleTable(const std::uint8_t (&t)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

struct Utf8Check {
  __m256i firstHigh, firstLow, secondHigh;
};

BRELIX_TARGET_AVX2 Utf8Check utf8Check() {
  static constexpr std::uint8_t kFirstHigh[16] = {
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTooLong,
      kTwoConts,
      kTwoConts,
      kTwoConts,
      kTwoConts,
      kTooShort | kOverlong2,
      kTooShort,
      kTooShort | kOverlong3 | kSurrogate,
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
  static constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                                 kCarry | kOverlong2,
                                                 kCarry,
                                                 kCarry,
                                                 kCarry | kTooLarge,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                                 kCarry | kTooLarge | kTooLarge1000,
                                                 kCarry | kTooLarge | kTooLarge1000};
  static constexpr std::uint8_t kSecondHigh[16] = {
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
      kTooShort,
      kTooShort,
      kTooShort,
      kTooShort};
  return {nibbleTable(kFirstHigh), nibbleTable(kFirstLow), nibbleTable(kSecondHigh)};
}

// Non-zero where the block holds a fault, given the block before it.
BRELIX_TARGET_AVX2 inline __m256i utf8Faults(const Utf8Check& check, __m256i block,
                                             __m256i previous) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i prev1 = before<1>(block, previous);
  const __m256i pairs = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(check.firstHigh,
                                           _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                       _mm256_shuffle_epi8(check.firstLow, _mm256_and_si256(prev1, nibble))),
      _mm256_shuffle_epi8(check.secondHigh, _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble)));
  // 0x80 where a three-byte lead stands two places back or a four-byte lead three places back.
  const __m256i third = _mm256_subs_epu8(before<2>(block, previous),
                                         _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(before<3>(block, previous),
                                          _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i expectedConts =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(expectedConts, pairs);
}

// Shuffles that keep the bytes of a group of 8 whose bit in m is set, packed to the front.
struct KeepShuffles {
  alignas(16) std::uint8_t keep[256][16];
};

constexpr KeepShuffles makeKeepShuffles() {
  KeepShuffles shuffles{};
  for (int m = 0; m < 256; ++m) {
    int kept = 0;
    for (int b = 0; b < 8; ++b) {
      if ((m >> b) & 1) shuffles.keep[m][kept++] = static_cast<std::uint8_t>(b);
    }
    for (; kept < 16; ++kept) shuffles.keep[m][kept] = 0x80;
  }
  return shuffles;
}

constexpr KeepShuffles kKeepShuffles = makeKeepShuffles();

// Stores the bytes of the block whose bit in `keep` is set, packed; returns how many. Writes
// up to 32 bytes at `out`, whatever it keeps.
BRELIX_TARGET_AVX2 inline std::size_t storeKept(__m256i block, std::uint32_t keep, char* out) {
  if (keep == ~std::uint32_t{0}) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), block);
    return kBlock;
  }
  const __m128i halves[2] = {_mm256_castsi256_si128(block), _mm256_extracti128_si256(block, 1)};
  std::size_t written = 0;
  for (int g = 0; g < 4; ++g) {
    const unsigned m = (keep >> (8 * g)) & 0xFFu;
    __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kKeepShuffles.keep[m]));
    if (g % 2 == 1) shuffle = _mm_add_epi8(shuffle, _mm_set1_epi8(8));  // the upper 8 of a half
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written),
                     _mm_shuffle_epi8(halves[g / 2], shuffle));
    written += static_cast<std::size_t>(std::popcount(m));
  }
  return written;
}

// Adds a block's bytes to the counts, `after` being the byte that follows the block. A byte from
// F0 up counts as the two 16-bit values of a four-byte sequence, any other from C0 up as one.
BRELIX_TARGET_AVX2 inline void countBlock(__m256i block, unsigned char after, Utf8Counts& counts) {
  const std::uint32_t controls = maskOf(controlBytes(block));
  const std::uint32_t crs =
      maskOf(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(kCr))));
  const std::uint32_t lfs =
      maskOf(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(kLf))));
  const std::uint32_t crBeforeLf = crs & ((lfs >> 1) | (after == kLf ? 1u << 31 : 0u));
  counts.controls += static_cast<std::uint64_t>(std::popcount(controls));
  counts.crBeforeLf += static_cast<std::uint64_t>(std::popcount(crBeforeLf));
  counts.spaces += static_cast<std::uint64_t>(
      std::popcount(maskOf(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(' ')))));
  counts.printable += kBlock - static_cast<std::uint64_t>(std::popcount(controls)) -
                      static_cast<std::uint64_t>(std::popcount(maskOf(continuationBytes(block)))) +
                      static_cast<std::uint64_t>(std::popcount(maskOf(fourByteLeads(block))));
}

// The scan of the piece, given the faults and the counts of its first `i` bytes, taken a block
// at a time: the plain loop takes the rest.
Utf8Scan finishScan(std::string_view piece, char next, std::size_t i, Utf8Counts counts,
                    bool faulty);

BRELIX_TARGET_AVX2 Utf8Scan scanUtf8(std::string_view piece, char next) {
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  const Utf8Check check = utf8Check();
  __m256i faults = _mm256_setzero_si256();
  __m256i previous = _mm256_setzero_si256();
  Utf8Counts counts;
  std::size_t i = 0;
  for (; size - i >= kBlock; i += kBlock) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    faults = _mm256_or_si256(faults, utf8Faults(check, block, previous));
    previous = block;
    countBlock(block, size - i > kBlock ? in[i + kBlock] : static_cast<unsigned char>(next),
               counts);
  }
  return finishScan(piece, next, i, counts, !_mm256_testz_si256(faults, faults));
}

Utf8Scan finishScan(std::string_view piece, char next, std::size_t i, Utf8Counts counts,
                    bool faulty) {
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  // Any fault: the plain loop finds exactly where. It does not happen in a run that succeeds.
  if (faulty) return kPlainKernels.scanUtf8(piece, next);
  // A sequence that the blocks end inside, or a last byte that starts none (no byte after it
  // showed the fault), is checked, and counted, by the plain loop: the blocks counted a byte
  // from F0 up as the two 16-bit values of a four-byte sequence, any other from C0 up as one.
  std::size_t rest = i;
  for (std::size_t back = 1; back <= 3 && back <= i; ++back) {
    const unsigned char b = in[i - back];
    if (isContinuation(b)) continue;
    if (b >= 0xC0) {
      const std::size_t length = utf8::leadByte(b).length;
      if (length == 0 || back < length) {
        rest = i - back;
        counts.printable -= b >= 0xF0 ? 2 : 1;
      }
    }
    break;
  }
  Utf8Scan scan = kPlainKernels.scanUtf8(piece.substr(rest), next);
  if (scan.error) {
    *scan.error += rest;
    return scan;
  }
  scan.counts += counts;
  return scan;
}

// transformUtf8, and where kScanned, scanUtf8 into *scan, in one pass over the piece.
template <bool kScanned>
BRELIX_TARGET_AVX2 inline std::size_t transformPiece(const LayoutCipher& form, Utf8Writing writing,
                                                     std::string_view piece, char next,
                                                     std::size_t step, char* out, Utf8Scan* scan) {
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  const ShuffleTable positions = shuffleTable(form.position.data() + kSpace);
  const ShuffleTable outs = shuffleTable(form.out.data());
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i lastIndex = _mm256_set1_epi8(127 - kSpace);
  const __m256i none = _mm256_setzero_si256();
  __m256i previous = none;
  [[maybe_unused]] const Utf8Check check = utf8Check();
  [[maybe_unused]] __m256i faults = none;
  [[maybe_unused]] Utf8Counts counts;
  std::size_t written = 0;
  std::size_t j = step;
  std::size_t i = 0;
  for (; size - i >= kBlock; i += kBlock) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const unsigned char after =
        size - i > kBlock ? in[i + kBlock] : static_cast<unsigned char>(next);
    if constexpr (kScanned) {
      faults = _mm256_or_si256(faults, utf8Faults(check, block, previous));
      countBlock(block, after, counts);
    }
    const __m256i controls = controlBytes(block);
    // What gives nothing: continuation bytes but the first after a four-byte lead (it stands
    // for the low surrogate), and by the writing's rules a space or the CR of a CR LF.
    __m256i dropped =
        _mm256_andnot_si256(fourByteLeads(before<1>(block, previous)), continuationBytes(block));
    if (writing.dropSpaces) dropped = _mm256_or_si256(dropped, _mm256_cmpeq_epi8(block, space));
    if (writing.crLfAsLf) {
      dropped = _mm256_or_si256(dropped,
                                _mm256_and_si256(_mm256_cmpeq_epi8(block, cr),
                                                 _mm256_cmpeq_epi8(following(block, after), lf)));
    }
    previous = block;
    const __m256i stepping =
        _mm256_xor_si256(_mm256_or_si256(controls, dropped), _mm256_cmpeq_epi8(none, none));
    const std::uint32_t steps = maskOf(stepping);
    // Indices 0..95 into the positions: codes 32..126, and 95 for 127 and every non-ASCII byte.
    const __m256i index = _mm256_min_epu8(_mm256_subs_epu8(block, space), lastIndex);
    const __m256i cipher =
        cipherBytes(positions, outs, index, stepOffsets(form, j, steps, stepping));
    written +=
        storeKept(_mm256_blendv_epi8(cipher, block, controls), ~maskOf(dropped), out + written);
    j = advance(form, j, steps);
  }
  if constexpr (kScanned)
    *scan = finishScan(piece, next, i, counts, !_mm256_testz_si256(faults, faults));
  // The continuation bytes of a character that the blocks end inside.
  for (; i < size && isContinuation(in[i]); ++i) {
    if (in[i - 1] >= 0xF0) {
      out[written++] = static_cast<char>(form.out[form.position[127] + form.offsets[j]]);
      if (++j == form.period) j = 0;
    }
  }
  return written +
         kPlainKernels.transformUtf8(form, writing, piece.substr(i), next, j, out + written);
}

BRELIX_TARGET_AVX2 std::size_t transformUtf8(const LayoutCipher& form, Utf8Writing writing,
                                             std::string_view piece, char next, std::size_t step,
                                             char* out) {
  if (form.period == 0) return kPlainKernels.transformUtf8(form, writing, piece, next, step, out);
  return transformPiece<false>(form, writing, piece, next, step, out, nullptr);
}

BRELIX_TARGET_AVX2 std::size_t scanAndTransformUtf8(const LayoutCipher& form, Utf8Writing writing,
                                                    std::string_view piece, char next,
                                                    std::size_t step, char* out, Utf8Scan* scan) {
  if (form.period == 0) {
    return kPlainKernels.scanAndTransformUtf8(form, writing, piece, next, step, out, scan);
  }
  return transformPiece<true>(form, writing, piece, next, step, out, scan);
}

BRELIX_TARGET_AVX2 void transformLayout(const LayoutCipher& form, char16_t* text, std::size_t size,
                                        std::size_t step) {
  if (form.period == 0) return;  // no printable character
  const ShuffleTable positions = shuffleTable(form.position.data() + kSpace);
  const ShuffleTable outs = shuffleTable(form.out.data());
  const __m256i thirtyOne = _mm256_set1_epi16(kSpace - 1);
  const __m256i space = _mm256_set1_epi16(kSpace);
  const __m256i aboveTilde = _mm256_set1_epi16(127 - kSpace);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t j = step;
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    __m256i* at = reinterpret_cast<__m256i*>(text + i);
    const __m256i low = _mm256_loadu_si256(at);
    const __m256i high = _mm256_loadu_si256(at + 1);
    // Per character: 0xFFFF for a control character; the index into the positions, 0..94 for
    // codes 32..126 and 95 for 127 and above.
    const __m256i lowControl = _mm256_cmpeq_epi16(_mm256_subs_epu16(low, thirtyOne), zero);
    const __m256i highControl = _mm256_cmpeq_epi16(_mm256_subs_epu16(high, thirtyOne), zero);
    const __m256i lowIndex = _mm256_min_epu16(_mm256_subs_epu16(low, space), aboveTilde);
    const __m256i highIndex = _mm256_min_epu16(_mm256_subs_epu16(high, space), aboveTilde);
    // As bytes; packing works per 128-bit lane, and the permutation restores the order.
    const __m256i index = _mm256_permute4x64_epi64(_mm256_packus_epi16(lowIndex, highIndex), 0xD8);
    const __m256i control =
        _mm256_permute4x64_epi64(_mm256_packs_epi16(lowControl, highControl), 0xD8);
    const __m256i printable = _mm256_xor_si256(control, _mm256_cmpeq_epi8(zero, zero));
    const std::uint32_t steps = maskOf(printable);
    const __m256i result = _mm256_permute4x64_epi64(
        cipherBytes(positions, outs, index, stepOffsets(form, j, steps, printable)), 0xD8);
    _mm256_storeu_si256(at,
                        _mm256_blendv_epi8(_mm256_unpacklo_epi8(result, zero), low, lowControl));
    _mm256_storeu_si256(at + 1,
                        _mm256_blendv_epi8(_mm256_unpackhi_epi8(result, zero), high, highControl));
    j = advance(form, j, steps);
  }
  kPlainKernels.transformLayout(form, text + i, size - i, j);
}

}  // namespace
}  // namespace brelix::avx2

namespace brelix {

constinit const Kernels kAvx2Kernels{avx2::scanUtf8, avx2::transformUtf8,
                                     avx2::scanAndTransformUtf8, avx2::transformLayout};

}  // namespace brelix

#endif
