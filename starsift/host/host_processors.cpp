/*
 * Works out how many processors a search may use by starting from the machine's count and lowering
 * it by each limit that can be read. GrantedProcessorCount takes the affinity mask first, then
 * finds the process's cgroup and the cgroup v2 mount, and hands both to CgroupProcessorLimit. A
 * source that cannot be read sets no limit and is passed over, so the count is still given where
 * /proc or cgroups are absent.
 */
#include "starsift/host/host_processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "starsift/host/cpu_quota.h"
#include "starsift/fast/batch_search.h"

namespace starsift {

namespace {

// An empty file gives an empty string; only a file that cannot be opened gives nothing.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The processors in the affinity mask; the set grows until the kernel's mask fits.
std::optional<int32_t> AffinityCount() {
    // The kernel answers EINVAL when the set is smaller than its own mask, so only that error
    // leads to a retry with twice the size.
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr) return std::nullopt;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const int rc = sched_getaffinity(0, bytes, set);
        const int count = CPU_COUNT_S(bytes, set);
        CPU_FREE(set);
        if (rc == 0) return count > 0 ? std::optional<int32_t>(count) : std::nullopt;
        if (errno != EINVAL) return std::nullopt;
    }
    return std::nullopt;
}

// Where the cgroup v2 hierarchy is mounted with its own root, from
// /proc/self/mountinfo ("ID PARENT MAJ:MIN ROOT MOUNTPOINT ... - cgroup2 ...").
std::optional<std::string> UnifiedMountPoint() {
    const std::optional<std::string> info = ReadText("/proc/self/mountinfo");
    if (!info) return std::nullopt;
    std::istringstream in(*info);
    std::string line;
    while (std::getline(in, line)) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0) continue;
        // Only the part before the dash is split, and the root must be / because cgroup paths are
        // appended to the mount point. A line with root / and mount point /sys/fs/cgroup gives
        // /sys/fs/cgroup.
        std::istringstream fields(line.substr(0, dash));
        std::string id, parent, device, root, mount_point;
        if (fields >> id >> parent >> device >> root >> mount_point && root == "/") return mount_point;
    }
    return std::nullopt;
}

int32_t Granted() { return GrantedProcessorCount(); }

}  // namespace

// Walks from the cgroup to the root, since a parent's quota also binds its children. For /a/b it
// reads cpu.max in /a/b, /a and /; limits of 4 in /a/b and 2 in /a give 2.
std::optional<int32_t> CgroupProcessorLimit(const std::string& mount_root, const std::string& cgroup_path) {
    std::optional<int32_t> limit;
    std::string path = cgroup_path;
    for (;;) {
        if (path.find("/..") != std::string::npos) return limit;  // never above the hierarchy's root
        const std::string folder = path == "/" ? mount_root : mount_root + path;
        if (const std::optional<std::string> text = ReadText(folder + "/cpu.max"))
            if (const std::optional<int32_t> here = CpuMaxLimit(*text)) limit = limit ? std::min(*limit, *here) : *here;
        if (path.empty() || path == "/") return limit;
        const size_t slash = path.find_last_of('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

int32_t GrantedProcessorCount() {
    const unsigned machine = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; that is taken as 1.
    int32_t granted = machine > 0 ? int32_t(machine) : 1;
    if (const std::optional<int32_t> mask = AffinityCount()) granted = std::min(granted, *mask);
    const std::optional<std::string> cgroup = ReadText("/proc/self/cgroup");
    const std::optional<std::string> path = cgroup ? UnifiedCgroupPath(*cgroup) : std::nullopt;
    const std::optional<std::string> mount = path ? UnifiedMountPoint() : std::nullopt;
    if (mount)
        if (const std::optional<int32_t> quota = CgroupProcessorLimit(*mount, *path))
            granted = std::min(granted, *quota);
    return std::max(granted, int32_t(1));
}

// Stores the function, not a number, so the limits are read when it is called.
void UseGrantedProcessors() { HostGrantedProcessors = Granted; }

}  // namespace starsift
