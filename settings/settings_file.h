// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Where the user's settings file lies, without Qt: brelix-cli asks before it loads the settings
// reader (and with it Qt), which it needs only when the file is there.
//
// The file is QSettings' for organisation "Brelix", application "brelix", as a user's own file:
// $XDG_CONFIG_HOME/Brelix/brelix.conf, or without XDG_CONFIG_HOME (or with it empty)
// $HOME/.config/Brelix/brelix.conf, HOME tidied as QDir::cleanPath tidies it ("/" where HOME is
// empty or unset). These are the folders QStandardPaths gives for GenericConfigLocation.
//
// Example: with XDG_CONFIG_HOME unset and HOME=/home/ada/, settingsFilePath() ==
// "/home/ada/.config/Brelix/brelix.conf".

#include <string>
#include <string_view>

namespace brelix {

// The names under which Qt finds the settings file; the window also announces them as its own.
inline constexpr std::string_view kOrganizationName = "Brelix";
inline constexpr std::string_view kApplicationName = "brelix";

// UTF-8 where the environment is.
std::string settingsFilePath();

// Whether `path` names something that stat() finds (following links), as QFileInfo::exists
// answers: a settings file that is absent in this sense gives the shipped defaults.
bool settingsFileExists(const std::string& path);

// The path without repeated or trailing separators, "." segments, and ".." segments with what
// they undo, as QDir::cleanPath gives it: "//h//x/../y/" becomes "/h/y". A ".." with nothing
// before it to undo stays ("/../a").
std::string cleanPath(std::string_view path);

}  // namespace brelix
