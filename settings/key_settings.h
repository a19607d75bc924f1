// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The only settings of Brelix: the initial group key and the initial key of the day, in the
// user's settings file (QSettings' INI format, organisation "Brelix", application "brelix"; on
// Linux ~/.config/Brelix/brelix.conf, or under an absolute $XDG_CONFIG_HOME:
// settings/settings_file.h). They are read, never written, without Qt (settings/ini_file.h), by
// the window and brelix-cli alike.
//
// A value that holds ";" or "," must be written in double quotes: unquoted, INI files take ";"
// as the start of a comment and "," as a list separator. Such a value is refused rather than
// read cut short, and so is a value that is not UTF-8, a key that the window would refuse as too
// long, and a file larger than kSettingsFileLimit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/alphabet.h"
#include "cipher/key_role.h"
#include "cipher/result.h"
#include "settings/settings_file.h"

namespace brelix {

inline constexpr std::string_view kGroupKeySetting = "InitialGroupKey";
inline constexpr std::string_view kDayKeySetting = "InitialKeyOfTheDay";

// The shipped defaults, for a settings file that does not hold the key. Spelled once, as
// ASCII string literals, so that brelix-cli's help and the page's markup take them in as well.
#define BRELIX_DEFAULT_GROUP_KEY "Heron#2"
#define BRELIX_DEFAULT_DAY_KEY "Fri; 08/6"
inline constexpr std::u16string_view kDefaultGroupKey = u"" BRELIX_DEFAULT_GROUP_KEY;
inline constexpr std::u16string_view kDefaultDayKey = u"" BRELIX_DEFAULT_DAY_KEY;

// A settings file larger than this is refused unread: two keys never need it, and reading an
// endless or huge file would hold up the start.
inline constexpr std::int64_t kSettingsFileLimit = std::int64_t{1} << 20;

// What the settings file holds for each key: the setting's name and its shipped default.
// Example: keySetting(KeyRole::kDay).name == "InitialKeyOfTheDay".
struct KeySetting {
  std::string_view name;
  std::u16string_view shippedDefault;
};
const KeySetting& keySetting(KeyRole role);

struct InitialKey {
  std::u16string text;  // the setting's text, or the shipped default when it is absent
  // UTF-8: the settings file it was looked up in, for messages; empty where no home folder
  // gives one (settingsFilePath).
  std::string file;
};

// Why a setting gives no text.
enum class SettingsCause {
  kNotRegularFile,     // the file as a whole: a FIFO, a device, a folder
  kUnreadable,         // the file as a whole could not be opened or read
  kTooLarge,           // the file as a whole is larger than kSettingsFileLimit
  kNotUtf8,            // the key's value
  kUnquotedSemicolon,  // the key's value holds a ";" outside double quotes
  kNotSingleText,      // the key's value is a list or another kind of value
  kKeyTooLong,         // the key's value has no weighted sum, as a key box's text would be refused
};

// A refused setting, as fields: each program puts them together where it shows them (the
// window's message box, brelix-cli's line on standard error), quoting the file as it needs.
struct SettingsError {
  std::string file;  // UTF-8: the settings file
  // The key whose value is refused; none when the file as a whole is refused, which both keys
  // then report alike.
  std::optional<KeyRole> key;
  SettingsCause cause;
  std::string detail;  // UTF-8: the system's reason for kUnreadable when it gave one, else empty
  bool operator==(const SettingsError&) const = default;
};

// Why the setting gives no text and how to mend it, as one clause without the file or a final
// full stop (the setting's name only in the example of a mend; a key too long is named as its
// box is, "the group key (GROK)"). UTF-8.
// Example: causeText({file, KeyRole::kDay, SettingsCause::kNotSingleText}) ==
// "the value is not a single text; put it in double quotes".
std::string causeText(const SettingsError& error);

// The shipped default of `role`, where there is no settings file (settingsFileExists); nothing
// where there is one.
std::optional<InitialKey> keyWithoutSettingsFile(KeyRole role);

// Reads the initial key of `role`; without a settings file, or without the key in it, the
// shipped default. Fails when the settings file is not a regular file (a FIFO is refused
// without being opened, so the call never waits), is larger than kSettingsFileLimit (refused
// without being read), cannot be read or parsed, or when the value holds a ";" outside double
// quotes, is not valid UTF-8, is not a single text (an unquoted list, for example), or is a key
// too long for the cipher (deriveKeyedAlphabet refuses it). A key that is read can therefore
// always be derived. Never writes the file.
Result<InitialKey, SettingsError> readInitialKey(KeyRole role);

}  // namespace brelix
