// The one blitter without a window: the headless runner draws through it, and
// the tests, benchmarks and fuzz targets use it as their in-memory picture.
//
//     memblitter b;
//     b.init(256, 256, 256, window);   // depth 32; framebuffer now 256 x 256
//     render(b.framestart()); b.blit();
//     const picturebuffer<uint32_t> &p = b.picture();
#pragma once

#include <cstdint>
#include <vector>

#include "video/blitter.h"
#include "video/videocore.h"

// Draws at depth 32 into memory: framestart hands out the frame buffer of
// palette indices (exactly width x height bytes from the heap, so a write past
// the frame shows under AddressSanitizer), and picture() is the last blit's
// frame converted and rotated (0x00RRGGBB, as the window shows it: width rows
// of height pixels). A run looks at few of its pictures, so blit keeps the
// colours it was shown with and the conversion waits until a picture is asked
// for.
class memblitter : public blitter {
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

    const picturebuffer<uint32_t> &picture();

    int width = 0, height = 0;
    picturebuffer<uint8_t> framebuffer; // empty until init
    palettetable palette;
    uint32_t blits = 0;

  private:
    picturebuffer<uint32_t> pixels;
    std::vector<uint32_t> blitcolours; // palette.entries at the last blit
    bool converted = true;             // pixels show the last blit
};
