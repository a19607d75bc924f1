// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cipher/alphabet.h"

#include <algorithm>

#include "cipher/text.h"

namespace brelix {

CipherState initCipherState() {
  CipherState state;
  state.NumA = kNumA;
  state.AI = RevStr(kGroupAlphabetSource);
  state.AO = std::u16string(kDayAlphabet);
  return state;
}

std::optional<std::u16string> Hash(std::u16string_view src, std::u16string_view Hstr,
                                   std::size_t Hlen) {
  if (src.empty()) return std::nullopt;
  const std::optional<std::int32_t> seed = StrSumW(src);
  if (!seed) return std::nullopt;

  std::u16string Ax(Hstr);
  std::u16string picked;
  picked.reserve(Hstr.size());
  std::int64_t p = *seed;
  const std::size_t picks = Hstr.size();
  for (std::size_t i = 0; i < picks; ++i) {
    const std::int64_t len = static_cast<std::int64_t>(Ax.size());
    const std::int64_t c = ansiCode(src[i % src.size()]);
    p = ((p + c) % len) + 1;
    // Rotating left by p puts the characters after the pick first, those before it next, and
    // the picked character last, where it is taken off.
    std::rotate(Ax.begin(), Ax.begin() + p, Ax.end());
    picked.push_back(Ax.back());
    Ax.pop_back();
  }
  if (Hlen < picked.size()) picked.erase(0, picked.size() - Hlen);
  return picked;
}

const KeyRoleInfo& keyRole(KeyRole role) {
  static constexpr KeyRoleInfo kGroup{"group key",
                                      "GROK",
                                      kGroupKeyFillIn,
                                      CipherError::kGroupKeyTooLong,
                                      "The group key (GROK) is too long.",
                                      &CipherState::AI,
                                      &CipherState::GAS};
  static constexpr KeyRoleInfo kDay{"key of the day",
                                    "KOD",
                                    kDayKeyFillIn,
                                    CipherError::kDayKeyTooLong,
                                    "The key of the day (KOD) is too long.",
                                    &CipherState::AO,
                                    &CipherState::KAS};
  return role == KeyRole::kGroup ? kGroup : kDay;
}

Result<DerivedKey> deriveKeyedAlphabet(const CipherState& state, KeyRole role,
                                       std::u16string_view boxText) {
  const KeyRoleInfo& info = keyRole(role);
  DerivedKey key;
  key.boxText = std::u16string(boxText.empty() ? info.fillIn : boxText);
  std::optional<std::u16string> keyed = Hash(key.boxText, state.*info.base, kNumA);
  if (!keyed) return info.tooLong;
  key.keyedAlphabet = std::move(*keyed);
  return key;
}

void applyDerivedKey(CipherState& state, KeyRole role, const DerivedKey& key) {
  state.*keyRole(role).keyed = key.keyedAlphabet;
}

Result<CipherState> makeCipherState(std::u16string& groupKey, std::u16string& dayKey) {
  CipherState state = initCipherState();
  const std::pair<KeyRole, std::u16string*> keys[] = {{KeyRole::kGroup, &groupKey},
                                                      {KeyRole::kDay, &dayKey}};
  for (auto [role, text] : keys) {
    Result<DerivedKey> key = deriveKeyedAlphabet(state, role, *text);
    if (!key.ok()) return key.error();
    applyDerivedKey(state, role, key.value());
    *text = key.value().boxText;
  }
  return state;
}

}  // namespace brelix
