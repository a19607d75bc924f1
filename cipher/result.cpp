#include "cipher/result.h"

namespace brelix {

std::string_view errorMessage(CipherError error) {
  switch (error) {
    case CipherError::kGroupKeyTooLong:
      return "The group key (GROK) is too long.";
    case CipherError::kDayKeyTooLong:
      return "The key of the day (KOD) is too long.";
    case CipherError::kCharacterOutsideAlphabet:
      return "The text holds a character that cannot be enciphered.";
    case CipherError::kAlphabetNotDerived:
      return "A keyed alphabet is missing; enter the key again.";
  }
  return "Unknown error.";
}

}  // namespace brelix
