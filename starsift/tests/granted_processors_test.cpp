// The threads a search uses by default are the processors the process is
// granted: its affinity mask (taskset) and its cgroup v2 CPU quota, not the
// machine's count; --threads N still says how many.
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>

#include "starsift/host/cpu_quota.h"
#include "starsift/host/host_processors.h"
#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"

namespace {

using namespace scan_fixture;
using starsift::CgroupProcessorLimit;
using starsift::CpuMaxLimit;
using starsift::UnifiedCgroupPath;

TEST(GrantedProcessors, ReadsTheQuotaOfCpuMax) {
    struct Case {
        const char* text;
        std::optional<int32_t> limit;
    };
    // clang-format off
    const Case cases[] = {
        {"max 100000\n",        std::nullopt},
        {"150000 100000\n",     2},
        {"100000 100000\n",     1},
        {"100001 100000\n",     2},
        {"20000 100000\n",      1},   // a fifth of a processor still needs one thread
        {"1600000 100000",      16},
        {"",                    std::nullopt},
        {"100000\n",            std::nullopt},
        {"100000 0\n",          std::nullopt},
        {"-5 100000\n",         std::nullopt},
        {"100000 100000 7\n",   std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(CpuMaxLimit(c.text), c.limit) << '"' << c.text << '"';
}

TEST(GrantedProcessors, FindsTheUnifiedHierarchysLine) {
    EXPECT_EQ(UnifiedCgroupPath("0::/\n"), "/");
    EXPECT_EQ(UnifiedCgroupPath("12:cpu,cpuacct:/x\n1:name=systemd:/y\n0::/user.slice/job-7\n"), "/user.slice/job-7");
    EXPECT_EQ(UnifiedCgroupPath("4:memory:/a\n1:cpu:/\n"), std::nullopt);  // cgroup v1 alone
}

TEST(GrantedProcessors, TakesTheTightestQuotaFromTheCgroupUpToTheRoot) {
    TempDir root;
    std::filesystem::create_directories(root / "batch/job/step");
    WriteFile(root / "cpu.max", "max 100000\n");
    WriteFile(root / "batch/cpu.max", "300000 100000\n");
    WriteFile(root / "batch/job/cpu.max", "max 100000\n");
    EXPECT_EQ(CgroupProcessorLimit(root.str(), "/batch/job/step"), 3);  // the parent's quota holds
    WriteFile(root / "batch/job/step/cpu.max", "150000 100000\n");
    EXPECT_EQ(CgroupProcessorLimit(root.str(), "/batch/job/step"), 2);
    EXPECT_EQ(CgroupProcessorLimit(root.str(), "/"), std::nullopt);
    EXPECT_EQ(CgroupProcessorLimit(root.str(), "/elsewhere"), std::nullopt);
}

int32_t AffinityOfThisProcess() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// The threads the run would use, as build/starsift --plan tells, started under
// `taskset -c cpus` when cpus is not empty.
std::string PlannedThreads(const std::string& cpus, const std::vector<std::string>& more) {
    TempDir dir;
    WriteFile(dir / "STARMAP.BIN", StarMap({ABC_RECORD}));
    childproc::Options options = Program(With({"--plan", "--data-dir", dir.str()}, more), dir.path());
    if (!cpus.empty()) options.argv.insert(options.argv.begin(), {"/usr/bin/taskset", "-c", cpus});
    const childproc::Result r = childproc::Run(options);
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t engine = r.out.find("engine: ");
    const size_t comma = r.out.find(", ", engine);
    const size_t end = r.out.find('\n', comma);
    if (engine == std::string::npos || comma == std::string::npos || end == std::string::npos) return r.out;
    return r.out.substr(comma + 2, end - comma - 2);
}

TEST(GrantedProcessors, TheProgramUsesTheProcessorsOfItsAffinity) {
    if (std::filesystem::exists("/usr/bin/taskset") == false) GTEST_SKIP() << "no taskset";
    if (AffinityOfThisProcess() < 3) GTEST_SKIP() << "fewer than 3 processors to run on";
    EXPECT_EQ(PlannedThreads("0,1", {}), "2 threads");
    EXPECT_EQ(PlannedThreads("1", {}), "1 thread");
    EXPECT_EQ(PlannedThreads("0,1", {"--threads", "3"}), "3 threads");  // the option still decides
    EXPECT_EQ(PlannedThreads("", {}), std::to_string(starsift::GrantedProcessorCount()) + " threads");
}

}  // namespace
