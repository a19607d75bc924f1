// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The engine keyed with two key texts, as the window or brelix-cli holding them would be: what
// the tests compare a front end's result with.
//
// Example: KeyedEngine(u"Heron#2", u"Fri; 08/6").cipherText(u"Hi") is the cipher text that the
// window's Encript shows for the message "Hi" under the shipped keys.

#include <string>
#include <string_view>
#include <utility>

#include "cipher/alphabet.h"
#include "message/pipeline.h"

namespace brelix {

class KeyedEngine {
 public:
  // REQUIRES: neither key is refused. Empty keys take their fill-in texts, as the boxes do.
  KeyedEngine(std::u16string_view groupKey, std::u16string_view dayKey)
      : groupKey_(groupKey), dayKey_(dayKey), state_(makeCipherState(groupKey_, dayKey_).value()) {}

  const CipherState& state() const { return state_; }
  const std::u16string& groupKey() const { return groupKey_; }
  const std::u16string& dayKey() const { return dayKey_; }

  EncryptedMessage encrypt(std::u16string_view message) const {
    return EncryptMessage(state_, message, groupKey_, dayKey_).value();
  }
  std::u16string cipherText(std::u16string_view message) const {
    return encrypt(message).cipherText;
  }
  std::u16string decrypt(std::u16string_view cipherText, bool webFix = true) const {
    return DecryptMessage(state_, cipherText, webFix, groupKey_, dayKey_).value();
  }

 private:
  std::u16string groupKey_;
  std::u16string dayKey_;
  CipherState state_;
};

}  // namespace brelix
