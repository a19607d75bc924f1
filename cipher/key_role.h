// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The two keys and what the system calls each of them. Every place that treats the group key
// and the key of the day alike, but with their own names, texts and alphabets, reads them here.
//
// Example: keyRole(KeyRole::kDay).label == "KOD", and deriving an empty key of the day gives
// its box the fill-in text keyRole(KeyRole::kDay).fillIn, u"Vvinu w Qui!".

#include <string>
#include <string_view>

#include "cipher/result.h"

namespace brelix {

struct CipherState;

enum class KeyRole { kGroup, kDay };

inline constexpr KeyRole kKeyRoles[] = {KeyRole::kGroup, KeyRole::kDay};

// One of the cipher state's alphabets (state.*alphabet).
using StateAlphabet = std::u16string CipherState::*;

struct KeyRoleInfo {
  std::string_view name;         // "group key": in sentences
  std::string_view label;        // "GROK": the label beside the key box
  std::u16string_view fillIn;    // what an empty key box receives before its derivation
  CipherError tooLong;           // a key whose weighted sum would pass the limit
  std::string_view tooLongText;  // the sentence for tooLong
  StateAlphabet base;            // the base alphabet the key rearranges: AI or AO
  StateAlphabet keyed;           // the keyed alphabet it gives: GAS or KAS
};

const KeyRoleInfo& keyRole(KeyRole role);

}  // namespace brelix
