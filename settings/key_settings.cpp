// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "settings/key_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "cipher/alphabet.h"
#include "cipher/key_role.h"
#include "settings/ini_file.h"

namespace brelix {
namespace {

// Closes the descriptor on every way out.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Reads the file's bytes up to kSettingsFileLimit and one more into `content`, so that a file
// that grew since its size was asked is not read whole either. Returns the system's reason
// where it cannot be read.
std::optional<std::string> readUpToLimit(int descriptor, std::string& content) {
  char chunk[1 << 16];
  while (content.size() <= static_cast<std::size_t>(kSettingsFileLimit)) {
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string(std::strerror(errno));
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

}  // namespace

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

Result<InitialKey, SettingsError> readInitialKey(KeyRole role) {
  const KeySetting& setting = keySetting(role);
  if (std::optional<InitialKey> shipped = keyWithoutSettingsFile(role)) return *std::move(shipped);
  // A user's own file: no organisation-wide or system-wide file stands in for it.
  std::string file = settingsFilePath();
  const auto refuseFile = [&](SettingsCause cause, std::string detail = {}) {
    return SettingsError{file, std::nullopt, cause, std::move(detail)};
  };
  const auto refuseValue = [&](SettingsCause cause) {
    return SettingsError{file, role, cause, {}};
  };

  // Opening a FIFO or a device for reading could wait for ever, or read without end: it is
  // refused before it is opened, and once more as opened (without waiting), should it have
  // taken the file's place in between.
  struct stat info = {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return refuseFile(SettingsCause::kNotRegularFile);
  }
  if (info.st_size > kSettingsFileLimit) return refuseFile(SettingsCause::kTooLarge);
  const OpenFile opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (opened.get() < 0) return refuseFile(SettingsCause::kUnreadable, std::strerror(errno));
  if (::fstat(opened.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return refuseFile(SettingsCause::kNotRegularFile);
  }
  std::string content;
  if (std::optional<std::string> reason = readUpToLimit(opened.get(), content)) {
    return refuseFile(SettingsCause::kUnreadable, *std::move(reason));
  }
  if (content.size() > static_cast<std::size_t>(kSettingsFileLimit)) {
    return refuseFile(SettingsCause::kTooLarge);
  }

  const IniSetting value = readIniSetting(content, setting.name);
  // Refused rather than read as QSettings would: with U+FFFD for what is not UTF-8, or cut
  // short at a ";".
  if (value.found && !value.utf8) return refuseValue(SettingsCause::kNotUtf8);
  if (value.found && value.cutShort) return refuseValue(SettingsCause::kUnquotedSemicolon);
  if (value.kind == IniSetting::Kind::kAbsent) {
    return InitialKey{std::u16string(setting.shippedDefault), std::move(file)};
  }
  if (value.kind != IniSetting::Kind::kText) return refuseValue(SettingsCause::kNotSingleText);
  // The very rule by which the window refuses a key typed into its box: read anyway, the key
  // would stay in the box without a keyed alphabet, and every Encript would be refused.
  if (!deriveKeyedAlphabet(initCipherState(), role, value.text).ok()) {
    return refuseValue(SettingsCause::kKeyTooLong);
  }
  return InitialKey{value.text, std::move(file)};
}

}  // namespace brelix
