// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/initial_keys.h"

#include <string>

namespace brelix::ui {

InitialKeys readInitialKeys() {
  InitialKeys keys;
  const auto take = [&](KeyRole role, std::u16string& text) {
    Result<InitialKey, SettingsError> key = readInitialKey(role);
    if (key.ok()) {
      text = std::move(key.value().text);
      return;
    }
    // The file as a whole refused for the first key is the same refusal for the second.
    if (!key.error().key && !keys.problems.empty() && keys.problems.back().error == key.error()) {
      keys.problems.back().boxes.push_back(role);
      return;
    }
    keys.problems.push_back({key.error(), {role}});
  };
  take(KeyRole::kGroup, keys.groupKey);
  take(KeyRole::kDay, keys.dayKey);
  return keys;
}

std::string problemText(const SettingsProblem& problem) {
  const SettingsError& error = problem.error;
  std::string text = error.file;
  if (error.key) text += " [" + std::string(keySetting(*error.key).name) + "]";
  text += ": " + causeText(error) + ".\n";
  if (problem.boxes.size() != 1) return text + "Both key boxes start with the shipped defaults.";
  return text + "The " + std::string(keyRole(problem.boxes.front()).label) +
         " box starts with the shipped default.";
}

}  // namespace brelix::ui
