// SPDX-License-Identifier: MIT
#include "core/cpu_count.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sched.h>
#include <thread>

namespace {

/** The CPUs in the calling thread's affinity mask; 0 when the system does not tell. */
int affinityCpus() {
    // A machine may have more CPUs than cpu_set_t holds: grow the mask until it fits.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int got = sched_getaffinity(0, size, set);
        const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
        const bool tooSmall = got != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (!tooSmall)
            return count;
    }
    return 0;
}

/** A file of the kernel's: small, read whole; empty when it cannot be read. */
QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

/** The fewest CPUs the quotas of the process's cgroup and its parents allow; 0: no limit. */
int cgroupQuotaCpus() {
    const std::optional<QByteArray> path =
        cgroupV2Path(readSmallFile(QStringLiteral("/proc/self/cgroup")));
    if (!path)
        return 0;
    // A parent's quota binds its children too. Where the path is not visible from here (a
    // container without a cgroup namespace), the walk still ends at the mount's root, which is
    // then the container's own cgroup.
    QByteArray dir = *path;
    int fewest = 0;
    for (;;) {
        while (dir.endsWith('/'))
            dir.chop(1);
        const int cpus = cpuQuotaCpus(
            readSmallFile(QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(dir) + "/cpu.max"));
        if (cpus > 0)
            fewest = fewest > 0 ? std::min(fewest, cpus) : cpus;
        if (dir.isEmpty())
            return fewest;
        dir.truncate(std::max<qsizetype>(0, dir.lastIndexOf('/')));
    }
}

/** The number in `text`, if it is one that fits; no sign, no space. */
std::optional<qint64> wholeNumber(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

int cpuQuotaCpus(QByteArrayView cpuMax) {
    const QByteArrayView text = cpuMax.trimmed();
    const qsizetype space = text.indexOf(' ');
    const QByteArrayView quotaText = space < 0 ? text : text.first(space);
    if (quotaText == "max")
        return 0;
    const std::optional<qint64> quota = wholeNumber(quotaText);
    // The period defaults to 100 ms when the text gives only the quota.
    const std::optional<qint64> period =
        space < 0 ? std::optional<qint64>(100000) : wholeNumber(text.sliced(space + 1).trimmed());
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return 0;
    const qint64 cpus = (*quota + *period - 1) / *period;
    return int(std::min<qint64>(cpus, std::numeric_limits<int>::max()));
}

std::optional<QByteArray> cgroupV2Path(QByteArrayView procSelfCgroup) {
    // Each line is "hierarchy-ID:controllers:path"; the unified hierarchy's is "0::path".
    for (const QByteArray& line : procSelfCgroup.toByteArray().split('\n')) {
        if (line.startsWith("0::"))
            return line.sliced(3);
    }
    return std::nullopt;
}

int usableCpuCount() {
    int cpus = affinityCpus();
    if (cpus <= 0)
        cpus = int(std::thread::hardware_concurrency());
    if (const int quota = cgroupQuotaCpus(); quota > 0)
        cpus = cpus > 0 ? std::min(cpus, quota) : quota;
    return std::max(cpus, 1);
}
