#include "text_io.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brelix {
namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Room in the staging buffers for the widest step of one loop turn: 16 bytes of a block, or one
// character with an inserted CR.
constexpr std::size_t kStepRoom = 16;

#if defined(__SSE2__)
// Widens the 16 bytes at `in` into `out` and returns how many of them lead the block before the
// first one that needs the careful path: a byte of a multi-byte sequence, or (when `stopAtLf`)
// an LF, which may need a CR before it. All 16 are stored regardless; only the count matters.
inline unsigned widenAsciiBlock(const unsigned char* in, char16_t* out, bool stopAtLf) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(bytes));
  if (stopAtLf) {
    stops |= static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kLf)))));
  }
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
  return stops == 0 ? 16 : static_cast<unsigned>(std::countr_zero(stops));
}

// Narrows the 16 values at `in` into `out` and returns how many lead the block before the first
// one that needs the careful path: a value of 0x80 or more, or (when `stopAtCr`) a CR, which may
// start a CR LF. All 16 bytes are stored regardless.
inline unsigned narrowAsciiBlock(const char16_t* in, char* out, bool stopAtCr) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
  // The test must look at the 16-bit values: packing saturates them as signed numbers, which
  // would turn 0x8000 and up into 0.
  const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, nonAscii), zero),
                                        _mm_cmpeq_epi16(_mm_and_si128(high, nonAscii), zero));
  const __m128i bytes = _mm_packus_epi16(low, high);
  unsigned stops = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFF;
  if (stopAtCr) {
    stops |= static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kCr)))));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  return stops == 0 ? 16 : static_cast<unsigned>(std::countr_zero(stops));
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

  // Decoding goes through a small buffer that stays in the cache; appending whole buffers keeps
  // the per-character work free of capacity checks.
  constexpr std::size_t kStaging = 8192;
  char16_t staged[kStaging];
  std::size_t used = 0;

  std::size_t i = 0;
  while (i < size) {
    if (used > kStaging - kStepRoom) {
      out_.append(staged, used);
      used = 0;
    }
    const unsigned char c = in[i];
    if (pending_ == 0) {
#if defined(__SSE2__)
      if (size - i >= 16) {
        const unsigned plain = widenAsciiBlock(in + i, staged + used, desktop);
        if (plain != 0) {
          i += plain;
          used += plain;
          afterCr_ = in[i - 1] == kCr;
          continue;
        }
      }
#endif
      if (c < 0x80) {
        if (c == kLf && desktop && !afterCr_) staged[used++] = kCr;
        staged[used++] = c;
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
        out_.append(staged, used);
        return fail(consumed_ + i);
      }
      ++i;
      continue;
    }
    if (c < nextLow_ || c > nextHigh_) {
      out_.append(staged, used);
      return fail(sequenceStart_);
    }
    codePoint_ = (codePoint_ << 6) | (c & 0x3F);
    nextLow_ = 0x80;
    nextHigh_ = 0xBF;
    ++i;
    if (--pending_ == 0) {
      if (codePoint_ < 0x10000) {
        staged[used++] = static_cast<char16_t>(codePoint_);
      } else {
        const char32_t offset = codePoint_ - 0x10000;
        staged[used++] = static_cast<char16_t>(0xD800 + (offset >> 10));
        staged[used++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
      }
      afterCr_ = false;
    }
  }
  out_.append(staged, used);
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
#if defined(__SSE2__)
    if (size - i >= 16) {
      const unsigned plain = narrowAsciiBlock(in + i, out + used, desktop);
      if (plain != 0) {
        i += plain;
        used += plain;
        continue;
      }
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
