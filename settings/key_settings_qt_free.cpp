// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The parts of settings/key_settings.h that need no Qt: the settings' names and defaults (also as
// the key where there is no settings file) and the words for a refused setting, which brelix-cli
// uses without loading the reader.
#include "settings/key_settings.h"

#include "cipher/key_role.h"

namespace brelix {

std::optional<InitialKey> keyWithoutSettingsFile(KeyRole role) {
  std::string file = settingsFilePath();
  if (settingsFileExists(file)) return std::nullopt;
  return InitialKey{std::u16string(keySetting(role).shippedDefault), std::move(file)};
}

const KeySetting& keySetting(KeyRole role) {
  static constexpr KeySetting kGroup{kGroupKeySetting, kDefaultGroupKey};
  static constexpr KeySetting kDay{kDayKeySetting, kDefaultDayKey};
  return role == KeyRole::kGroup ? kGroup : kDay;
}

std::string causeText(const SettingsError& error) {
  switch (error.cause) {
    case SettingsCause::kNotRegularFile:
      return "the settings file is not a regular file";
    case SettingsCause::kUnreadable:
      return error.detail.empty() ? "cannot read the settings file"
                                  : "cannot read the settings file: " + error.detail;
    case SettingsCause::kMalformed:
      return "the settings file is malformed";
    case SettingsCause::kTooLarge:
      return "the settings file is larger than 1 MiB, which two keys never need";
    case SettingsCause::kNotUtf8:
      return "the value is not valid UTF-8; save the settings file as UTF-8";
    case SettingsCause::kUnquotedSemicolon: {
      std::string text =
          "the value holds a \";\" outside double quotes, where the settings file cuts it as a "
          "comment; put the value in double quotes";
      if (error.key) text += ", as in " + std::string(keySetting(*error.key).name) + "=\"...\"";
      return text;
    }
    case SettingsCause::kNotSingleText:
      return "the value is not a single text; put it in double quotes";
    case SettingsCause::kKeyTooLong: {
      if (!error.key) break;
      const KeyRoleInfo& role = keyRole(*error.key);
      return "the " + std::string(role.name) + " (" + std::string(role.label) +
             ") is too long for the cipher; write a shorter key";
    }
  }
  return "the setting cannot be used";
}

}  // namespace brelix
