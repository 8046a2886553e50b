/*
 * Gives a CVemraApp run by a frontend what a window would: boxes passed to a print callback, a
 * blitter that leaves a rotated 32-bit picture in memory, and a pad read through callbacks. The
 * app makes its blitter through coreui, and coreblitterof gets it back for its picture. The
 * blitters share one picture buffer, so only one can be in use at a time.
 */
#include "libretro/core.h"

#include <cstring>

#include <libretro.h>

namespace {

enum : int { picturesize = 256 };

alignas(picturealignment) uint32_t shownpicture[picturesize * picturesize];

blitter *makecoreblitter(int kind) {
    (void)kind;
    return new coreblitter;
}

} // namespace

void coredesktop::messagebox(const char *text, const char *caption, unsigned flags) {
    (void)caption;
    std::string line = text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (print) print((flags & mb_iconerror) != 0, line.c_str());
}

int coreblitter::init(int w, int h, int colours, windowhandle window) {
    // Either side may become the row length once rotated, so both are held to the buffer's 256.
    if (w > picturesize || h > picturesize) return 0;
    int depth = memblitter::init(w, h, colours, window);
    if (!depth) return 0;
    converted.assign((size_t)w * h, 0);
    picture = shownpicture;
    memset(picture, 0, sizeof shownpicture);
    convertedwith.clear();
    // The cleared picture does not show the indices in converted, so the first blit must convert
    // everything.
    whole = true;
    return depth;
}

void coreblitter::shutdown() {
    memblitter::shutdown();
    converted.clear();
    picture = nullptr; // what it showed stays for the frontend
    convertedwith.clear();
    whole = true;
}

void coreblitter::blit() {
    // Returns before blits is counted, so retro_run sees no new picture.
    if (framebuffer.empty()) return;
    blits++;
    // With other colours an unchanged index needs a new pixel too, so comparing indices is not
    // enough.
    if (whole || convertedwith != palette.entries) {
        // A rotated row holds height pixels of 4 bytes: a height of 240 gives a pitch of 960.
        convertrotate(palette, framebuffer.data(), width, height, (uint8_t *)picture,
                      (ptrdiff_t)height * 4);
        converted = framebuffer;
        convertedwith = palette.entries; // same size every time: a copy, no allocation
        whole = false;
        return;
    }
    convertchanged(palette, framebuffer.data(), converted.data(), width, height, (uint8_t *)picture,
                   (ptrdiff_t)height * 4);
}

// The members not listed keep their null defaults.
uifactory coreui() { return {makecoreblitter, nullptr, nullptr, nullptr, nullptr, nullptr}; }

// The cast is unchecked: it holds only for an app built with coreui, while it has a blitter.
coreblitter &coreblitterof(CVemraApp &app) { return *static_cast<coreblitter *>(app.m_blitter); }

padstate corepads::poll() {
    padstate pad;
    // Polled before any state is read, since libretro's state calls report what the last poll took
    // in.
    if (pollinput) pollinput();
    if (!inputstate) return pad;
    struct binding {
        unsigned id;
        int button;
    };
    static const binding bindings[] = {
        {RETRO_DEVICE_ID_JOYPAD_B, pad_a},
        {RETRO_DEVICE_ID_JOYPAD_A, pad_b},
        {RETRO_DEVICE_ID_JOYPAD_Y, pad_x},
        {RETRO_DEVICE_ID_JOYPAD_X, pad_y},
        {RETRO_DEVICE_ID_JOYPAD_SELECT, pad_back},
        {RETRO_DEVICE_ID_JOYPAD_START, pad_start},
        {RETRO_DEVICE_ID_JOYPAD_L, pad_leftshoulder},
        {RETRO_DEVICE_ID_JOYPAD_R, pad_rightshoulder},
        {RETRO_DEVICE_ID_JOYPAD_UP, pad_dpup},
        {RETRO_DEVICE_ID_JOYPAD_DOWN, pad_dpdown},
        {RETRO_DEVICE_ID_JOYPAD_LEFT, pad_dpleft},
        {RETRO_DEVICE_ID_JOYPAD_RIGHT, pad_dpright},
    };
    for (const binding &b : bindings)
        if (inputstate(0, RETRO_DEVICE_JOYPAD, 0, b.id)) pad.buttons |= padbit(b.button);
    pad.leftx = inputstate(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                           RETRO_DEVICE_ID_ANALOG_X);
    pad.lefty = inputstate(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                           RETRO_DEVICE_ID_ANALOG_Y);
    return pad;
}
