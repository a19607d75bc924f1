#include "pipeline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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

// What a layout character becomes under each key step, looked up in one table: a row of
// kTableRow entries per code 0..127 (codes above 127 share row 127), one entry per key step.
// Control characters stay in every entry. One lookup per character, and no branch that line
// breaks would make the processor mispredict, is what keeps the long texts fast.
constexpr std::size_t kTableRow = 128;
using LayoutTable = std::array<std::uint8_t, 128 * kTableRow>;

std::size_t tableRow(char16_t c) {
  return c < 127 ? c : 127;
}

// `entry(c, k)` gives what printable code c (32..127, 127 standing for every code above it)
// becomes under step k; it must be below 128.
template <typename Entry>
void fillLayoutTable(LayoutTable& table, Entry entry) {
  for (std::size_t c = 0; c < 128; ++c) {
    std::uint8_t* row = table.data() + c * kTableRow;
    for (int k = 0; k < kNumA; ++k) {
      row[k] = static_cast<std::uint8_t>(
          isPrintable(static_cast<char16_t>(c)) ? entry(static_cast<char16_t>(c), k) : c);
    }
  }
}

// Replaces every character of the layout by its table entry under the current key step; only
// printable characters advance the step. N is the number of printable characters.
void transformLayout(const LayoutTable& table, const KeySchedule& schedule, std::size_t N,
                     std::u16string& layout) {
  const std::vector<std::uint8_t> steps = keySteps(schedule, N);
  const std::size_t period = steps.size();
  if (period == 0) return;
  char16_t* text = layout.data();
  const std::size_t size = layout.size();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < size) {
    // j grows by at most one per character, so within the next period - j characters it
    // reaches the end of the steps only at the last one: no check inside the loop.
    const std::size_t end = i + std::min(size - i, period - j);
    for (; i < end; ++i) {
      const char16_t c = text[i];
      text[i] = table[tableRow(c) * kTableRow + steps[j]];
      j += isPrintable(c) ? 1 : 0;
    }
    if (j == period) j = 0;
  }
}

// Edits, folds and enciphers every printable character of the layout where it stands: a grave
// accent becomes the apostrophe (a no-op on an edited message), then "~" and everything above
// it fold to the grave accent, so every printable character is one of GAS.
void encipherLayout(const KeySchedule& schedule, std::size_t N, std::u16string& layout) {
  LayoutTable table;
  fillLayoutTable(table, [&schedule](char16_t c, int k) {
    const char16_t folded = c == kGrave ? kApostrophe : c >= kTilde ? kGrave : c;
    return schedule.encipher(folded, k);
  });
  transformLayout(table, schedule, N, layout);
}

struct PrintableCount {
  std::size_t printable = 0;  // 32 and up
  std::size_t spaces = 0;
};

PrintableCount countPrintable(std::u16string_view text) {
  PrintableCount count;
  for (char16_t c : text) {
    count.printable += isPrintable(c) ? 1 : 0;
    count.spaces += c == kSpace ? 1 : 0;
  }
  return count;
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
  LayoutTable table;
  // Code 127 is no cipher character, like every code above it.
  fillLayoutTable(table, [&schedule](char16_t x, int k) {
    const char16_t d = schedule.decipher(x, k);
    return d == kGrave ? kTilde : d;
  });
  transformLayout(table, schedule, N, layout);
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
  const std::size_t N = CountChars(text);
  Result<KeySchedule> schedule = BuildKeySchedule(state, N, groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  // The grave accents of the edit are replaced while enciphering.
  dropLeadingLineBreaks(text);
  trimTrailingBlankLines(text);
  encipherLayout(schedule.value(), N, text);
  return {};
}

Result<EncryptedMessage> EncryptMessage(const CipherState& state, std::u16string_view message,
                                        std::u16string_view groupKey, std::u16string_view dayKey) {
  const std::size_t N = CountChars(message);
  Result<KeySchedule> schedule = BuildKeySchedule(state, N, groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  EncryptedMessage result;
  result.editedMessage = std::u16string(message);
  EditMessage(result.editedMessage);
  result.cipherText = result.editedMessage;
  trimTrailingBlankLines(result.cipherText);
  encipherLayout(schedule.value(), N, result.cipherText);
  return result;
}

Status DecryptInPlace(const CipherState& state, std::u16string& text, bool webFix,
                      std::u16string_view groupKey, std::u16string_view dayKey) {
  // The other decryption steps before deciphering touch only CR LF pairs, so N is the number of
  // printable characters that survive Web Fix.
  const PrintableCount count = countPrintable(text);
  const std::size_t N = webFix ? count.printable - count.spaces : count.printable;
  Result<KeySchedule> schedule = BuildKeySchedule(state, N, groupKey, dayKey);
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
  std::u16string text(cipherText);
  Status status = DecryptInPlace(state, text, webFix, groupKey, dayKey);
  if (!status.ok()) return status.error();
  return text;
}

}  // namespace brelix
