#include "cli/text_io.h"

#include <bit>

#include "cpu/cpu_features.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRELIX_TEXT_IO_AVX2 1
#endif

namespace brelix {
namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Plain ASCII, nearly all of every text, goes through in blocks of kBlock characters; the
// character-by-character paths take the rest and whatever a block cannot decide.
constexpr std::size_t kBlock = 32;

// Room in the output for one turn of a loop: a block whose every byte is an LF that gains a CR.
constexpr std::size_t kStepRoom = 2 * kBlock + 2;

// How far a block-wise run went: bytes read and 16-bit values written, or the reverse.
struct Span {
  std::size_t read = 0;
  std::size_t written = 0;
};

#if BRELIX_TEXT_IO_AVX2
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

// Decodes the ASCII at the start of `in`, a block at a time, into `out`, an LF as CR LF unless a
// CR precedes it (`desktop`). Stops before a byte of a multi-byte sequence, when less than a
// block is left to read, or when `out` has less than kStepRoom left.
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

// Encodes the ASCII at the start of `in`, a block at a time, into `out`, a CR LF as LF
// (`desktop`). Stops before a value of 0x80 or more, when less than a block and one value are
// left to read, or when `out` has less than kStepRoom left.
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
#endif

}  // namespace

bool Utf8Reader::fail(std::uint64_t offset) {
  failed_ = true;
  errorOffset_ = offset;
  return false;
}

bool Utf8Reader::feed(std::string_view piece) {
  if (failed_) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  const bool desktop = lineBreaks_ == LineBreaks::kDesktop;

  // Decoding writes into `out_` directly, grown a chunk at a time (so that the zeros that
  // growing writes are still in the cache when they are overwritten) whenever less is left than
  // one turn of the loop needs.
  constexpr std::size_t kChunk = std::size_t{1} << 14;
  std::size_t used = out_.size();
  char16_t* out = out_.data();
  std::size_t limit = used;

  std::size_t i = 0;
  while (i < size) {
    if (limit - used < kStepRoom) {
      out_.resize(used + kChunk);
      out = out_.data();
      limit = out_.size();
    }
    const unsigned char c = in[i];
    if (pending_ == 0) {
#if BRELIX_TEXT_IO_AVX2
      if (useAvx2()) {
        const Span span = widenAscii(in + i, size - i, out + used, limit - used, desktop, afterCr_);
        i += span.read;
        used += span.written;
        if (span.read != 0) continue;
      }
#endif
      if (c < 0x80) {
        if (c == kLf && desktop && !afterCr_) out[used++] = kCr;
        out[used++] = c;
        afterCr_ = c == kCr;
        ++i;
        continue;
      }
      sequenceStart_ = consumed_ + i;
      nextLow_ = 0x80;
      nextHigh_ = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) {
        pending_ = 1;
        codePoint_ = c & 0x1F;
      } else if (c >= 0xE0 && c <= 0xEF) {
        pending_ = 2;
        codePoint_ = c & 0x0F;
        if (c == 0xE0) nextLow_ = 0xA0;   // shorter forms exist
        if (c == 0xED) nextHigh_ = 0x9F;  // U+D800..U+DFFF are not characters
      } else if (c >= 0xF0 && c <= 0xF4) {
        pending_ = 3;
        codePoint_ = c & 0x07;
        if (c == 0xF0) nextLow_ = 0x90;   // shorter forms exist
        if (c == 0xF4) nextHigh_ = 0x8F;  // above U+10FFFF
      } else {
        out_.resize(used);
        return fail(consumed_ + i);
      }
      ++i;
      continue;
    }
    if (c < nextLow_ || c > nextHigh_) {
      out_.resize(used);
      return fail(sequenceStart_);
    }
    codePoint_ = (codePoint_ << 6) | (c & 0x3F);
    nextLow_ = 0x80;
    nextHigh_ = 0xBF;
    ++i;
    if (--pending_ == 0) {
      if (codePoint_ < 0x10000) {
        out[used++] = static_cast<char16_t>(codePoint_);
      } else {
        const char32_t offset = codePoint_ - 0x10000;
        out[used++] = static_cast<char16_t>(0xD800 + (offset >> 10));
        out[used++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
      }
      afterCr_ = false;
    }
  }
  out_.resize(used);
  consumed_ += size;
  return true;
}

bool Utf8Reader::finish() {
  if (failed_) return false;
  if (pending_ != 0) return fail(sequenceStart_);
  return true;
}

bool decodeUtf8(std::string_view bytes, LineBreaks lineBreaks, std::u16string& out,
                std::uint64_t* errorOffset) {
  out.clear();
  Utf8Reader reader(lineBreaks, out);
  if (reader.feed(bytes) && reader.finish()) return true;
  *errorOffset = reader.errorOffset();
  return false;
}

bool encodeUtf8(std::u16string_view text, LineBreaks lineBreaks,
                const std::function<bool(std::string_view)>& sink) {
  const bool desktop = lineBreaks == LineBreaks::kDesktop;
  const char16_t* in = text.data();
  const std::size_t size = text.size();
  std::string block(kWriteBlockSize, '\0');
  char* out = block.data();
  std::size_t used = 0;

  std::size_t i = 0;
  while (i < size) {
    if (used > kWriteBlockSize - kStepRoom) {
      if (!sink(std::string_view(out, used))) return false;
      used = 0;
    }
#if BRELIX_TEXT_IO_AVX2
    if (useAvx2()) {
      const Span span = narrowAscii(in + i, size - i, out + used, kWriteBlockSize - used, desktop);
      i += span.read;
      used += span.written;
      if (span.read != 0) continue;
    }
#endif
    const char16_t c = in[i++];
    if (c < 0x80) {
      if (c == kCr && desktop && i < size && in[i] == kLf) continue;  // the LF is written next
      out[used++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[used++] = static_cast<char>(0xC0 | (c >> 6));
      out[used++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && i < size && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
      const char32_t codePoint = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (in[i++] - 0xDC00);
      out[used++] = static_cast<char>(0xF0 | (codePoint >> 18));
      out[used++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      out[used++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      out[used++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      const char16_t unit = (c >= 0xD800 && c <= 0xDFFF) ? kReplacementCharacter : c;
      out[used++] = static_cast<char>(0xE0 | (unit >> 12));
      out[used++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out[used++] = static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return used == 0 || sink(std::string_view(out, used));
}

std::string encodeUtf8(std::u16string_view text, LineBreaks lineBreaks) {
  std::string bytes;
  encodeUtf8(text, lineBreaks, [&bytes](std::string_view block) {
    bytes.append(block);
    return true;
  });
  return bytes;
}

}  // namespace brelix
