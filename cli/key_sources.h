// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Where brelix-cli finds its two keys. Each key comes from the first of these that gives it:
//
//   1. a key file (--grok-file / --kod-file): its UTF-8 text, one final LF or CR LF removed;
//   2. the environment variable BRELIX_GROK / BRELIX_KOD (set but empty is an empty key);
//   3. the user's settings file (settings/key_settings.h), which also holds the defaults.
//
// A key is never taken from the command line, where other users of the machine could read it.

#include <cstddef>
#include <string>

#include "cipher/alphabet.h"
#include "cipher/result.h"
#include "cli/cli_error.h"

namespace brelix {

// A key file longer than this is refused as soon as the reading passes it: no person's key is
// that long, and an endless source such as /dev/zero would otherwise fill the memory.
inline constexpr std::size_t kKeyFileLimit = std::size_t{64} << 10;

struct Key {
  std::u16string text;
  // For messages: "grok.txt (--grok-file)", "BRELIX_KOD", or the setting,
  // "/home/ann/.config/Brelix/brelix.conf [InitialGroupKey]"; file names quoted (quoteName).
  std::string where;
};

// Reads the key of `role`, from the file `path` when it is not empty. Fails with status 1 when
// the source is unreadable, not UTF-8 or too long.
Result<Key, CliError> readKey(KeyRole role, const std::string& path);

// A key that the engine refused, named by its source, status 1: e.g. "BRELIX_KOD: The key of
// the day (KOD) is too long." An error that names no key is its sentence alone.
CliError refusedKey(CipherError error, const Key& groupKey, const Key& dayKey);

}  // namespace brelix
