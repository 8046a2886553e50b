/*
 * Answers the desktop's clock and path queries by handing them to the monotonic clock and the
 * process's path helpers.
 */
#include "platform/fake/windowless.h"

#include "platform/monotonic.h"
#include "platform/paths.h"

// Ticks per second of perfcounter: a difference of 16000000 ticks is 16 ms.
int64_t windowlessdesktop::perffrequency() { return 1000000000; }

int64_t windowlessdesktop::perfcounter() { return monotonicnow(); }

void windowlessdesktop::sleepuntil(int64_t until) { monotonicsleepuntil(until); }

// Fails at once and leaves the result buffer unwritten.
bool windowlessdesktop::openfile(const char *, const char *const *, const char *, char *, size_t) {
    return false;
}

bool windowlessdesktop::modulefilename(char *result, size_t size) {
    return programfilename(result, size);
}

bool windowlessdesktop::currentdirectory(char *result, size_t size) {
    return workingdirectory(result, size);
}

bool windowlessdesktop::fullpathname(const char *path, char *result, size_t size) {
    return absolutepath(path, result, size);
}
