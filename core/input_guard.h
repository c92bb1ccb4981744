// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <vector>

/** A file a run reads, as the message names it: its part in the run and its name. */
struct RunInput {
    /** "records", "template", "job", "options file". */
    QString role;
    /** Its name as the user gave it (or "standard input" for a descriptor). */
    QString name;
    /** Where it is read from an open descriptor (standard input) rather than by its name: -1. */
    int descriptor = -1;
};

/**
 * Throws AppError when the regular file `output` (a name, or -1 and the descriptor
 * `outputDescriptor`) is the same file as one of `inputs` (device and inode, links followed):
 * "<output> is the same file as the <role> <name>: ...". A name that is not there yet, a device
 * and a FIFO are nobody's input.
 */
void refuseOutputOverInput(const QString& output, const std::vector<RunInput>& inputs,
                           int outputDescriptor = -1);
