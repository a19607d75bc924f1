// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/result.h"

#include "cipher/key_role.h"

namespace brelix {

std::string_view errorMessage(CipherError error) {
  switch (error) {
    case CipherError::kGroupKeyTooLong:
      return keyRole(KeyRole::kGroup).tooLongText;
    case CipherError::kDayKeyTooLong:
      return keyRole(KeyRole::kDay).tooLongText;
    case CipherError::kCharacterOutsideAlphabet:
      return "The text holds a character that cannot be enciphered.";
    case CipherError::kAlphabetNotDerived:
      return "A keyed alphabet is missing; enter the key again.";
  }
  return "Unknown error.";
}

}  // namespace brelix
