// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/settings_reader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "settings/settings_module.h"

namespace brelix {
namespace {

// The folder that holds the running program's file; empty where the system does not tell.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof path) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/'));
}

// Where the module is read from: the folder that the install puts it in, found from the
// program's own; the installed one where the system does not tell where the program lies.
std::string settingsModulePath() {
  const std::string folder = programFolder();
  if (folder.empty()) return BRELIX_SETTINGS_MODULE_INSTALLED;
  return folder + '/' + BRELIX_SETTINGS_MODULE_FROM_PROGRAM;
}

Result<const SettingsModule*, CliError> loadModule() {
  const std::string path = settingsModulePath();
  // Loaded once and kept: Qt is not made to be unloaded.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto failed = [&] {
    const char* reason = ::dlerror();
    return CliError{kExitRefused, "cannot load the settings reader " + quoteName(path) +
                                      (reason != nullptr ? std::string(": ") + reason : "")};
  };
  if (module == nullptr) return failed();
  const auto entry = reinterpret_cast<SettingsModuleEntry>(::dlsym(module, kSettingsModuleEntry));
  if (entry == nullptr) return failed();
  return entry();
}

}  // namespace

std::string settingWhere(const std::string& file, std::optional<KeyRole> key) {
  std::string where = quoteName(file);
  if (key) where += " [" + std::string(keySetting(*key).name) + "]";
  return where;
}

Result<InitialKey, CliError> readInitialKeyFromSettings(KeyRole role) {
  if (std::optional<InitialKey> shipped = keyWithoutSettingsFile(role)) return *std::move(shipped);
  static const Result<const SettingsModule*, CliError> module = loadModule();
  if (!module.ok()) return module.error();
  Result<InitialKey, SettingsError> setting = module.value()->readInitialKey(role);
  if (!setting.ok()) {
    const SettingsError& error = setting.error();
    return CliError{kExitRefused, settingWhere(error.file, error.key) + ": " + causeText(error)};
  }
  return std::move(setting).value();
}

}  // namespace brelix
