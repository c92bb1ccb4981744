// SPDX-License-Identifier: MIT
#include "codegen/generation_run.h"
#include "core/cpu_count.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

namespace {

// The first number divided by the second, rounded up: 150000 / 100000 gives 2, and 1000 / 1000000
// still gives 1. A missing second number counts as 100000, so "400000" gives 4. "max" and text
// that does not parse give 0, meaning no limit.
TEST(CpuCountTest, QuotaOfACgroup) {
    const struct {
        const char* cpuMax;
        int cpus;
    } cases[] = {
        {"max 100000\n", 0},    {"max", 0},          {"150000 100000\n", 2},
        {"100000 100000", 1},   {"50000 100000", 1}, {"200001 100000", 3},
        {"1000 1000000", 1},    {"400000", 4},       {"", 0},
        {"-1 100000", 0},       {"100000 0", 0},     {"1.5 1", 0},
        {"100000 100000 7", 0}, {"0 100000", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cpuQuotaCpus(c.cpuMax), c.cpus) << c.cpuMax;
}

// Only the line that starts with "0::" counts, wherever it stands in the list; without one there
// is no path.
TEST(CpuCountTest, CgroupOfTheProcess) {
    EXPECT_EQ(cgroupV2Path("0::/\n"), QByteArray("/"));
    EXPECT_EQ(cgroupV2Path("12:cpu,cpuacct:/docker/1\n1:name=systemd:/x\n0::/user.slice/u.scope\n"),
              QByteArray("/user.slice/u.scope"));
    EXPECT_EQ(cgroupV2Path("4:memory:/a\n1:cpu:/\n"), std::nullopt);
    EXPECT_EQ(cgroupV2Path(""), std::nullopt);
}

// The affinity mask belongs to a thread: one of our own is bound to one CPU, so the tests
// around keep theirs.
TEST(CpuCountTest, OneCpuInTheAffinityMaskMeansOneCpuAndNoWorkers) {
    int cpus = -1;
    int workers = -1;
    bool bound = false;
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return;
        int first = 0;
        // The search starts from the CPUs already allowed, since CPU 0 need not be among them.
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &set))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        bound = first < CPU_SETSIZE && sched_setaffinity(0, sizeof one, &one) == 0;
        cpus = usableCpuCount();
        workers = RunTuning().workerCount();
    }).join();
    if (!bound)
        GTEST_SKIP() << "the affinity mask cannot be set here";
    EXPECT_EQ(cpus, 1);
    EXPECT_EQ(workers, 0);

    // This thread's mask was never narrowed. The upper bound is checked only when the library
    // knows one, as hardware_concurrency may return 0.
    const int all = usableCpuCount();
    EXPECT_GE(all, 1);
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_LE(unsigned(all), std::thread::hardware_concurrency());
    }
}

} // namespace
