// The desktop of a front end without a window (vemra-headless, the libretro
// core): no menu, no title bar, no file dialog, no keys of its own. The
// counter is the monotonic clock, the paths are the process's own, and a
// front end overrides what it has: its message boxes, its keys, its pacing.
//
//     class mydesktop : public windowlessdesktop {
//         void messagebox(const char *text, const char *caption, unsigned flags) override;
//     };
//     CVemraApp app(desk, store, ui);
//     openarchive(app, "/roms/btime.zip");       // no file dialog in between
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/desktop.h"

class windowlessdesktop : public desktop {
  public:
    std::string title; // the last title set

    void settitle(const char *text) override { title = text; }
    void enablecommand(unsigned, bool) override {}
    void checkcommand(unsigned, bool) override {}
    int keystate(int) override { return 0; } // no keys: never down
    int64_t perffrequency() override;        // nanoseconds
    int64_t perfcounter() override;
    void sleepuntil(int64_t until) override;
    void wakeidle() override {} // the front end runs frames itself
    // There is no file dialog: the front end names the archive itself.
    bool openfile(const char *title, const char *const *filters, const char *initialdir,
                  char *result, size_t size) override;
    bool modulefilename(char *result, size_t size) override;
    bool currentdirectory(char *result, size_t size) override;
    bool fullpathname(const char *path, char *result, size_t size) override;
    void createmainframe() override {}
    void movemainframe(int, int) override {}
    void setclientsize(int, int) override {}
    void showmainframe() override {}
    // There is no window; a blitter only needs a handle that is not null.
    windowhandle mainwindow() override { return this; }
};
