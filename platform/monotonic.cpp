#include "platform/monotonic.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local bool paced = false;

// The kernel's struct sched_attr up to the utilisation clamps; the C library
// has no wrapper for sched_getattr and sched_setattr.
struct schedattr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime; // the slice, for the fair policies
    uint64_t deadline;
    uint64_t period;
    uint32_t utilmin, utilmax;
};

bool shortslice() {
#if defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
    schedattr attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, (unsigned)sizeof attr, 0) != 0) return false;
    // Only the fair policies have slices; the nice value stays as it is.
    if (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH) return false;
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = (uint64_t)sleepslice;
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
#else
    return false;
#endif
}

} // namespace

int64_t monotonicnow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

bool pacethread() {
    paced = true;
    bool slack = prctl(PR_SET_TIMERSLACK, (unsigned long)sleepslack, 0, 0, 0) == 0;
    return shortslice() && slack;
}

void monotonicsleepuntil(int64_t until) {
    if (!paced) pacethread();
    if (until <= 0) return;
    timespec at{};
    at.tv_sec = (time_t)(until / 1000000000);
    at.tv_nsec = (long)(until % 1000000000);
    // A signal handler cuts the sleep short: sleep again for the rest.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
