#include "headless/headless.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "platform/monotonic.h"
#include "platform/paths.h"

namespace {

blitter *makememblitter(int kind) {
    (void)kind;
    return new memblitter;
}

} // namespace

padstate scriptpads::poll() {
    padstate pad;
    unsigned held = m_script.mask(*m_frame);
    for (int i = 0; i < padscriptcount; i++) {
        if (!(held >> i & 1)) continue;
        const char *name = padscriptnames[i];
        int button = padbuttonbyname(name);
        if (button != pad_none) {
            pad.buttons |= padbit(button);
            continue;
        }
        // The stick pushed fully: leftx-, leftx+, lefty-, lefty+.
        int16_t &axis = name[4] == 'x' ? pad.leftx : pad.lefty;
        axis = name[5] == '-' ? -32768 : 32767;
    }
    return pad;
}

void headlessdesktop::setkeys(const keyscript &script, const keycodes &codes) {
    m_script = keyscriptcursor(script);
    m_codes = codes;
}

void headlessdesktop::messagebox(const char *text, const char *caption, unsigned flags) {
    (void)flags;
    std::string line = std::string(caption) + ": " + text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    boxes.push_back(line);
    if (m_out) fprintf(m_out, "%s\n", line.c_str());
}

void headlessdesktop::settitle(const char *text) { title = text; }

void headlessdesktop::enablecommand(unsigned id, bool enabled) {
    (void)id;
    (void)enabled;
}

void headlessdesktop::checkcommand(unsigned id, bool checked) {
    (void)id;
    (void)checked;
}

int headlessdesktop::keystate(int vkey) {
    // Two inputs may share a key; either one held makes it down.
    unsigned held = m_script.mask(framefrom ? *framefrom : frame);
    for (int i = 0; i < inputcount; i++) {
        const uint8_t *code = m_codes.codes[i];
        if (code && *code == vkey && (held >> i & 1)) return 1;
    }
    return 0;
}

int64_t headlessdesktop::perffrequency() { return 1000000000; }

int64_t headlessdesktop::perfcounter() { return monotonicnow(); }

void headlessdesktop::sleepuntil(int64_t until) { monotonicsleepuntil(until); }

bool headlessdesktop::openfile(const char *title, const char *const *filters,
                               const char *initialdir, char *result, size_t size) {
    (void)title;
    (void)filters;
    (void)initialdir;
    (void)result;
    (void)size;
    return false;
}

bool headlessdesktop::modulefilename(char *result, size_t size) {
    return programfilename(result, size);
}

bool headlessdesktop::currentdirectory(char *result, size_t size) {
    return workingdirectory(result, size);
}

bool headlessdesktop::fullpathname(const char *path, char *result, size_t size) {
    return absolutepath(path, result, size);
}

void headlessdesktop::createmainframe() {}

void headlessdesktop::movemainframe(int x, int y) {
    (void)x;
    (void)y;
}

void headlessdesktop::setclientsize(int cx, int cy) {
    (void)cx;
    (void)cy;
}

void headlessdesktop::showmainframe() {}

// There is no window; the blitter only needs a handle that is not null.
windowhandle headlessdesktop::mainwindow() { return this; }

uifactory headlessui() { return {makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr}; }

memblitter &memblitterof(CVemraApp &app) { return *static_cast<memblitter *>(app.m_blitter); }
