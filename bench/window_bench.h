// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace bench {

/**
 * Has `release` run at the end of main, while the application still stands: a window kept in a
 * static must go before it, not after.
 */
void releaseAtEnd(std::function<void()> release);

} // namespace bench
