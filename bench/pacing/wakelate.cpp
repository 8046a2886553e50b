// How late this machine's wake-ups come: sleeps on CLOCK_MONOTONIC until an
// absolute moment and records how far past it the thread runs again. The
// paced loop sleeps until a margin before each frame's deadline and spins the
// rest; a period ends more than 0.1 ms late only when a wake-up comes later
// than the margin plus that, so the margin must cover nearly every one.
//
//     wakelate [SLEEPS]      (default 400 sleeps of each length and kind)
//
// Kinds: the thread's defaults; the timer slack of the paced loop alone;
// the paced loop's own sleep (slack and scheduler slice). Each line gives the
// lateness in microseconds at the 50th, 90th, 99th and 99.9th percentile, the
// largest, the mean, and the share of wake-ups later than 0.2, 0.3 and 0.5 ms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/prctl.h>
#include <thread>
#include <vector>

#include "platform/monotonic.h"

namespace {

enum kind { defaults, slackonly, paced };
const char *const kindnames[] = {"defaults", "slack only", "paced"};

void sleepuntil(kind k, int64_t until) {
    if (k == paced) {
        monotonicsleepuntil(until);
        return;
    }
    timespec at{(time_t)(until / 1000000000), (long)(until % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

// In a thread of its own, so that each kind starts from the defaults.
std::vector<int64_t> lateness(kind k, int64_t length, int sleeps) {
    std::vector<int64_t> late;
    std::thread t([&] {
        if (k == slackonly) prctl(PR_SET_TIMERSLACK, (unsigned long)sleepslack, 0, 0, 0);
        if (k == paced && !pacethread()) fprintf(stderr, "wakelate: no short slice here\n");
        late.reserve((size_t)sleeps);
        for (int i = 0; i < sleeps; i++) {
            int64_t until = monotonicnow() + length;
            sleepuntil(k, until);
            late.push_back(monotonicnow() - until);
        }
    });
    t.join();
    return late;
}

double percentile(const std::vector<int64_t> &sorted, double p) {
    size_t i = (size_t)(p / 100.0 * (double)(sorted.size() - 1) + 0.5);
    return (double)sorted[std::min(i, sorted.size() - 1)] / 1000.0;
}

double sharelater(const std::vector<int64_t> &late, int64_t ns) {
    return 100.0 *
           (double)std::count_if(late.begin(), late.end(), [ns](int64_t l) { return l > ns; }) /
           (double)late.size();
}

} // namespace

int main(int argc, char **argv) {
    int sleeps = argc > 1 ? atoi(argv[1]) : 400;
    if (sleeps < 10 || sleeps > 1000000) {
        fprintf(stderr, "usage: wakelate [SLEEPS] (10 to 1000000)\n");
        return 2;
    }
    // A frame period less the margin, and a short sleep.
    const int64_t lengths[] = {17000000, 2000000};
    printf("lateness of wake-ups (us): kind, sleep x count: p50 p90 p99 p99.9 max mean;"
           " later than 0.2 0.3 0.5 ms (%%)\n");
    for (kind k : {defaults, slackonly, paced}) {
        for (int64_t length : lengths) {
            std::vector<int64_t> late = lateness(k, length, sleeps);
            double mean = 0;
            for (int64_t l : late)
                mean += (double)l;
            mean /= (double)late.size() * 1000.0;
            std::sort(late.begin(), late.end());
            printf("%s, %.0f ms x %d: %.1f %.1f %.1f %.1f %.1f %.1f; %.2f %.2f %.2f\n",
                   kindnames[k], (double)length / 1e6, sleeps, percentile(late, 50),
                   percentile(late, 90), percentile(late, 99), percentile(late, 99.9),
                   (double)late.back() / 1000.0, mean, sharelater(late, 200000),
                   sharelater(late, 300000), sharelater(late, 500000));
        }
    }
    return 0;
}
