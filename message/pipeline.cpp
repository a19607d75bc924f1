// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "message/pipeline.h"

#include <algorithm>

#include "cipher/layout_cipher.h"
#include "cipher/message_rules.h"
#include "cipher/run.h"
#include "cipher/text.h"
#include "speed/kernels.h"

namespace brelix {
namespace {

// Keeps what settleEnds found of the text.
void keepEnds(std::u16string& text, const Ends& ends) {
  text.resize(static_cast<std::size_t>(ends.cut));
  text.erase(0, static_cast<std::size_t>(ends.begin));
  if (ends.addLineBreak) text.append(u"\r\n");
}

// Transforms the layout where it stands, advancing the step at each printable character.
void transformLayout(const LayoutCipher& tables, std::u16string& layout) {
  brelix::transformLayout(tables, layout.data(), layout.size(), 0);
}

// Edits, folds and enciphers every printable character of the layout where it stands: a grave
// accent becomes the apostrophe (a no-op on an edited message), then "~" and everything above
// it fold to the grave accent, so every printable character is one of GAS.
void encipherLayout(const KeySchedule& schedule, std::size_t N, std::u16string& layout) {
  transformLayout(encipherTables(schedule, N), layout);
}

void decipherLayout(const KeySchedule& schedule, std::size_t N, std::u16string& layout) {
  transformLayout(decipherTables(schedule, N), layout);
  if (!underEightCharacterRule(N)) return;
  std::u16string run;
  for (char16_t c : layout) {
    if (isPrintable(c)) run.push_back(c);
  }
  layout.resize(keepPlacesBelow(layout.data(), layout.size(), 0, eightCharacterLimit(run)));
}

}  // namespace

void editMessage(std::u16string& message) {
  message.erase(0, static_cast<std::size_t>(
                       afterLeadingLineBreaks(std::u16string_view(message), EndsRules{})));
  std::replace(message.begin(), message.end(), kGrave, kApostrophe);
}

Status encryptInPlace(const CipherState& state, std::u16string& text, std::u16string_view groupKey,
                      std::u16string_view dayKey) {
  // Editing, folding and trimming change no printable character into a control character or
  // back, so N of the layout is the count of the message as it stands.
  const std::size_t N = CountChars(text);
  Result<KeySchedule> schedule = buildKeySchedule(state, N, groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  // The grave accents of the edit are replaced while enciphering.
  keepEnds(text, settleEnds(std::u16string_view(text), EndsRules{}));
  encipherLayout(schedule.value(), N, text);
  return {};
}

Result<EncryptedMessage> EncryptMessage(const CipherState& state, std::u16string_view message,
                                        std::u16string_view groupKey, std::u16string_view dayKey) {
  EncryptedMessage result;
  result.editedMessage = std::u16string(message);
  editMessage(result.editedMessage);
  result.cipherText = result.editedMessage;
  const Status status = encryptInPlace(state, result.cipherText, groupKey, dayKey);
  if (!status.ok()) return status.error();
  return result;
}

Status decryptInPlace(const CipherState& state, std::u16string& text, bool webFix,
                      std::u16string_view groupKey, std::u16string_view dayKey) {
  // The other decryption steps before deciphering touch only CR LF pairs, so N is the number of
  // printable characters that survive Web Fix.
  const PrintableCount count = countPrintableAndSpaces(text);
  const auto N =
      static_cast<std::size_t>(printablesAfterWebFix(count.printable, count.spaces, webFix));
  Result<KeySchedule> schedule = buildKeySchedule(state, N, groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  if (webFix && count.spaces != 0) std::erase(text, kSpace);
  EndsRules rules;
  rules.finalLineBreak = true;
  keepEnds(text, settleEnds(std::u16string_view(text), rules));
  decipherLayout(schedule.value(), N, text);
  return {};
}

Result<std::u16string> DecryptMessage(const CipherState& state, std::u16string_view cipherText,
                                      bool webFix, std::u16string_view groupKey,
                                      std::u16string_view dayKey) {
  // Room for the final line break that the pipeline may add, which would otherwise copy the
  // whole text into a larger buffer.
  std::u16string text;
  text.reserve(cipherText.size() + 2);
  text.assign(cipherText);
  Status status = decryptInPlace(state, text, webFix, groupKey, dayKey);
  if (!status.ok()) return status.error();
  return text;
}

}  // namespace brelix
