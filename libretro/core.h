// vemra as a libretro core: the same CVemraApp session, scheduler, loader and
// save states, run by a frontend (RetroArch and the like) one frame per
// retro_run. Beside the libretro API (libretro.cpp) it needs what the window
// gives the host elsewhere: a desktop whose boxes go to the frontend's log,
// a registry that lives for the run only (the in-memory one of platform/fake:
// settings and DIP switches at their defaults), a blitter that hands the frontend
// the rotated picture, and pads read from the frontend's joypad of port 0.
//
//     coredesktop desk;  fakeregistry store;
//     CVemraApp app(desk, store, coreui());
//     app.InitInstance("");
//     desk.content = "/roms/btime2.zip";  opencommand(app);    // as file > open
//     corepads pads;  app.m_pads = &pads;
//     each retro_run: app.runframe(); video(coreblitterof(app).picture)
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/vemra.h"
#include "platform/desktop.h"
#include "platform/fake/fakeplatform.h"
#include "platform/gamepad.h"
#include "platform/registry.h"
#include "video/blitter.h"
#include "video/videocore.h"

class coredesktop : public desktop {
  public:
    // The archive the frontend handed over, as the file dialog's choice.
    std::string content;
    // Where boxes and log lines go (the frontend's log); error is set for
    // boxes with the error icon.
    void (*print)(bool error, const char *text) = nullptr;

    void messagebox(const char *text, const char *caption, unsigned flags) override;
    void settitle(const char *text) override { (void)text; }
    void enablecommand(unsigned id, bool enabled) override;
    void checkcommand(unsigned id, bool checked) override;
    int keystate(int vkey) override; // there are no keys, only the pad
    int64_t perffrequency() override;
    int64_t perfcounter() override;
    void sleepuntil(int64_t until) override; // the frontend paces
    void wakeidle() override {}
    bool openfile(const char *title, const char *const *filters, const char *initialdir,
                  char *result, size_t size) override;
    bool modulefilename(char *result, size_t size) override;
    bool currentdirectory(char *result, size_t size) override;
    bool fullpathname(const char *path, char *result, size_t size) override;
    void createmainframe() override {}
    void movemainframe(int x, int y) override;
    void setclientsize(int cx, int cy) override;
    void showmainframe() override {}
    windowhandle mainwindow() override { return this; }
};

// Draws at depth 32 and keeps the picture the frontend is shown: XRGB8888,
// the frame rotated as the window shows it (width rows of height pixels), at
// most 256 x 256. Frontends keep the last picture's address beyond the call
// that handed it over (RetroArch takes its screenshots from it, also after
// the game is unloaded), so it lies in storage that lives as the library does.
// Frames mostly repeat what the one before drew, so a blit converts only the
// pixels whose index changed, and all of them when the colours did.
class coreblitter : public blitter {
  public:
    int init(int width, int height, int colours, windowhandle window) override;
    void shutdown() override;
    void setcolor(int index, uint8_t r, uint8_t g, uint8_t b) override;
    void getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) override;
    void updaterect() override {}
    uint8_t *framestart() override;
    void blit() override;
    void savepalette(palettecopy **out) override;
    void restorepalette(const palettecopy *copy) override;

    int width = 0, height = 0;
    picturebuffer<uint8_t> framebuffer;
    uint32_t *picture = nullptr;
    palettetable palette;
    uint32_t blits = 0;

  private:
    void convertchanged();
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
