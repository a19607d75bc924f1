// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/text_io.h"

#include "cli/text_io_kernels.h"

namespace brelix {
namespace {

using text_io::kStepRoom;
using text_io::Span;

constexpr char16_t kReplacementCharacter = 0xFFFD;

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
      {
        const Span span =
            text_io::widenAscii(in + i, size - i, out + used, limit - used, desktop, afterCr_);
        i += span.read;
        used += span.written;
        if (span.read != 0) continue;
      }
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

Result<std::u16string, Utf8Error> decodeUtf8(std::string_view bytes, LineBreaks lineBreaks) {
  std::u16string text;
  Utf8Reader reader(lineBreaks, text);
  if (!reader.feed(bytes) || !reader.finish()) return Utf8Error{reader.errorOffset()};
  return text;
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
    {
      const Span span =
          text_io::narrowAscii(in + i, size - i, out + used, kWriteBlockSize - used, desktop);
      i += span.read;
      used += span.written;
      if (span.read != 0) continue;
    }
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
