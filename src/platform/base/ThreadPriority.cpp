#include "platform/base/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

bool ApplyThreadPriority(Cardinal Thread, TThreadPriority Priority) {
    // Steps of niceness from tpIdle to tpTimeCritical.
    static constexpr int Offsets[] = {19, 10, 5, 0, -5, -10, -20};
    const int Index = static_cast<int>(Priority);
    if (Thread == 0 || Index < 0 || Index >= static_cast<int>(std::size(Offsets))) return false;
    errno = 0;
    const int Base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (Base == -1 && errno != 0) return false;
    const int Nice = std::clamp(Base + Offsets[Index], -20, 19);
    return setpriority(PRIO_PROCESS, static_cast<id_t>(Thread), Nice) == 0;
}
