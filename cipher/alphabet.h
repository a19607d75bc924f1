// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The two base alphabets, the cipher state and key derivation.
//
// Each key text rearranges a base alphabet into a keyed alphabet with Hash: the group key (box
// GROK) turns AI into GAS, the key of the day (box KOD) turns AO into KAS.

#include <optional>
#include <string>
#include <string_view>

#include "cipher/key_role.h"
#include "cipher/result.h"

namespace brelix {

// The size of every alphabet.
constexpr int kNumA = 94;

// The base alphabet orders are part of the cipher-text format: cipher text made under one pair
// deciphers only under the same pair. They must never change.
//
// AI is this text reversed; it holds each code 32..125 (space to "}") once.
inline constexpr std::u16string_view kGroupAlphabetSource =
    u"OkEq(G2}`J9I&fT1<ago^AMS7?dpv0RuP#X*F$Y[U:h|.Ly>WCjNic'@Z\" "
    u"sD!w)-BH\\n/6ltV%{=x4mK5,Qr3ez];b+8_";
// AO as it stands; it holds each code 33..126 ("!" to "~") once.
inline constexpr std::u16string_view kDayAlphabet =
    u"/xih~4rve3G:!\\(J?j|RH+^`fF'#gc91TmukMXA6-o_=C.dEpV$O<Z5N&%qt)70U{YW*BblnP[]yL@,KSw>z8a"
    u"}sD2I\";Q";

// The texts that an empty key box receives before its keyed alphabet is derived.
inline constexpr std::u16string_view kGroupKeyFillIn = u" - - - ";
inline constexpr std::u16string_view kDayKeyFillIn = u"Vvinu w Qui!";

// The cipher state that the window owns. Ax, the working alphabet of Hash, lives inside Hash.
struct CipherState {
  int NumA = 0;
  std::u16string AI;   // group alphabet
  std::u16string AO;   // day alphabet
  std::u16string GAS;  // keyed group alphabet; empty until derived
  std::u16string KAS;  // keyed day alphabet; empty until derived
};

// The first part of start-up: NumA, AI and AO set; GAS and KAS still empty.
CipherState initCipherState();

// Rearranges `Hstr` under the key text `src` and returns the last `Hlen` picked characters (all
// of them when Hlen >= Hstr.size()). Each of the Hstr.size() picks counts forward from the
// character after the previous pick over the characters left, by the next key character's code;
// the first pick starts from StrSumW(src).
// Returns nullopt when `src` is empty or has no weighted sum (too long).
std::optional<std::u16string> Hash(std::u16string_view src, std::u16string_view Hstr,
                                   std::size_t Hlen);

struct DerivedKey {
  std::u16string boxText;        // what the key box holds afterwards
  std::u16string keyedAlphabet;  // GAS for the group key, KAS for the key of the day
};

// What Grok_LostFocus and Kod_LostFocus do, as a pure function: an empty box text becomes the
// role's fill-in text (a text of spaces is not empty), then the keyed alphabet is Hash of the
// box text over the state's AI (group) or AO (day).
// REQUIRES: state.AI and state.AO set, as initCipherState sets them.
// Fails with kGroupKeyTooLong or kDayKeyTooLong when the key's weighted sum would pass the limit.
Result<DerivedKey> deriveKeyedAlphabet(const CipherState& state, KeyRole role,
                                       std::u16string_view boxText);

// Sets GAS or KAS from a derivation.
void applyDerivedKey(CipherState& state, KeyRole role, const DerivedKey& key);

// A ready cipher state in one call, for callers without key boxes: initCipherState, then both
// keys derived, group key first. The texts that the derivations leave (fill-in texts for empty
// keys) are written back into `groupKey` and `dayKey`: they are the key texts from then on.
// Fails on the first refused key.
Result<CipherState> makeCipherState(std::u16string& groupKey, std::u16string& dayKey);

}  // namespace brelix
