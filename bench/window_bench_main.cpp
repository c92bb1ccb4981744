// SPDX-License-Identifier: MIT
// The main of the window benchmarks: a real QApplication, offscreen unless a display is asked for.
#include "window_bench.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

std::vector<std::function<void()>>& releases() {
    static std::vector<std::function<void()>> all;
    return all;
}

} // namespace

void bench::releaseAtEnd(std::function<void()> release) {
    releases().push_back(std::move(release));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& release : releases())
        release();
    return 0;
}
