#include "cipher/pipeline.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "cipher/cpu_features.h"
#include "cipher/run.h"
#include "cipher/text.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Both transforms in one form: under key step k, printable code c becomes
//   out[(position[c] + offset(k)) mod 94],
// position[c] in 0..94 (codes above 127 share position[127]), offset(k) in 0..93. Enciphering:
// position = place in GAS of the edited, folded code, less one; offset = k; out = the rotated
// KAS. Deciphering: position = place in the rotated KAS (0 where absent); offset = 93 - k; out =
// GAS with the grave accent as "~". Control characters stay and take no step.
struct LayoutCipher {
  std::array<std::uint8_t, 128> position{};
  std::array<std::uint8_t, 2 * kNumA> out{};  // doubled: no reduction needed after the sum
  // One offset per step over one period of the key stream (or the N steps of a shorter run),
  // followed by kBlock more from its start, so that a block may read past the end.
  std::vector<std::uint8_t> offsets;
  std::size_t period = 0;
};

constexpr std::size_t kBlock = 32;

void setOffsets(LayoutCipher& form, std::vector<std::uint8_t> steps) {
  form.period = steps.size();
  form.offsets = std::move(steps);
  for (std::size_t t = 0; form.period != 0 && t < kBlock; ++t) {
    form.offsets.push_back(form.offsets[t % form.period]);
  }
}

LayoutCipher encipherForm(const KeySchedule& schedule, std::size_t N) {
  LayoutCipher form;
  for (std::size_t c = kSpace; c < 128; ++c) {
    const char16_t folded = c == kGrave ? kApostrophe : c >= kTilde ? kGrave : c;
    form.position[c] = static_cast<std::uint8_t>(schedule.groupPosition[folded] - 1);
  }
  for (std::size_t p = 0; p < form.out.size(); ++p) {
    form.out[p] = static_cast<std::uint8_t>(schedule.doubledDay[p]);
  }
  setOffsets(form, keySteps(schedule, N));
  return form;
}

LayoutCipher decipherForm(const KeySchedule& schedule, std::size_t N) {
  LayoutCipher form;
  // Code 127 is no cipher character, like every code above it.
  for (std::size_t x = kSpace; x < 128; ++x) form.position[x] = schedule.dayPosition[x];
  for (std::size_t p = 0; p < form.out.size(); ++p) {
    const char16_t d = schedule.doubledGroup[p];
    form.out[p] = static_cast<std::uint8_t>(d == kGrave ? kTilde : d);
  }
  std::vector<std::uint8_t> steps = keySteps(schedule, N);
  for (std::uint8_t& k : steps) k = static_cast<std::uint8_t>(kNumA - 1 - k);
  setOffsets(form, std::move(steps));
  return form;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRELIX_LAYOUT_AVX2 1

// A 96-entry byte table for lookups of 32 indices 0..95 at once, held as six 16-byte rows, each
// XORed with the row before. For index x the rows up to x / 16 see x's low nibble, and their
// XORs telescope to row x / 16; the later rows see a negative index, for which the shuffle
// gives 0.
struct ShuffleTable {
  __m256i rows[6];
};

__attribute__((target("avx2"))) ShuffleTable shuffleTable(const std::uint8_t* entries) {
  ShuffleTable table;
  for (int r = 0; r < 6; ++r) {
    alignas(16) std::uint8_t row[16];
    for (int i = 0; i < 16; ++i) {
      row[i] = static_cast<std::uint8_t>(entries[r * 16 + i] ^ (r ? entries[r * 16 + i - 16] : 0));
    }
    table.rows[r] =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(row)));
  }
  return table;
}

__attribute__((target("avx2"))) inline __m256i lookUp(const ShuffleTable& table, __m256i x) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i result = _mm256_shuffle_epi8(table.rows[0], x);
  for (int r = 1; r < 6; ++r) {
    x = _mm256_sub_epi8(x, sixteen);
    result = _mm256_xor_si256(result, _mm256_shuffle_epi8(table.rows[r], x));
  }
  return result;
}

// Transforms text[0, size) in blocks of kBlock characters, starting at step j, which it
// advances; returns how many characters it did (it leaves a rest shorter than a block).
__attribute__((target("avx2"))) std::size_t transformBlocks(const LayoutCipher& form,
                                                            char16_t* text, std::size_t size,
                                                            std::size_t& j) {
  const ShuffleTable positions = shuffleTable(form.position.data() + kSpace);
  const ShuffleTable outs = shuffleTable(form.out.data());
  const std::uint8_t* offsets = form.offsets.data();
  const __m256i thirtyOne = _mm256_set1_epi16(kSpace - 1);
  const __m256i space = _mm256_set1_epi16(kSpace);
  const __m256i aboveTilde = _mm256_set1_epi16(127 - kSpace);
  const __m256i alphabet = _mm256_set1_epi8(kNumA);
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    __m256i* at = reinterpret_cast<__m256i*>(text + i);
    const __m256i low = _mm256_loadu_si256(at);
    const __m256i high = _mm256_loadu_si256(at + 1);
    // Per character: 0xFFFF for a control character; the index into the positions, 0..94 for
    // codes 32..126 and 95 for 127 and above.
    const __m256i lowControl = _mm256_cmpeq_epi16(_mm256_subs_epu16(low, thirtyOne), zero);
    const __m256i highControl = _mm256_cmpeq_epi16(_mm256_subs_epu16(high, thirtyOne), zero);
    const __m256i lowIndex = _mm256_min_epu16(_mm256_subs_epu16(low, space), aboveTilde);
    const __m256i highIndex = _mm256_min_epu16(_mm256_subs_epu16(high, space), aboveTilde);
    // As bytes; packing works per 128-bit lane, and the permutation restores the order.
    const __m256i index = _mm256_permute4x64_epi64(_mm256_packus_epi16(lowIndex, highIndex), 0xD8);
    const __m256i control =
        _mm256_permute4x64_epi64(_mm256_packs_epi16(lowControl, highControl), 0xD8);
    // The step of each character is the number of printable characters before it: a prefix sum
    // within each 16-character half, whose offsets are loaded from where each half starts.
    const auto controlMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(control));
    const auto firstHalf = static_cast<std::size_t>(16 - std::popcount(controlMask & 0xFFFFu));
    const auto secondHalf = static_cast<std::size_t>(16 - std::popcount(controlMask >> 16));
    __m256i before = _mm256_slli_si256(_mm256_add_epi8(control, one), 1);
    before = _mm256_add_epi8(before, _mm256_slli_si256(before, 1));
    before = _mm256_add_epi8(before, _mm256_slli_si256(before, 2));
    before = _mm256_add_epi8(before, _mm256_slli_si256(before, 4));
    before = _mm256_add_epi8(before, _mm256_slli_si256(before, 8));
    const __m256i halves = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + j))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + j + firstHalf)), 1);
    const __m256i offset = _mm256_shuffle_epi8(halves, before);
    const __m256i sum = _mm256_add_epi8(lookUp(positions, index), offset);
    const __m256i place = _mm256_min_epu8(sum, _mm256_sub_epi8(sum, alphabet));  // sum mod 94
    const __m256i result = _mm256_permute4x64_epi64(lookUp(outs, place), 0xD8);
    _mm256_storeu_si256(at,
                        _mm256_blendv_epi8(_mm256_unpacklo_epi8(result, zero), low, lowControl));
    _mm256_storeu_si256(at + 1,
                        _mm256_blendv_epi8(_mm256_unpackhi_epi8(result, zero), high, highControl));
    j += firstHalf + secondHalf;
    if (j >= form.period) j -= form.period;
  }
  return i;
}
#endif

// Transforms the layout where it stands, advancing the step at each printable character.
void transformLayout(const LayoutCipher& form, std::u16string& layout) {
  if (form.period == 0) return;  // no printable character
  char16_t* text = layout.data();
  const std::size_t size = layout.size();
  std::size_t i = 0;
  std::size_t j = 0;
#if BRELIX_LAYOUT_AVX2
  if (useAvx2()) i = transformBlocks(form, text, size, j);
#endif
  for (; i < size; ++i) {
    const char16_t c = text[i];
    if (!isPrintable(c)) continue;
    text[i] = form.out[form.position[c < 127 ? c : 127] + form.offsets[j]];
    if (++j == form.period) j = 0;
  }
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
  EncryptedMessage result;
  result.editedMessage = std::u16string(message);
  EditMessage(result.editedMessage);
  result.cipherText = result.editedMessage;
  const Status status = EncryptInPlace(state, result.cipherText, groupKey, dayKey);
  if (!status.ok()) return status.error();
  return result;
}

Status DecryptInPlace(const CipherState& state, std::u16string& text, bool webFix,
                      std::u16string_view groupKey, std::u16string_view dayKey) {
  // The other decryption steps before deciphering touch only CR LF pairs, so N is the number of
  // printable characters that survive Web Fix.
  const PrintableCount count = CountPrintableAndSpaces(text);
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
  // Room for the final line break that the pipeline may add, which would otherwise copy the
  // whole text into a larger buffer.
  std::u16string text;
  text.reserve(cipherText.size() + 2);
  text.assign(cipherText);
  Status status = DecryptInPlace(state, text, webFix, groupKey, dayKey);
  if (!status.ok()) return status.error();
  return text;
}

}  // namespace brelix
