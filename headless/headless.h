// vemra without a window: the windowless desktop of platform/fake, printing
// its message boxes and reading the keys from a script, the in-memory registry of platform/fake
// (settings and DIP switches at their defaults, nothing written to the user's config) and the
// memory blitter of video/fake. vemra-headless and the end-to-end tests drive the same CVemraApp
// session, scheduler and games library through them.
//
//     headlessdesktop desk(stderr);
//     fakeregistry store;
//     CVemraApp app(desk, store, headlessui());
//     desk.setkeys(script, app.keys());
//     app.InitInstance("");
//     openarchive(app, "/abs/roms/btime.zip");      // emuloaded, app.m_running
//     for (uint32_t f = 0; f < n; f++) { desk.frame = f; app.runframe(); }
//     memblitter &b = memblitterof(app);            // b.framebuffer, b.picture
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/capture.h"
#include "host/keyscript.h"
#include "host/settings.h"
#include "host/vemra.h"
#include "platform/desktop.h"
#include "platform/fake/fakeplatform.h"
#include "platform/fake/windowless.h"
#include "platform/gamepad.h"
#include "platform/registry.h"
#include "video/blitter.h"
#include "video/fake/memblitter.h"

// A pad that does what a pad script says in the frame being emulated.
class scriptpads : public gamepads {
  public:
    scriptpads(const keyscript &script, const uint32_t *frame) : m_script(script), m_frame(frame) {}
    padstate poll() override;

  private:
    keyscriptcursor m_script;
    const uint32_t *m_frame;
};

class headlessdesktop : public windowlessdesktop {
  public:
    // Boxes are printed to out as "caption: text"; null prints nothing.
    explicit headlessdesktop(FILE *out) : m_out(out) {}

    // The key script and the app's key codes (read when a key is queried).
    void setkeys(const keyscript &script, const keycodes &codes);

    uint32_t frame = 0; // the frame being emulated
    // When set, the frame is read from here instead (the machine's own
    // count, for runs that go on over frames by themselves).
    const uint32_t *framefrom = nullptr;
    std::vector<std::string> boxes; // every box, as "caption: text"
    std::vector<std::string> notes; // every note on the picture, in order

    void messagebox(const char *text, const char *caption, unsigned flags) override;
    void shownote(const char *text) override { notes.push_back(text); }
    int keystate(int vkey) override;

  private:
    FILE *m_out;
    keyscriptcursor m_script;
    keycodes m_codes{};
};

// Blitters by kind are all memblitters here; there are no windows.
uifactory headlessui();
// The app's blitter, which headlessui made.
memblitter &memblitterof(CVemraApp &app);

// The whole program: arguments as main receives them; returns the exit code.
int runheadless(int argc, char **argv);
