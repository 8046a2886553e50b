/*
 * Draws a 256 x 256 picture, one byte per pixel, in layers where a later write wins. The
 * background fills every byte with values 8 to 15, or a clear to 0 takes its place; characters and
 * then sprites write values 1 to 7 and let their 0 pixels show what is below. The caller's frame
 * must hold 65536 bytes.
 */
#include "testsupport/renderreference.h"

#include <cstring>

namespace {

const unsigned framesize = 256 * 256;

// Tile blocks that start past the last whole block of bgtiles read as 0,
// the choice the production renderer makes for tile numbers beyond a plane.
unsigned tilebyte(const uint8_t *bgtiles, unsigned plane, unsigned tile, unsigned b) {
    // Tile numbers may run past the 64 blocks of a plane: tile 64 of plane 0 reads block 0 of
    // plane 1, at 0x800. In plane 2, tile 127 is the last that fits (0x1000 + 0xFE0 + 32 =
    // 0x2000).
    unsigned block = plane * 0x800 + tile * 32;
    return block + 32 <= 0x2000 ? bgtiles[block + b] : 0;
}

unsigned bit7(unsigned byte, unsigned column) { return (byte >> (7 - column)) & 1; }

void drawtile(const renderinput &in, uint8_t *frame, unsigned tile, int x, int y) {
    for (unsigned r = 0; r < 16; r++) {
        for (unsigned c = 0; c < 16; c++) {
            // Left 8 pixels of row r in byte r + 16, right 8 in byte r.
            unsigned b = c < 8 ? r + 16 : r;
            unsigned pixel = 0;
            for (unsigned q = 0; q < 3; q++)
                pixel |= bit7(tilebyte(in.bgtiles, q, tile, b), c & 7) << q;
            unsigned row = (unsigned)(y + (int)r) & 0xFF, col = (unsigned)(x + (int)c) & 0xFF;
            frame[row * 256 + col] = (uint8_t)(8 + pixel);
        }
    }
}

void background(const renderinput &in, uint8_t *frame) {
    bool flip = in.screenflip & 1;
    unsigned s = in.bgctrl & 3, bank = in.bgctrl & 4, a = flip ? 0 : 1;
    // off is a multiple of 256 and x is masked to 8 bits, so each visited page covers the whole
    // picture and the last one stays. With s = 1, k = 0 to 2 are drawn (off -256, 0, 256);
    // unflipped, page bank + 3 remains.
    int off = -256 * (int)s;
    for (unsigned k = 0; k < 4; k++, off += 256) {
        if (off > 256) break;
        if (off < -256) continue;
        unsigned page = bank + ((a + k) & 3);
        for (unsigned j = 0; j < 256; j++) {
            unsigned tile = in.bgmap[256 * page + j];
            int x = (int)((15 - (j >> 4)) * 16) - off, y = (int)((j & 15) * 16);
            if (flip) {
                x = 0xF0 - x;
                y = 0xF0 - y;
            }
            drawtile(in, frame, tile, x & 0xFF, y & 0xFF);
        }
    }
}

void characters(const renderinput &in, uint8_t *frame) {
    bool flip = in.screenflip & 1;
    for (unsigned i = 0; i < 1024; i++) {
        unsigned code = (in.mainmem[0x1400 + i] & 3) * 256 + in.mainmem[0x1000 + i];
        // Cells run down a column and the columns from right to left: i = 33 is column 30, row 1.
        unsigned c = 31 - (i >> 5), r = i & 31;
        if (flip) {
            c = i >> 5;
            r = 31 - (i & 31);
        }
        // The outer ring of cells stays undrawn. The bytes that sprites() reads lie in it: offsets
        // 0, 32, 64 and 96 of each 128-byte step are row 0, or row 31 when flipped.
        if (c == 0 || c == 31 || r == 0 || r == 31) continue;
        for (unsigned y = 0; y < 8; y++) {
            for (unsigned x = 0; x < 8; x++) {
                unsigned pixel = 0;
                for (unsigned q = 0; q < 3; q++)
                    pixel |= bit7(in.gfxrom[q * 0x2000 + code * 8 + y], x) << q;
                if (pixel) frame[(8 * r + y) * 256 + 8 * c + x] = (uint8_t)pixel;
            }
        }
    }
}

void sprites(const renderinput &in, uint8_t *frame) {
    bool flip = in.screenflip & 1;
    for (unsigned k = 0; k < 8; k++) {
        unsigned flags = in.mainmem[0x1000 + 128 * k], code = in.mainmem[0x1020 + 128 * k];
        unsigned v = in.mainmem[0x1040 + 128 * k], h = in.mainmem[0x1060 + 128 * k];
        if ((flags & 1) == 0) continue;
        unsigned x = 0xF0 - h, y = 0xF0 - v, f = flags & 6;
        if (flip) {
            x = h;
            y = v;
            f = ~flags & 6;
        }
        y -= 1;
        // Only the start position wraps: v = 0xF0 gives y = 0xFF when unflipped, so row 0 starts
        // on the last line and the later rows fall past the buffer.
        unsigned top = (y & 0xFF) * 256 + (x & 0xFF);
        for (unsigned r = 0; r < 16; r++) {
            unsigned sr = (f & 2) ? 15 - r : r;
            for (unsigned c = 0; c < 16; c++) {
                unsigned sc = (f & 4) ? 15 - c : c;
                unsigned b = sc < 8 ? sr + 16 : sr;
                unsigned pixel = 0;
                for (unsigned q = 0; q < 3; q++)
                    pixel |= bit7(in.gfxrom[q * 0x2000 + code * 32 + b], sc & 7) << q;
                // Linear addresses: past column 255 the row continues below;
                // past the last row the pixel is not part of the picture.
                unsigned at = top + r * 256 + c;
                if (pixel && at < framesize) frame[at] = (uint8_t)pixel;
            }
        }
    }
}

} // namespace

void referencerender(const renderinput &in, uint8_t *frame) {
    if (in.bgctrl & 0x10)
        background(in, frame);
    else
        std::memset(frame, 0, framesize);
    characters(in, frame);
    sprites(in, frame);
}
