// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// EncryptMessage then DecryptMessage on any message and any two keys.
//
// Input: as takePipelineInput says; Web Fix is used when deciphering.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/key_oracle.h"
#include "message/pipeline.h"
#include "testing/pipeline_reference.h"

namespace brelix::fuzz {
namespace {

// The edited message, written out without the engine's helpers: leading CR LF pairs go and
// every grave accent becomes an apostrophe.
std::u16string edited(std::u16string_view message) {
  std::size_t start = 0;
  while (message.substr(start, 2) == u"\r\n") start += 2;
  std::u16string result(message.substr(start));
  for (char16_t& c : result) {
    if (c == u'`') c = u'\'';
  }
  return result;
}

void checkRoundTrip(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const auto [webFix, keys, message] = takePipelineInput(input);
  const Result<EncryptedMessage> result = EncryptMessage(keys.state, message, keys.group, keys.day);
  if (keys.refusal) {
    BRELIX_FUZZ_CHECK(!result.ok() && result.error() == *keys.refusal);
    std::u16string inPlace = message;
    BRELIX_FUZZ_CHECK(!encryptInPlace(keys.state, inPlace, keys.group, keys.day).ok());
    BRELIX_FUZZ_CHECK(inPlace == message);
    return;
  }
  BRELIX_FUZZ_CHECK(result.ok());
  const EncryptedMessage& e = result.value();
  BRELIX_FUZZ_CHECK(e.editedMessage == edited(message));

  // The cipher text has the layout's length and control characters; every other place holds a
  // cipher character, never a space or a code above 126.
  BRELIX_FUZZ_CHECK(!firstFormatBreak(e.cipherText, encryptionLayout(message)));
  BRELIX_FUZZ_CHECK(e.cipherText == stepwiseEncrypt(keys.state, message, keys.group, keys.day));

  std::u16string inPlace = message;
  BRELIX_FUZZ_CHECK(encryptInPlace(keys.state, inPlace, keys.group, keys.day).ok());
  BRELIX_FUZZ_CHECK(inPlace == e.cipherText);

  // A second Encript on the edited message finds nothing more to edit.
  const EncryptedMessage again =
      EncryptMessage(keys.state, e.editedMessage, keys.group, keys.day).value();
  BRELIX_FUZZ_CHECK(again.editedMessage == e.editedMessage);
  BRELIX_FUZZ_CHECK(again.cipherText == e.cipherText);

  const std::u16string back =
      DecryptMessage(keys.state, e.cipherText, webFix, keys.group, keys.day).value();
  BRELIX_FUZZ_CHECK(back == expectedRoundTrip(e.editedMessage));
}

}  // namespace
}  // namespace brelix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brelix::fuzz::checkRoundTrip(data, size);
  return 0;
}
