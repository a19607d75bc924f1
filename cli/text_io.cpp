// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/text_io.h"

#include "speed/utf8.h"

namespace brelix {

Utf8Error Utf8Reader::fail(std::uint64_t offset) {
  failed_ = true;
  errorOffset_ = offset;
  return Utf8Error{offset};
}

Utf8Status Utf8Reader::feed(std::string_view piece) {
  if (failed_) return Utf8Error{errorOffset_};
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  const bool translated = lineBreaks_ == LineBreaks::kTranslated;

  // Decoding writes into `out_` directly, grown a chunk at a time (so that the zeros that
  // growing writes are still in the cache when they are overwritten) whenever less is left than
  // one byte can give: two 16-bit values, an LF that gains a CR or a surrogate pair.
  constexpr std::size_t kChunk = std::size_t{1} << 14;
  constexpr std::size_t kMostPerByte = 2;
  std::size_t used = out_.size();
  char16_t* out = out_.data();
  std::size_t limit = used;

  for (std::size_t i = 0; i < size; ++i) {
    if (limit - used < kMostPerByte) {
      out_.resize(used + kChunk);
      out = out_.data();
      limit = out_.size();
    }
    const unsigned char c = in[i];
    if (pending_ == 0 && c < 0x80) {
      if (c == kLf && translated && !afterCr_) out[used++] = kCr;
      out[used++] = c;
      afterCr_ = c == kCr;
    } else if (!takeSequenceByte(c, consumed_ + i)) {
      out_.resize(used);
      return fail(pending_ == 0 ? consumed_ + i : sequenceStart_);
    } else if (pending_ == 0) {
      used = appendCodePoint(out, used);  // a lead leaves at least one byte pending
    }
  }
  out_.resize(used);
  consumed_ += size;
  return {};
}

bool Utf8Reader::takeSequenceByte(unsigned char c, std::uint64_t offset) {
  if (pending_ == 0) {
    const utf8::Lead lead = utf8::leadByte(c);
    if (lead.length == 0) return false;
    sequenceStart_ = offset;
    pending_ = static_cast<int>(lead.length) - 1;
    codePoint_ = lead.bits;
    nextLow_ = lead.low;
    nextHigh_ = lead.high;
    return true;
  }
  if (c < nextLow_ || c > nextHigh_) return false;
  codePoint_ = (codePoint_ << 6) | (c & 0x3F);
  nextLow_ = 0x80;
  nextHigh_ = 0xBF;
  --pending_;
  return true;
}

std::size_t Utf8Reader::appendCodePoint(char16_t* out, std::size_t used) {
  if (codePoint_ < 0x10000) {
    out[used++] = static_cast<char16_t>(codePoint_);
  } else {
    const char32_t offset = codePoint_ - 0x10000;
    out[used++] = static_cast<char16_t>(0xD800 + (offset >> 10));
    out[used++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  }
  afterCr_ = false;
  return used;
}

Utf8Status Utf8Reader::finish() {
  if (failed_) return Utf8Error{errorOffset_};
  if (pending_ != 0) return fail(sequenceStart_);
  return {};
}

Result<std::u16string, Utf8Error> decodeUtf8(std::string_view bytes, LineBreaks lineBreaks) {
  std::u16string text;
  Utf8Reader reader(lineBreaks, text);
  if (Utf8Status fed = reader.feed(bytes); !fed.ok()) return fed.error();
  if (Utf8Status finished = reader.finish(); !finished.ok()) return finished.error();
  return text;
}

}  // namespace brelix
