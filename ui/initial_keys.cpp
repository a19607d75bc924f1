// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "ui/initial_keys.h"

#include <string>

#include "cipher/key_role.h"

namespace brelix::ui {

InitialKeys readInitialKeys() {
  InitialKeys keys;
  std::string fileRefused;  // the refusal of the whole file, which both keys report alike
  const auto take = [&](KeyRole role, std::u16string& text) {
    Result<InitialKey, SettingsError> key = readInitialKey(role);
    if (key.ok()) {
      text = std::move(key.value().text);
      return;
    }
    const std::string problem = key.error().where + ": " + key.error().message + ".";
    if (problem == fileRefused) {
      keys.problems.back() = problem + "\nBoth key boxes start with the shipped defaults.";
      return;
    }
    if (key.error().where.find(" [") == std::string::npos) fileRefused = problem;
    keys.problems.push_back(problem + "\nThe " + std::string(keyRole(role).label) +
                            " box starts with the shipped default.");
  };
  take(KeyRole::kGroup, keys.groupKey);
  take(KeyRole::kDay, keys.dayKey);
  return keys;
}

}  // namespace brelix::ui
