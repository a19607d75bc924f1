// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The run operations, as run.h defines them: one character at a time, on a run of its own. The
// pipelines do the same work in one pass over the layout instead (pipeline.cpp, stream.cpp), so
// only the tests' second opinion and the fuzzers call these; in a file of their own, they stay
// out of the programs, which link what they call.

#include <optional>

#include "cipher/run.h"

namespace brelix {

namespace {

// Walks the run with one key schedule, advancing the key step before each character.
// `transform(schedule, c, k)` gives the new character, or nothing to refuse the run.
template <typename Transform>
Result<std::u16string> transformRun(const CipherState& state, std::u16string_view run,
                                    std::u16string_view groupKey, std::u16string_view dayKey,
                                    Transform transform) {
  Result<KeySchedule> schedule = buildKeySchedule(state, run.size(), groupKey, dayKey);
  if (!schedule.ok()) return schedule.error();
  const KeySchedule& s = schedule.value();
  KeyStream stream(s);
  std::u16string result;
  result.reserve(run.size());
  for (char16_t c : run) {
    const std::optional<char16_t> out = transform(s, c, stream.next());
    if (!out) return CipherError::kCharacterOutsideAlphabet;
    result.push_back(*out);
  }
  return result;
}

}  // namespace

Result<std::u16string> EncipherRun(const CipherState& state, std::u16string_view run,
                                   std::u16string_view groupKey, std::u16string_view dayKey) {
  return transformRun(state, run, groupKey, dayKey,
                      [](const KeySchedule& s, char16_t c, int k) -> std::optional<char16_t> {
                        if (c >= 128 || s.groupPosition[c] == 0) return std::nullopt;
                        return s.encipher(c, k);
                      });
}

Result<std::u16string> DecipherRun(const CipherState& state, std::u16string_view run,
                                   std::u16string_view groupKey, std::u16string_view dayKey) {
  return transformRun(state, run, groupKey, dayKey,
                      [](const KeySchedule& s, char16_t x, int k) -> std::optional<char16_t> {
                        return s.decipher(x, k);
                      });
}

}  // namespace brelix
