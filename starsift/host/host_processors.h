// The processors this process may run on, which is what a search should use by
// default: those of its affinity mask (sched_getaffinity, as taskset or a batch
// system's binding sets it), and no more than its cgroup v2 CPU quota allows
// (cpu.max of its cgroup and of every cgroup above it, ceil(quota / period)).
// Never more than the machine has, never fewer than 1.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace starsift {

int32_t GrantedProcessorCount();

// The smallest cpu.max limit from cgroup_path up to the root of the cgroup v2
// hierarchy mounted at mount_root; nothing when none sets one.
std::optional<int32_t> CgroupProcessorLimit(const std::string& mount_root, const std::string& cgroup_path);

// Makes the fast engine's default thread count the granted processors.
void UseGrantedProcessors();

}  // namespace starsift
