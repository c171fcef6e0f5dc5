#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

bool lowerCurrentThreadPriority(int Steps)
{
    // On Linux a nice value belongs to a thread when addressed by its id.
    const id_t self = id_t(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (current == -1 && errno != 0)
        return false;
    const int lowered = std::min(19, current + std::max(0, Steps));
    return setpriority(PRIO_PROCESS, self, lowered) == 0;
}

} // namespace platform
