#include "platform/fake/windowless.h"

#include "platform/monotonic.h"
#include "platform/paths.h"

void windowlessdesktop::enablecommand(unsigned id, bool enabled) {
    (void)id;
    (void)enabled;
}

void windowlessdesktop::checkcommand(unsigned id, bool checked) {
    (void)id;
    (void)checked;
}

int windowlessdesktop::keystate(int vkey) {
    (void)vkey;
    return 0;
}

int64_t windowlessdesktop::perffrequency() { return 1000000000; }

int64_t windowlessdesktop::perfcounter() { return monotonicnow(); }

void windowlessdesktop::sleepuntil(int64_t until) { monotonicsleepuntil(until); }

bool windowlessdesktop::openfile(const char *title, const char *const *filters,
                                 const char *initialdir, char *result, size_t size) {
    (void)title;
    (void)filters;
    (void)initialdir;
    (void)result;
    (void)size;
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

void windowlessdesktop::movemainframe(int x, int y) {
    (void)x;
    (void)y;
}

void windowlessdesktop::setclientsize(int cx, int cy) {
    (void)cx;
    (void)cy;
}
