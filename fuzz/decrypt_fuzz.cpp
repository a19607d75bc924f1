// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// DecryptMessage on any text, with either Web Fix value and any two keys.
//
// Input: as takePipelineInput says.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/run.h"
#include "cipher/text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/key_oracle.h"
#include "message/pipeline.h"
#include "testing/pipeline_reference.h"

namespace brelix::fuzz {
namespace {

bool isCipherCharacter(char16_t c) {
  return c >= u'!' && c <= u'~';
}

// Deciphering undoes enciphering on cipher characters, and a character that is no cipher
// character takes position 0 of the day alphabet: it comes out as GAS[94 - k(i)], 1-based.
void checkRun(const KeyBoxes& keys, std::u16string_view run) {
  const std::u16string deciphered = DecipherRun(keys.state, run, keys.group, keys.day).value();
  BRELIX_FUZZ_CHECK(deciphered.size() == run.size());
  const KeySchedule schedule =
      buildKeySchedule(keys.state, run.size(), keys.group, keys.day).value();
  KeyStream stream(schedule);
  for (std::size_t i = 0; i < run.size(); ++i) {
    const int k = stream.next();
    if (!isCipherCharacter(run[i])) {
      BRELIX_FUZZ_CHECK(deciphered[i] ==
                        keys.state.GAS[static_cast<std::size_t>(k == 0 ? 93 : 93 - k)]);
    }
  }
  if (std::all_of(run.begin(), run.end(), isCipherCharacter)) {
    BRELIX_FUZZ_CHECK(EncipherRun(keys.state, deciphered, keys.group, keys.day).value() == run);
  }
}

void checkDecrypt(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const auto [webFix, keys, text] = takePipelineInput(input);
  const Result<std::u16string> result =
      DecryptMessage(keys.state, text, webFix, keys.group, keys.day);
  if (keys.refusal) {
    BRELIX_FUZZ_CHECK(!result.ok() && result.error() == *keys.refusal);
    std::u16string inPlace = text;
    BRELIX_FUZZ_CHECK(!decryptInPlace(keys.state, inPlace, webFix, keys.group, keys.day).ok());
    BRELIX_FUZZ_CHECK(inPlace == text);
    return;
  }
  BRELIX_FUZZ_CHECK(result.ok());
  const std::u16string& message = result.value();
  BRELIX_FUZZ_CHECK(message == stepwiseDecrypt(keys.state, text, webFix, keys.group, keys.day));

  std::u16string withoutSpaces = text;
  std::erase(withoutSpaces, u' ');

  // The incoming message ends in a line break, and its printable characters are characters of
  // GAS with the grave accent turned into "~". It ends in exactly one line break unless the
  // eight-character rule left the last printable places of the layout empty (six letters, CR LF
  // and two spaces come back as the six letters, CR LF, CR LF).
  BRELIX_FUZZ_CHECK(message.size() >= 2 && message.substr(message.size() - 2) == u"\r\n");
  if (CountChars(webFix ? withoutSpaces : text) != 8) {
    BRELIX_FUZZ_CHECK(message.size() < 4 || message.substr(message.size() - 4) != u"\r\n\r\n");
  }
  for (char16_t c : message) {
    BRELIX_FUZZ_CHECK(!isPrintable(c) || (c <= u'~' && c != u'`'));
  }

  // Web Fix is the removal of spaces and nothing else.
  if (webFix) {
    BRELIX_FUZZ_CHECK(
        message == DecryptMessage(keys.state, withoutSpaces, false, keys.group, keys.day).value());
  }

  std::u16string inPlace = text;
  BRELIX_FUZZ_CHECK(decryptInPlace(keys.state, inPlace, webFix, keys.group, keys.day).ok());
  BRELIX_FUZZ_CHECK(inPlace == message);

  checkRun(keys, CharsOnly(webFix ? withoutSpaces : text));
}

}  // namespace
}  // namespace brelix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brelix::fuzz::checkDecrypt(data, size);
  return 0;
}
