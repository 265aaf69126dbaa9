// Reading the processors a process is granted from the texts the system gives:
// a cgroup v2 "cpu.max" file ("QUOTA PERIOD", or "max PERIOD" for no limit) and
// the cgroup v2 line of /proc/self/cgroup ("0::/PATH"). Pure text handling; the
// host reads the files (host_processors.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace starsift {

// The processors a quota allows, ceil(quota / period), at least 1; nothing when
// the text sets no limit ("max") or cannot be read.
std::optional<int32_t> CpuMaxLimit(const std::string& cpu_max);

// The cgroup v2 path ("/a/b", "/" for the root) in the text of /proc/self/cgroup;
// nothing when the process is in no cgroup v2 hierarchy.
std::optional<std::string> UnifiedCgroupPath(const std::string& proc_self_cgroup);

}  // namespace starsift
