// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "settings/settings_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace brelix {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// A relative folder would name another file in each folder a program starts in.
bool isAbsolute(std::string_view path) {
  return path.starts_with('/');
}

// The home folder of the user's account, for a session without a usable HOME (`env -i`, a
// service); empty where the user ID has no passwd entry, as in a container started under an
// arbitrary one.
std::string accountHome() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr && found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

// `folder`/`name`, without a second separator after a folder that ends with one ("/").
std::string joined(std::string folder, std::string_view name) {
  if (!folder.ends_with('/')) folder += '/';
  folder += name;
  return folder;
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
  if (!isAbsolute(folder)) {
    std::string home(environment("HOME"));
    if (!isAbsolute(home)) home = accountHome();
    if (!isAbsolute(home)) return {};
    folder = joined(cleanPath(home), ".config");
  }
  return joined(joined(std::move(folder), kOrganizationName),
                std::string(kApplicationName) + ".conf");
}

bool settingsFileExists(const std::string& path) {
  struct stat info = {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace brelix
