// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The engine as the page calls it: the cipher state of Form1 and the handlers that reach the
// engine, over texts held here, one per box of the window.
//
// Texts cross between JavaScript and WebAssembly as arrays of 16-bit units, written and read by
// the page through typed-array views of the buffers below. A JavaScript string is a sequence of
// 16-bit units too, so every character, a lone surrogate half included, reaches the engine as it
// reaches it from the window's boxes. (embind's own std::u16string conversion decodes with
// TextDecoder, which turns lone surrogates into U+FFFD.)
//
// Line breaks here are CR LF, as the engine wants them; the page translates its text areas' LF.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstdint>
#include <string>

#include "cipher/alphabet.h"
#include "cipher/key_role.h"
#include "cipher/pipeline.h"
#include "cipher/result.h"

namespace brelix::web {
namespace {

enum class Box { SrcMsg, Cypher, InMsg, Grok, Kod };
constexpr std::size_t kBoxCount = 5;

class PageEngine {
 public:
  PageEngine() : state_(initCipherState()) {}

  // A view of the box's text, valid until the next call into the engine (memory may grow).
  emscripten::val text(Box box) {
    std::u16string& t = text_[index(box)];
    // embind has views of unsigned 16-bit numbers only; the units are only read and written
    // on the JavaScript side of the view.
    return emscripten::val(
        emscripten::typed_memory_view(t.size(), reinterpret_cast<std::uint16_t*>(t.data())));
  }

  // Makes the box's text `length` units long and returns a view to fill it through.
  // REQUIRES: the page fills the view before calling into the engine again.
  emscripten::val resize(Box box, std::size_t length) {
    text_[index(box)].resize(length);
    return text(box);
  }

  // Grok_LostFocus or Kod_LostFocus: the fill-in text for an empty box (written back into the
  // box's text), then the keyed alphabet. Returns the refusal sentence, empty when derived; a
  // refused key changes neither the box's text nor the cipher state.
  std::string deriveKey(Box box) {
    const KeyRole role = box == Box::Grok ? KeyRole::kGroup : KeyRole::kDay;
    const Result<DerivedKey> derived = deriveKeyedAlphabet(state_, role, text_[index(box)]);
    if (!derived.ok()) return refusal(derived.error());
    text_[index(box)] = derived.value().boxText;
    applyDerivedKey(state_, role, derived.value());
    return {};
  }

  // Command1_Click: SrcMsg becomes the edited message and Cypher the cipher text. Returns the
  // refusal sentence, empty when done; on refusal no text changes.
  std::string encrypt() {
    Result<EncryptedMessage> encrypted = EncryptMessage(
        state_, text_[index(Box::SrcMsg)], text_[index(Box::Grok)], text_[index(Box::Kod)]);
    if (!encrypted.ok()) return refusal(encrypted.error());
    text_[index(Box::SrcMsg)] = std::move(encrypted.value().editedMessage);
    text_[index(Box::Cypher)] = std::move(encrypted.value().cipherText);
    return {};
  }

  // Command2_Click: InMsg becomes the incoming message. As encrypt for refusals.
  std::string decrypt(bool webFix) {
    Result<std::u16string> message = DecryptMessage(
        state_, text_[index(Box::Cypher)], webFix, text_[index(Box::Grok)], text_[index(Box::Kod)]);
    if (!message.ok()) return refusal(message.error());
    text_[index(Box::InMsg)] = std::move(message.value());
    return {};
  }

 private:
  static std::size_t index(Box box) { return static_cast<std::size_t>(box); }
  static std::string refusal(CipherError error) { return std::string(errorMessage(error)); }

  CipherState state_;
  std::array<std::u16string, kBoxCount> text_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(brelix_engine) {
  emscripten::enum_<Box>("Box")
      .value("SrcMsg", Box::SrcMsg)
      .value("Cypher", Box::Cypher)
      .value("InMsg", Box::InMsg)
      .value("Grok", Box::Grok)
      .value("Kod", Box::Kod);
  emscripten::class_<PageEngine>("PageEngine")
      .constructor<>()
      .function("text", &PageEngine::text)
      .function("resize", &PageEngine::resize)
      .function("deriveKey", &PageEngine::deriveKey)
      .function("encrypt", &PageEngine::encrypt)
      .function("decrypt", &PageEngine::decrypt);
}

}  // namespace brelix::web
