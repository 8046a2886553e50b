/*
 * Paints a 256 by 256 frame of palette indexes from the board's memory, the expected picture for
 * the render tests. Each layer writes over the one before, so the order of the loops decides what
 * is on top. Tiles and sprites share one 16 by 16 decoder, which is handed a byte reader.
 */
#include "tests/games/reference.h"

#include <cstring>

namespace {

int bitof(uint8_t byte, int pixel) { return (byte >> (7 - pixel)) & 1; }

// For tile 128, plane 1 starts at 0x1800 and is read, while plane 2 would start at 0x2000 and
// gives 0.
uint8_t tilebyte(const gameinfo &info, int plane, int tile, int offset) {
    int at = plane * 0x800 + tile * 32 + offset;
    return at < 0x2000 ? info.bgtiles[at] : 0;
}

// Sprites and background tiles: the left 8 pixels of row r in byte r + 16.
int tilepixel(uint8_t (*byte)(const gameinfo &, int, int, int), const gameinfo &info, int code,
              int row, int column) {
    int offset = column < 8 ? row + 16 : row;
    return 4 * bitof(byte(info, 2, code, offset), column & 7) +
           2 * bitof(byte(info, 1, code, offset), column & 7) +
           bitof(byte(info, 0, code, offset), column & 7);
}

uint8_t spritebyte(const gameinfo &info, int plane, int code, int offset) {
    return info.gfxrom[plane * 0x2000 + code * 32 + offset];
}

} // namespace

// frame must hold 65536 bytes; its old contents do not matter, since the clear or the background
// writes every one.
void referencerender(const gameinfo &info, uint8_t screenflip, uint8_t bgctrl, uint8_t *frame) {
    const bool flip = screenflip & 1;
    const uint8_t *mem = info.mainmem;

    if ((bgctrl & 0x10) == 0) {
        std::memset(frame, 0, 65536);
    } else {
        int s = bgctrl & 3, bank = bgctrl & 4, a = flip ? 0 : 1;
        int page[4];
        for (int k = 0; k < 4; k++)
            page[k] = bank + ((a + k) & 3);
        int off = -256 * s;
        // Positions wrap below, so each page drawn fills the whole frame and the last one shows.
        // With s = 0 and no flip, pages 1 and 2 are drawn at off 0 and 256, then 512 ends the
        // loop: page 2 shows.
        for (int k = 0; k < 4; k++, off += 256) {
            if (off > 256) break;
            if (off < -256) continue;
            for (int j = 0; j < 256; j++) {
                int tile = info.bgmap[256 * page[k] + j];
                int x = (15 - (j >> 4)) * 16 - off, y = (j & 15) * 16;
                if (flip) {
                    x = 0xF0 - x;
                    y = 0xF0 - y;
                }
                x = ((x % 256) + 256) % 256;
                y = ((y % 256) + 256) % 256;
                for (int row = 0; row < 16; row++)
                    for (int column = 0; column < 16; column++)
                        frame[(y + row) * 256 + x + column] =
                            uint8_t(8 + tilepixel(tilebyte, info, tile, row, column));
            }
        }
    }

    for (int i = 0; i < 1024; i++) {
        int code = (mem[0x1400 + i] & 3) * 256 + mem[0x1000 + i];
        // Cells run down the columns from the right edge: i = 100 gives column 28, row 4.
        int c = 31 - (i >> 5), r = i & 31;
        if (flip) {
            c = i >> 5;
            r = 31 - (i & 31);
        }
        // The sprite bytes read below lie in cells of this ring, so they never show as characters.
        if (c == 0 || c == 31 || r == 0 || r == 31) continue;
        for (int row = 0; row < 8; row++)
            for (int column = 0; column < 8; column++) {
                int pixel = 0;
                for (int plane = 0; plane < 3; plane++)
                    pixel |= bitof(info.gfxrom[plane * 0x2000 + code * 8 + row], column) << plane;
                if (pixel) frame[(8 * r + row) * 256 + 8 * c + column] = uint8_t(pixel);
            }
    }

    for (int k = 0; k < 8; k++) {
        int flags = mem[0x1000 + 128 * k], code = mem[0x1020 + 128 * k];
        int v = mem[0x1040 + 128 * k], h = mem[0x1060 + 128 * k];
        if ((flags & 1) == 0) continue;
        int x = 0xF0 - h, y = 0xF0 - v, f = flags & 6;
        if (flip) {
            x = h;
            y = v;
            // A flipped screen turns the sprite's picture too, so both mirror bits invert.
            f = ~flags & 6;
        }
        y = y - 1;
        // With v = 0xF0 and no flip, y is -1 here and wraps to row 255.
        long topleft = long(y & 0xFF) * 256 + (x & 0xFF);
        for (int row = 0; row < 16; row++)
            for (int column = 0; column < 16; column++) {
                int srcrow = (f & 2) ? 15 - row : row;
                int srccolumn = (f & 4) ? 15 - column : column;
                int pixel = tilepixel(spritebyte, info, code, srcrow, srccolumn);
                long at = topleft + row * 256L + column;
                if (pixel && at < 65536) frame[at] = uint8_t(pixel);
            }
    }
}
