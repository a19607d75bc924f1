// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// How many threads brelix-cli's runs may keep busy: the cores of its affinity mask (fewer than
// the machine's under taskset or a cgroup's cpuset), and no more than its control group's CPU
// quota lets it use at once (a container started with --cpus=2, a systemd unit with
// CPUQuota=200%). Threads beyond the quota would only take turns, and those that wait spin for
// a moment first, which a quota counts.
//
// Example: 15 cores in the mask and cpu.max "150000 100000" (1.5 cores) give 2.

#include <optional>
#include <string>
#include <string_view>

namespace brelix {

// The quota, in whole cores rounded up, that the groups of `selfCgroup` (the text of
// /proc/self/cgroup) set under the cgroup file tree at `root` (/sys/fs/cgroup): the smallest
// over the group and every group above it, from cgroup v2's cpu.max, or cgroup v1's
// cpu/cpu.cfs_quota_us and cpu.cfs_period_us. Nothing where no group sets one or none can be
// read.
std::optional<unsigned> quotaCores(const std::string& root, std::string_view selfCgroup);

// The threads for a run: the affinity mask's cores, at most quotaCores() of this process; 0
// when the mask cannot be read (the engine then takes the machine's cores).
unsigned usableCores();

}  // namespace brelix
