// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/cores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace brelix {
namespace {

namespace fs = std::filesystem;

// A cgroup file tree in a folder of its own: each file given by its path under the root.
class CgroupTree {
 public:
  explicit CgroupTree(const std::map<std::string, std::string>& files) {
    // The process id keeps apart test processes running side by side, and the counter the trees
    // within one process.
    root_ = fs::temp_directory_path() /
            ("brelix-cores-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
    for (const auto& [path, text] : files) {
      // ofstream does not create folders, so the parents come first.
      fs::create_directories((root_ / path).parent_path());
      // The temporary stream closes at the end of the statement, which flushes the text before
      // quotaCores() reads it.
      std::ofstream(root_ / path) << text;
    }
    // With no files the loop makes nothing; this still gives root() an existing folder.
    fs::create_directories(root_);
  }
  ~CgroupTree() { fs::remove_all(root_); }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
  static inline int count_ = 0;
};

// One row of the table: files and selfCgroup go in, cores is the expected answer, and what names
// the row in a failure message.
struct QuotaCase {
  const char* what;
  std::map<std::string, std::string> files;
  const char* selfCgroup;
  std::optional<unsigned> cores;
};

// Files missing along the path count as no limit. In the /docker/abc row neither that folder nor
// /docker exists under cpu, so the walk climbs to cpu itself and finds 300000 / 100000 = 3.
TEST(CoresTest, TheQuotaIsTheTightestAlongTheGroupsPathRoundedUp) {
  const QuotaCase cases[] = {
      {"no files", {}, "0::/user.slice/brelix\n", std::nullopt},
      {"v2, no quota",
       {{"user.slice/brelix/cpu.max", "max 100000\n"}},
       "0::/user.slice/brelix\n",
       std::nullopt},
      {"v2, two cores", {{"cpu.max", "200000 100000\n"}}, "0::/\n", 2},
      {"v2, 1.5 cores rounds up", {{"a/cpu.max", "150000 100000\n"}}, "0::/a\n", 2},
      {"v2, a tenth of a core is one", {{"a/cpu.max", "10000 100000\n"}}, "0::/a\n", 1},
      {"v2, the parent's is tighter",
       {{"a/cpu.max", "300000 100000\n"}, {"a/b/cpu.max", "max 100000\n"}},
       "0::/a/b\n",
       3},
      {"v2, the group's is tighter",
       {{"a/cpu.max", "800000 100000\n"}, {"a/b/cpu.max", "400000 100000\n"}},
       "0::/a/b\n",
       4},
      {"v2, unreadable text", {{"a/cpu.max", "lots\n"}}, "0::/a\n", std::nullopt},
      {"v1, no quota",
       {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
       "2:cpu,cpuacct:/\n",
       std::nullopt},
      // A container's own group, mounted where the host's path does not lead.
      {"v1, three cores above the host's path",
       {{"cpu/cpu.cfs_quota_us", "300000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
       "5:memory:/docker/abc\n2:cpu,cpuacct:/docker/abc\n",
       3},
      {"v1, another controller's group is not read",
       {{"cpu/cpu.cfs_quota_us", "300000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
       "2:cpuacct:/\n",
       std::nullopt},
      {"v1 and v2, the tighter",
       {{"cpu.max", "500000 100000\n"},
        {"cpu/cpu.cfs_quota_us", "200000\n"},
        {"cpu/cpu.cfs_period_us", "100000\n"}},
       "1:cpu:/\n0::/\n",
       2},
  };
  for (const QuotaCase& c : cases) {
    // The tree is removed at the end of each pass, so no row sees another's files.
    const CgroupTree tree(c.files);
    EXPECT_EQ(quotaCores(tree.root(), c.selfCgroup), c.cores) << c.what;
  }
}

TEST(CoresTest, UsableCoresAreAtMostTheAffinityMasks) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // ASSERT ends the test here, as the bounds below mean nothing without a mask.
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  const unsigned cores = usableCores();
  // Only bounds are checked, because a quota on the machine running the test may bring the result
  // below the mask's count.
  EXPECT_GE(cores, 1u);
  EXPECT_LE(cores, static_cast<unsigned>(CPU_COUNT(&mask)));
}

}  // namespace
}  // namespace brelix
