#include "pipeline.h"

#include <algorithm>

#include "run.h"
#include "text.h"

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

// Folds and enciphers every printable character of the layout where it stands. Folding maps
// "~" and everything above it to the grave accent, so every printable character is one of GAS.
void encipherLayout(const KeySchedule& schedule, std::u16string& layout) {
  KeyStream stream(schedule);
  for (char16_t& c : layout) {
    if (!isPrintable(c)) continue;
    const char16_t folded = c >= kTilde ? kGrave : c;
    c = schedule.encipher(folded, stream.next());
  }
}

// The number of printable characters that survive Web Fix. The other decryption steps before
// deciphering touch only CR LF pairs, so this is N of the layout.
std::size_t countAfterWebFix(std::u16string_view text, bool webFix) {
  if (!webFix) return CountChars(text);
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char16_t c) { return c > kSpace; }));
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
  KeyStream stream(schedule);
  for (char16_t& c : layout) {
    if (!isPrintable(c)) continue;
    const char16_t d = schedule.decipher(c, stream.next());
    c = d == kGrave ? kTilde : d;
  }
}

}  // namespace

void EditMessage(std::u16string& message) {
  dropLeadingLineBreaks(message);
  std::replace(message.begin(), message.end(), kGrave, kApostrophe);
}

Status EncryptInPlace(const CipherState& state, std::u16string& text, std::u16string_view groupKey,
                      std::u16string_view dayKey) {
  // Editing, folding and trimming change no printable character into a control character or
  // back, so N of the layout is the count of the message as it stands.
  Result<KeySchedule> schedule = BuildKeySchedule(state, CountChars(text), groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  EditMessage(text);
  trimTrailingBlankLines(text);
  encipherLayout(schedule.value(), text);
  return {};
}

Result<EncryptedMessage> EncryptMessage(const CipherState& state, std::u16string_view message,
                                        std::u16string_view groupKey, std::u16string_view dayKey) {
  Result<KeySchedule> schedule = BuildKeySchedule(state, CountChars(message), groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  EncryptedMessage result;
  result.editedMessage = std::u16string(message);
  EditMessage(result.editedMessage);
  result.cipherText = result.editedMessage;
  trimTrailingBlankLines(result.cipherText);
  encipherLayout(schedule.value(), result.cipherText);
  return result;
}

Status DecryptInPlace(const CipherState& state, std::u16string& text, bool webFix,
                      std::u16string_view groupKey, std::u16string_view dayKey) {
  const std::size_t N = countAfterWebFix(text, webFix);
  Result<KeySchedule> schedule = BuildKeySchedule(state, N, groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  if (webFix) text.erase(std::remove(text.begin(), text.end(), kSpace), text.end());
  dropLeadingLineBreaks(text);
  if (!endsWithLineBreak(text)) text.append({kCR, kLF});
  trimTrailingBlankLines(text);
  decipherLayout(schedule.value(), N, text);
  return {};
}

Result<std::u16string> DecryptMessage(const CipherState& state, std::u16string_view cipherText,
                                      bool webFix, std::u16string_view groupKey,
                                      std::u16string_view dayKey) {
  std::u16string text(cipherText);
  Status status = DecryptInPlace(state, text, webFix, groupKey, dayKey);
  if (!status.ok()) return status.error();
  return text;
}

}  // namespace brelix
