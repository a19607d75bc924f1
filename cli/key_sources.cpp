// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/key_sources.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/key_role.h"
#include "cli/file_descriptor.h"
#include "cli/text_io.h"
#include "settings/key_settings.h"

namespace brelix {
namespace {

// The settings file as brelix-cli names it, quoted as every file name is, and the key's name
// when a refusal or a key is of one key's value: "'/home/ada/.config/Brelix/brelix.conf'
// [InitialGroupKey]".
std::string settingWhere(const std::string& file, std::optional<KeyRole> key) {
  std::string where = quoteName(file);
  if (key) where += " [" + std::string(keySetting(*key).name) + "]";
  return where;
}

CliError invalidUtf8(const std::string& where, std::uint64_t offset) {
  return {kExitRefused, where + ": invalid UTF-8 at byte offset " + std::to_string(offset)};
}

// The bytes of a key file, up to one byte past the limit. A pipe or FIFO is read as it comes.
Result<std::string, CliError> readKeyBytes(const std::string& path, const std::string& where) {
  FileDescriptor file = openForReading(path.c_str());
  if (!file.valid()) return systemError("cannot open " + where, errno);
  std::string bytes(kKeyFileLimit + 1, '\0');
  std::size_t size = 0;
  while (size < bytes.size()) {
    const ssize_t got = readSome(file.get(), bytes.data() + size, bytes.size() - size);
    if (got < 0) return systemError("cannot read " + where, errno);
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  if (size > kKeyFileLimit) {
    return CliError{kExitRefused, where + ": longer than " + std::to_string(kKeyFileLimit) +
                                      " bytes, which no key is"};
  }
  bytes.resize(size);
  return bytes;
}

// How each key is named on the command line and in the environment.
struct KeySource {
  std::string_view option;
  const char* variable;
};

const KeySource& keySource(KeyRole role) {
  static constexpr KeySource kGroup{"--grok-file", "BRELIX_GROK"};
  static constexpr KeySource kDay{"--kod-file", "BRELIX_KOD"};
  return role == KeyRole::kGroup ? kGroup : kDay;
}

Result<Key, CliError> readKeyFile(KeyRole role, const std::string& path) {
  Key key;
  key.where = quoteName(path) + " (" + std::string(keySource(role).option) + ")";
  Result<std::string, CliError> bytes = readKeyBytes(path, key.where);
  if (!bytes.ok()) return bytes.error();
  // Editors that save UTF-8 may begin it with a byte-order mark, which no one typed as a key.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string_view body = bytes.value();
  const std::uint64_t marked = body.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  body.remove_prefix(marked);
  Result<std::u16string, Utf8Error> text = decodeUtf8(body, LineBreaks::kExact);
  if (!text.ok()) return invalidUtf8(key.where, marked + text.error().offset);
  key.text = std::move(text).value();
  // A key file is a text file, and editors end its line.
  if (key.text.ends_with(u"\r\n")) {
    key.text.erase(key.text.size() - 2);
  } else if (key.text.ends_with(u'\n')) {
    key.text.pop_back();
  }
  return key;
}

}  // namespace

Result<Key, CliError> readKey(KeyRole role, const std::string& path) {
  if (!path.empty()) return readKeyFile(role, path);

  const char* variable = keySource(role).variable;
  if (const char* value = std::getenv(variable)) {
    Key key;
    key.where = variable;
    Result<std::u16string, Utf8Error> text = decodeUtf8(value, LineBreaks::kExact);
    if (!text.ok()) return invalidUtf8(key.where, text.error().offset);
    key.text = std::move(text).value();
    return key;
  }

  Result<InitialKey, SettingsError> setting = readInitialKey(role);
  if (!setting.ok()) {
    const SettingsError& error = setting.error();
    return CliError{kExitRefused, settingWhere(error.file, error.key) + ": " + causeText(error)};
  }
  return Key{std::move(setting.value().text), settingWhere(setting.value().file, role)};
}

CliError refusedKey(CipherError error, const Key& groupKey, const Key& dayKey) {
  const Key* refused = error == keyRole(KeyRole::kGroup).tooLong ? &groupKey
                       : error == keyRole(KeyRole::kDay).tooLong ? &dayKey
                                                                 : nullptr;
  std::string message(errorMessage(error));
  if (refused == nullptr) return {kExitRefused, std::move(message)};
  return {kExitRefused, refused->where + ": " + message};
}

}  // namespace brelix
