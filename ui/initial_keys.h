// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The texts with which the window's key boxes start: InitialGroupKey and InitialKeyOfTheDay of
// the user's settings file, the same two that brelix-cli reads (settings/key_settings.h), read once
// at start-up and never written.

#include <string>
#include <vector>

#include "settings/key_settings.h"

namespace brelix::ui {

struct InitialKeys {
  std::u16string groupKey{kDefaultGroupKey};
  std::u16string dayKey{kDefaultDayKey};
  // One sentence (UTF-8) for each setting that could not be used; its key box starts with the
  // shipped default instead.
  std::vector<std::string> problems;
};

InitialKeys readInitialKeys();

}  // namespace brelix::ui
