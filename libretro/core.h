// vemra as a libretro core: the same CVemraApp session, scheduler, loader and
// save states, run by a frontend (RetroArch and the like) one frame per
// retro_run. Beside the libretro API (libretro.cpp) it needs what the window
// gives the host elsewhere: the windowless desktop, its boxes going to the
// frontend's log, a registry that lives for the run only (the in-memory one
// of platform/fake: settings and DIP switches at their defaults, so frames
// are not paced), the memory blitter handing the frontend the rotated
// picture, and pads read from the frontend's joypad of port 0.
//
//     coredesktop desk;  fakeregistry store;
//     CVemraApp app(desk, store, coreui());
//     app.InitInstance("");
//     openarchive(app, "/roms/btime2.zip");       // as file > open, no dialog
//     corepads pads;  app.m_pads = &pads;
//     each retro_run: app.runframe(); video(coreblitterof(app).picture)
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/vemra.h"
#include "platform/desktop.h"
#include "platform/fake/fakeplatform.h"
#include "platform/fake/windowless.h"
#include "platform/gamepad.h"
#include "platform/registry.h"
#include "video/blitter.h"
#include "video/fake/memblitter.h"
#include "video/videocore.h"

// The windowless desktop, its boxes going to the frontend's log. The
// frontend paces: a sleep returns at once.
class coredesktop : public windowlessdesktop {
  public:
    // Where boxes and log lines go (the frontend's log); error is set for
    // boxes with the error icon.
    void (*print)(bool error, const char *text) = nullptr;

    void messagebox(const char *text, const char *caption, unsigned flags) override;
    void settitle(const char *text) override { (void)text; }
    void sleepuntil(int64_t until) override { (void)until; }
};

// The memory blitter, keeping the picture the frontend is shown: XRGB8888,
// the frame rotated as the window shows it (width rows of height pixels), at
// most 256 x 256, converted at every blit. Frontends keep the last picture's
// address beyond the call that handed it over (RetroArch takes its
// screenshots from it, also after the game is unloaded), so it lies in
// storage that lives as the library does. Frames mostly repeat what the one
// before drew, so a blit converts only the pixels whose index changed, and
// all of them when the colours did.
class coreblitter : public memblitter {
  public:
    int init(int width, int height, int colours, windowhandle window) override;
    void shutdown() override;
    void blit() override;

    uint32_t *picture = nullptr;

  private:
    picturebuffer<uint8_t> converted;    // the indices picture shows
    std::vector<uint32_t> convertedwith; // the colours it shows them in
    bool whole = true;                   // picture must be converted whole
};

uifactory coreui();
coreblitter &coreblitterof(CVemraApp &app);

// The joypad of port 0 through the frontend's callbacks, laid out as SDL's
// game controller so that the pad defaults apply: B (the bottom face button)
// is SDL's a, A its b, Y its x, X its y.
class corepads : public gamepads {
  public:
    void (*pollinput)() = nullptr;
    int16_t (*inputstate)(unsigned port, unsigned device, unsigned index, unsigned id) = nullptr;
    padstate poll() override;
};
