// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The texts with which the window's key boxes start: InitialGroupKey and InitialKeyOfTheDay of
// the user's settings file, the same two that brelix-cli reads (settings/key_settings.h), read once
// at start-up and never written.

#include <string>
#include <vector>

#include "cipher/key_role.h"
#include "settings/key_settings.h"

namespace brelix::ui {

// A setting that could not be used, and the key boxes that start with their shipped defaults
// instead: both of them for a refusal of the file as a whole that both keys met.
struct SettingsProblem {
  SettingsError error;
  std::vector<KeyRole> boxes;
  bool operator==(const SettingsProblem&) const = default;
};

struct InitialKeys {
  std::u16string groupKey{kDefaultGroupKey};
  std::u16string dayKey{kDefaultDayKey};
  std::vector<SettingsProblem> problems;  // in the order of the keys, each refusal once
};

InitialKeys readInitialKeys();

// What the window's message box says of `problem`, UTF-8: where, why, and which box keeps its
// shipped default.
// Example: "/home/ann/.config/Brelix/brelix.conf [InitialKeyOfTheDay]: the value is not a single
// text; put it in double quotes.\nThe KOD box starts with the shipped default."
std::string problemText(const SettingsProblem& problem);

}  // namespace brelix::ui
