// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

/**
 * The CPUs this process may run on: those of the calling thread's affinity mask, fewer when the
 * CPU quota of its cgroup (v2) or of a parent cgroup allows less. At least 1. Unlike the
 * number of CPUs the machine has, this follows `taskset` and container limits.
 */
int usableCpuCount();

/**
 * The CPUs a cgroup v2 "cpu.max" text allows, rounded up ("150000 100000": 2); 0 for no limit
 * ("max 100000") and for a text that is not a quota.
 */
int cpuQuotaCpus(QByteArrayView cpuMax);

/**
 * The cgroup v2 path ("/user.slice/x.scope") in the text of /proc/self/cgroup: that of its
 * "0::" line, if it has one.
 */
std::optional<QByteArray> cgroupV2Path(QByteArrayView procSelfCgroup);
