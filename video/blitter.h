// A blitter turns the 256 x 256 frame buffer of palette indices into a
// picture in the main window: it owns the buffer and a palette table already
// converted to the desktop's pixel format, rotates the frame a quarter turn
// while converting it, and scales it to the client area.
//
//     int depth = b->init(256, 256, 256, window);   // 0: failed
//     per frame: if (uint8_t *fb = b->framestart()) { render(fb); b->blit(); }
//     b->shutdown(); delete b;
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop.h"

// Depth codes: 16 is 5-5-5, 17 is 5-6-5 (both 2-byte entries), 32 is 8-8-8.
enum : int { depth555 = 16, depth565 = 17, depth888 = 32 };

// A copy of a palette table in its blitter's own entry format.
struct palettecopy {
    int depth = 0;              // depth code of the blitter that made it
    std::vector<uint8_t> bytes; // colours x entry size
};

class blitter {
  public:
    // Returns 0 on failure, else the depth class (16 or 32).
    virtual int init(int width, int height, int colours, windowhandle window) = 0;
    virtual void shutdown() = 0;
    virtual void setcolor(int index, uint8_t r, uint8_t g, uint8_t b) = 0;
    virtual void getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) = 0;
    // Re-reads the window's rectangle; tolerated before init.
    virtual void updaterect() = 0;
    // The frame buffer to draw into, or null.
    virtual uint8_t *framestart() = 0;
    virtual void blit() = 0;
    // *out becomes a new copy owned by the caller (delete), or null.
    virtual void savepalette(palettecopy **out) = 0;
    virtual void restorepalette(const palettecopy *copy) = 0;
    virtual ~blitter() = default;
};
