// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The settings reader as a loadable module, for brelix-cli: loading Qt takes several times as
// long as enciphering a short message, and the reader needs it only when the settings file
// exists (settings/settings_file.h). The module is built by the same build as the program that
// loads it, so C++ types cross between them as they do within one program.
//
// Example: a program that finds the module's kSettingsModuleEntry with dlsym calls it, and
// through the table it returns reads a key as settings/key_settings.h does:
// entry()->readInitialKey(KeyRole::kGroup).

#include "cipher/key_role.h"
#include "cipher/result.h"
#include "settings/key_settings.h"

namespace brelix {

struct SettingsModule {
  Result<InitialKey, SettingsError> (*readInitialKey)(KeyRole role);
};

// The name of the module's one exported function, which returns its table.
inline constexpr const char* kSettingsModuleEntry = "brelixSettingsModule";
using SettingsModuleEntry = const SettingsModule* (*)();

}  // namespace brelix
