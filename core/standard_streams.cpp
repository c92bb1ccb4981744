// SPDX-License-Identifier: MIT
#include "core/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::array<bool, 3> openClosedStandardStreams() {
    std::array<bool, 3> closed{};
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed[fd] = true;
        // The lowest free descriptor is this one, as those below it are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return closed;
}
