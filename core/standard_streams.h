// SPDX-License-Identifier: MIT
#pragma once

#include <array>

/**
 * Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they were closed, so that no
 * file opened later takes their place (and code or messages meant for a stream end up in it).
 * Call first thing in main. Tells which of the three were closed.
 */
std::array<bool, 3> openClosedStandardStreams();
