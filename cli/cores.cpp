// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/file_descriptor.h"

namespace brelix {
namespace {

// By read(2), and parsed without streams: the first stream of a run sets up its locale, which
// took most of the time that counting the cores took at every start.
std::optional<std::string> fileText(const std::string& path) {
  const FileDescriptor file = openForReading(path.c_str());
  if (!file.valid()) return std::nullopt;
  std::string text;
  char part[4096];
  for (;;) {
    const ssize_t got = readSome(file.get(), part, sizeof part);
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(part, static_cast<std::size_t>(got));
  }
}

// Parses the leading number and ignores what follows, so "300000\n" gives 300000 without trimming.
// Empty text, text that does not start with a number and values beyond 64 bits give nullopt.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// A quota of QUOTA microseconds in every PERIOD, in whole cores rounded up; none where either is
// not a positive number ("max", -1).
std::optional<unsigned> coresOf(std::string_view quota, std::string_view period) {
  const std::optional<std::int64_t> q = number(quota), p = number(period);
  if (!q || !p || *q <= 0 || *p <= 0) return std::nullopt;
  // Adding period - 1 before the division rounds up: 150000 over 100000 is 249999 / 100000 = 2,
  // and 10000 over 100000 gives 1.
  return static_cast<unsigned>(std::max<std::int64_t>((*q + *p - 1) / *p, 1));
}

// cgroup v2: "QUOTA PERIOD" in one file.
std::optional<unsigned> cpuMax(const std::string& folder) {
  const std::optional<std::string> text = fileText(folder + "/cpu.max");
  if (!text) return std::nullopt;
  const std::string_view words = *text;
  const std::size_t gap = words.find(' ');
  if (gap == std::string_view::npos) return std::nullopt;
  return coresOf(words.substr(0, gap), words.substr(gap + 1));
}

// cgroup v1: the two in files of their own.
std::optional<unsigned> cfsQuota(const std::string& folder) {
  const std::optional<std::string> quota = fileText(folder + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = fileText(folder + "/cpu.cfs_period_us");
  return quota && period ? coresOf(*quota, *period) : std::nullopt;
}

// nullopt stands for no limit, so the other side wins; std::min on the optionals themselves would
// pick nullopt as the lowest.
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
    // After /a/b come /a and then the empty path, which reads base itself. A group without a
    // readable quota does not stop the walk.
    path.erase(path.find_last_of('/'));
  }
}

}  // namespace

std::optional<unsigned> quotaCores(const std::string& root, std::string_view selfCgroup) {
  std::optional<unsigned> cores;
  while (!selfCgroup.empty()) {
    const std::size_t end = std::min(selfCgroup.find('\n'), selfCgroup.size());
    const std::string line(selfCgroup.substr(0, end));
    selfCgroup.remove_prefix(std::min(end + 1, selfCgroup.size()));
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
  // A quota is at least 1, so it cannot turn a readable mask into the 0 that means failure.
  return quota ? std::min(cores, *quota) : cores;
}

}  // namespace brelix
