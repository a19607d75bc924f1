// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace brelix {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string cleanPath(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    // A ".." that has nothing before it to undo stays, even after the root.
    if (segment == ".." && !segments.empty() && segments.back() != "..") {
      segments.pop_back();
    } else {
      segments.push_back(segment);
    }
  }
  std::string clean = absolute ? "/" : "";
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (s > 0) clean += '/';
    clean += segments[s];
  }
  return clean.empty() ? "." : clean;
}

std::string settingsFilePath() {
  std::string folder(environment("XDG_CONFIG_HOME"));
  if (folder.empty()) {
    const std::string_view home = environment("HOME");
    folder = cleanPath(home.empty() ? "/" : home) + "/.config";
  }
  return folder + '/' + std::string(kOrganizationName) + '/' + std::string(kApplicationName) +
         ".conf";
}

bool settingsFileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace brelix
