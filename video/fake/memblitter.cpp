/*
 * Blitting only records the colours and marks the picture stale; the first picture call after it
 * does the conversion, and later calls return the same pixels until another blit. Several blits in
 * a row therefore cost one conversion, of the newest frame.
 */
#include "video/fake/memblitter.h"

#include <utility>

int memblitter::init(int w, int h, int colours, windowhandle window) {
    (void)window;
    if (!framesizeok(w, h) || !paletteinit(palette, depth888, colours)) return 0;
    width = w;
    height = h;
    framebuffer.assign((size_t)w * h, 0);
    pixels.assign((size_t)w * h, 0);
    // With nothing blitted yet, picture returns the zeroed pixels instead of converting with an
    // empty colour table.
    converted = true;
    return depth888;
}

void memblitter::shutdown() {
    framebuffer.clear();
    pixels.clear();
    blitcolours.clear();
    converted = true;
    palettefree(palette);
}

void memblitter::setcolor(int index, uint8_t r, uint8_t g, uint8_t b) {
    palettesetcolor(palette, index, r, g, b);
}

void memblitter::getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) {
    palettegetcolor(palette, index, r, g, b);
}

uint8_t *memblitter::framestart() { return framebuffer.empty() ? nullptr : framebuffer.data(); }

void memblitter::blit() {
    if (framebuffer.empty()) return;
    // Colours set after this blit do not alter its picture, however late it is converted.
    blitcolours = palette.entries; // same size every time: a copy, no allocation
    converted = false;
    blits++;
}

const picturebuffer<uint32_t> &memblitter::picture() {
    if (!converted) {
        // The frame buffer still holds the last blit's frame: only
        // framestart hands it out, and render follows with a blit.
        palettetable shown{palette.depth, palette.colours, std::move(blitcolours)};
        // The pitch is in bytes and a picture row is height pixels: a 320 x 200 frame gives 320
        // rows of 800 bytes.
        convertrotate(shown, framebuffer.data(), width, height, (uint8_t *)pixels.data(),
                      (ptrdiff_t)height * 4);
        blitcolours = std::move(shown.entries);
        converted = true;
    }
    return pixels;
}

void memblitter::savepalette(palettecopy **out) { *out = palettesave(palette); }

void memblitter::restorepalette(const palettecopy *copy) { paletterestore(palette, copy); }
