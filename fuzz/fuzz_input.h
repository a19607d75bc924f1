// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Turns a fuzzer's bytes into the inputs of one call, and reports a broken invariant as a crash.
//
// Texts are drawn densely from the characters that matter to the pipelines: a byte below 0xF8
// is that code itself (control characters, CR, LF, space, ASCII, Latin-1), and 0xF8 and above
// take the next two bytes as any 16-bit value at all, lone surrogates included.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define BRELIX_FUZZ_CHECK(condition)                                        \
  do {                                                                      \
    if (!(condition)) ::brelix::fuzz::fail(__FILE__, __LINE__, #condition); \
  } while (false)

namespace brelix::fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ == size_; }

  std::uint8_t takeByte() { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint16_t takeWord() {
    const std::uint16_t low = takeByte();
    return static_cast<std::uint16_t>(low | (takeByte() << 8));
  }

  char16_t takeChar() {
    const std::uint8_t b = takeByte();
    return b < 0xF8 ? char16_t{b} : static_cast<char16_t>(takeWord());
  }

  // Up to `maxLength` characters, fewer when the input runs out.
  std::u16string takeText(std::size_t maxLength) {
    std::u16string text;
    while (text.size() < maxLength && !empty()) text.push_back(takeChar());
    return text;
  }

  std::u16string takeRest() { return takeText(size_); }

  // The bytes not taken yet, as they are.
  std::string_view restBytes() {
    const std::string_view rest(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return rest;
  }

  // A key text: mostly short and written out, now and then a short piece repeated up to a few
  // thousand times, so that keys on both sides of the refusal limit are reached without long
  // inputs. At most 6,000 characters: just past the longest key that fits (5,837 tildes).
  std::u16string takeKey() {
    const std::uint8_t head = takeByte();
    if (head < 0xC0) return takeText(head % 64);
    const std::u16string piece = takeText(1 + head % 4);
    return repeated(piece, takeWord(), 6000);
  }

  // The rest of the input as a text; when `repeat`, the rest after a count, repeated up to
  // `maxLength` characters, so that texts longer than the key stream's period of 8,366 steps
  // are reached without long inputs.
  std::u16string takeMessage(bool repeat, std::size_t maxLength) {
    if (!repeat) return takeRest();
    const std::uint16_t times = takeWord();
    return repeated(takeRest(), times, maxLength);
  }

 private:
  static std::u16string repeated(const std::u16string& piece, std::size_t times,
                                 std::size_t maxLength) {
    if (piece.empty()) return piece;
    times %= maxLength / piece.size() + 1;
    std::u16string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace brelix::fuzz
