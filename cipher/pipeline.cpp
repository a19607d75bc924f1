// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/pipeline.h"

#include <algorithm>

#include "cipher/kernels.h"
#include "cipher/layout_cipher.h"
#include "cipher/run.h"
#include "cipher/text.h"

namespace brelix {
namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr char16_t kGrave = u'`';
constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kTilde = u'~';

// The deciphered run length whose trailing spaces are dropped.
constexpr std::size_t kEightCharacterRun = 8;

bool endsWithLineBreak(const std::u16string& text) {
  const std::size_t n = text.size();
  return n >= 2 && text[n - 2] == kCR && text[n - 1] == kLF;
}

bool endsWithBlankLine(const std::u16string& text) {
  const std::size_t n = text.size();
  return n >= 4 && text[n - 4] == kCR && text[n - 3] == kLF && text[n - 2] == kCR &&
         text[n - 1] == kLF;
}

void dropLeadingLineBreaks(std::u16string& text) {
  std::size_t start = 0;
  while (start + 1 < text.size() && text[start] == kCR && text[start + 1] == kLF) start += 2;
  text.erase(0, start);
}

void trimTrailingBlankLines(std::u16string& text) {
  while (endsWithBlankLine(text)) text.resize(text.size() - 2);
}

// Transforms the layout where it stands, advancing the step at each printable character.
void transformLayout(const LayoutCipher& form, std::u16string& layout) {
  brelix::transformLayout(form, layout.data(), layout.size(), 0);
}

// Edits, folds and enciphers every printable character of the layout where it stands: a grave
// accent becomes the apostrophe (a no-op on an edited message), then "~" and everything above
// it fold to the grave accent, so every printable character is one of GAS.
void encipherLayout(const KeySchedule& schedule, std::size_t N, std::u16string& layout) {
  transformLayout(encipherForm(schedule, N), layout);
}

void decipherEightCharacterRun(const KeySchedule& schedule, std::u16string& layout) {
  KeyStream stream(schedule);
  std::u16string run;
  for (char16_t c : layout) {
    if (isPrintable(c)) run.push_back(schedule.decipher(c, stream.next()));
  }
  while (!run.empty() && run.back() == kSpace) run.pop_back();
  std::replace(run.begin(), run.end(), kGrave, kTilde);
  // The printable places beyond the shortened run receive nothing.
  std::size_t j = 0;
  std::u16string message;
  for (char16_t c : layout) {
    if (!isPrintable(c)) {
      message.push_back(c);
    } else if (j < run.size()) {
      message.push_back(run[j++]);
    }
  }
  layout = std::move(message);
}

void decipherLayout(const KeySchedule& schedule, std::size_t N, std::u16string& layout) {
  if (N == kEightCharacterRun) return decipherEightCharacterRun(schedule, layout);
  transformLayout(decipherForm(schedule, N), layout);
}

}  // namespace

void editMessage(std::u16string& message) {
  dropLeadingLineBreaks(message);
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
  dropLeadingLineBreaks(text);
  trimTrailingBlankLines(text);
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
  const std::size_t N = webFix ? count.printable - count.spaces : count.printable;
  Result<KeySchedule> schedule = buildKeySchedule(state, N, groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  if (webFix && count.spaces != 0) std::erase(text, kSpace);
  dropLeadingLineBreaks(text);
  if (!endsWithLineBreak(text)) text.append({kCR, kLF});
  trimTrailingBlankLines(text);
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
