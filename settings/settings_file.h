// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// Where the user's settings file lies, the same for both programs, so that they always read one
// file.
//
// The file is the user's own one for organisation "Brelix", application "brelix", found by the
// XDG Base Directory rules alone (Qt's lookup is not asked: before 6.8 it takes a relative
// XDG_CONFIG_HOME, which names another file in each folder a program starts in):
//   1. $XDG_CONFIG_HOME/Brelix/brelix.conf, XDG_CONFIG_HOME as written, when it is an absolute
//      path;
//   2. otherwise (XDG_CONFIG_HOME unset, empty or relative) $HOME/.config/Brelix/brelix.conf,
//      HOME tidied by cleanPath, when HOME is an absolute path;
//   3. otherwise (HOME unset, empty or relative) the same under the home folder of the passwd
//      entry of the real user ID, when the entry has an absolute one;
//   4. otherwise none: the empty path, which settingsFileExists() never finds, so both programs
//      take the shipped keys.
// No folder is doubled as a separator: with HOME=/ the file is "/.config/Brelix/brelix.conf".
//
// Example: with XDG_CONFIG_HOME=rel/conf and HOME=/home/ada/, settingsFilePath() ==
// "/home/ada/.config/Brelix/brelix.conf".

#include <string>
#include <string_view>

namespace brelix {

// The names under which the settings file is found; the window also announces them as its own.
inline constexpr std::string_view kOrganizationName = "Brelix";
inline constexpr std::string_view kApplicationName = "brelix";

// UTF-8 where the environment is; empty where rule 4 above gives no file. Reads the environment
// (and the passwd entry, for rule 3) at each call.
std::string settingsFilePath();

// Whether `path` names something that stat() finds (following links), as QFileInfo::exists
// answers: a settings file that is absent in this sense gives the shipped defaults. False for
// the empty path.
bool settingsFileExists(const std::string& path);

// The path without repeated or trailing separators, "." segments, and ".." segments with what
// they undo, as QDir::cleanPath gives it: "//h//x/../y/" becomes "/h/y". A ".." with nothing
// before it to undo stays ("/../a").
std::string cleanPath(std::string_view path);

}  // namespace brelix
