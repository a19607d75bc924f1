// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The initial keys of the user's settings file for brelix-cli, as settings/key_settings.h reads
// them, with the reader loaded only when the file exists: without a settings file brelix-cli
// starts without Qt.
//
// The reader is the module settings.so, found relative to brelix-cli's own file (as the build
// lays it out and the install puts it: ../lib/<multiarch>/brelix/ beside ../bin/), never through
// the environment.

#include <optional>
#include <string>

#include "cipher/key_role.h"
#include "cli/cli_error.h"
#include "settings/key_settings.h"

namespace brelix {

// The settings file as brelix-cli names it, quoted as every file name is, and the key's name
// when a refusal or a key is of one key's value: "'/home/ada/.config/Brelix/brelix.conf'
// [InitialGroupKey]".
std::string settingWhere(const std::string& file, std::optional<KeyRole> key);

// As readInitialKey, with a refused setting put into brelix-cli's words; also refused when the
// settings file exists but its reader cannot be loaded.
Result<InitialKey, CliError> readInitialKeyFromSettings(KeyRole role);

}  // namespace brelix
