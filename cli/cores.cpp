// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace brelix {
namespace {

std::optional<std::string> fileText(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<unsigned> coresOf(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  return static_cast<unsigned>(std::max<std::int64_t>((quota + period - 1) / period, 1));
}

// cgroup v2: "max 100000" (none) or "QUOTA PERIOD".
std::optional<unsigned> cpuMax(const std::string& folder) {
  const std::optional<std::string> text = fileText(folder + "/cpu.max");
  if (!text) return std::nullopt;
  std::istringstream words(*text);
  std::string quota, period;
  words >> quota >> period;
  const std::optional<std::int64_t> q = number(quota), p = number(period);
  return q && p ? coresOf(*q, *p) : std::nullopt;
}

// cgroup v1: a quota of -1 is none.
std::optional<unsigned> cfsQuota(const std::string& folder) {
  const std::optional<std::string> quota = fileText(folder + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = fileText(folder + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  const std::optional<std::int64_t> q = number(*quota), p = number(*period);
  return q && p ? coresOf(*q, *p) : std::nullopt;
}

std::optional<unsigned> smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The tightest quota on `path` (a group, "/..." from /proc/self/cgroup) and its ancestors.
template <typename Read>
std::optional<unsigned> alongPath(const std::string& base, std::string path, const Read& read) {
  std::optional<unsigned> cores;
  for (;;) {
    cores = smaller(cores, read(base + path));
    if (path.empty() || path == "/") return cores;
    path.erase(path.find_last_of('/'));
  }
}

}  // namespace

std::optional<unsigned> quotaCores(const std::string& root, std::string_view selfCgroup) {
  std::optional<unsigned> cores;
  std::istringstream lines{std::string(selfCgroup)};
  for (std::string line; std::getline(lines, line);) {
    // hierarchy-ID:controllers:path; the path may hold colons itself.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      cores = smaller(cores, alongPath(root, path, cpuMax));
    } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
      cores = smaller(cores, alongPath(root + "/cpu", path, cfsQuota));
    }
  }
  return cores;
}

unsigned usableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 0;
  const auto cores = static_cast<unsigned>(CPU_COUNT(&mask));
  const std::optional<std::string> self = fileText("/proc/self/cgroup");
  const std::optional<unsigned> quota = self ? quotaCores("/sys/fs/cgroup", *self) : std::nullopt;
  return quota ? std::min(cores, *quota) : cores;
}

}  // namespace brelix
