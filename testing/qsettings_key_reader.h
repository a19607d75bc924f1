// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// readInitialKey (settings/key_settings.h) done on QSettings, for tests that hold the Qt-free
// reader to QSettings' answers: the same value, or the same refusal, for every settings file.

#include "cipher/key_role.h"
#include "cipher/result.h"
#include "settings/key_settings.h"

namespace brelix::testing {

Result<InitialKey, SettingsError> readInitialKeyWithQSettings(KeyRole role);

}  // namespace brelix::testing
