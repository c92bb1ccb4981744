// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <functional>
#include <thread>

/**
 * How a run spreads big inputs over threads and which route its records take; the output is the
 * same whatever they are. Runs keep the defaults; tests pick others to take the threads and the
 * routes through small inputs.
 */
struct RunTuning {
    /** Worker threads; -1: one per core, none on a single core. */
    int workers = -1;
    /** The records of the first this many bytes of input are expanded without workers. */
    qint64 startAfterBytes = qint64(256) << 10;
    /** Input bytes a worker takes at a time. */
    qsizetype batchBytes = qsizetype(256) << 10;
    /**
     * Starts a worker thread (empty: std::thread); tests put in one that fails as a system out
     * of threads does. A run goes on with the workers that started, or without any.
     */
    std::function<std::thread(std::function<void()>)> startThread;
    /**
     * Every record takes the text route, the rule the byte path must match to the byte; tests
     * compare the two.
     */
    bool textOnly = false;
    /** Records of at least this many bytes of code are written piece by piece. */
    qsizetype utf8StreamBytes = qsizetype(1) << 16;

    /** The workers a run starts: `workers`, or for -1 as many as the usable cores allow. */
    int workerCount() const;
};
