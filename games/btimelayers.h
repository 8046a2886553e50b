// Inside the btime renderer: where the plane bytes of the background and the
// character layer come from, shared by the portable drawing in
// btimerender.cpp and the x86 fast paths in btimerender_x86.cpp.
#pragma once

#include <cstdint>

#include "games/btime.h"

namespace {

constexpr unsigned framesize = 256 * 256;

// A tile block that lies past the end of bgtiles, and a cell of the outer
// ring: their bits read as 0.
constexpr uint8_t blank[32] = {};

typedef uint64_t words __attribute__((vector_size(16)));

constexpr uint64_t ones = 0x0101010101010101ull;

// The background loop draws up to three pages, but each lands on the same
// 256 x 256 area and covers it completely, so only the last one drawn shows.
inline unsigned visiblepage() {
    unsigned s = bgctrl & 3, bank = bgctrl & 4;
    unsigned a = (screenflip & 1) ? 0 : 1;
    int off = -256 * int(s);
    unsigned page = bank;
    for (unsigned k = 0; k < 4; k++, off += 256) {
        if (off > 256) break;
        if (off < -256) continue;
        page = bank + ((a + k) & 3);
    }
    return page;
}

// Tile numbers address plane + tile * 32 in every plane, so from tile 192 of
// plane 1 and tile 128 of plane 2 the block lies past the end of bgtiles.
inline const uint8_t *tileplane(const uint8_t *bgtiles, unsigned plane, unsigned tile) {
    unsigned at = plane * 0x800 + tile * 32;
    return at + 32 <= bgtilessize ? bgtiles + at : blank;
}

inline bool inside(unsigned cell) { return cell != 0 && cell != 31; }

// Where the plane bytes of one region start: per plane, the background's
// left and right blocks and the two character cells.
struct region {
    const uint8_t *back[3][2], *front[3][2];
};

// Band r is buffer rows 8r-8r+7. Tile j of the page sits at tile column
// 15 - j / 16 and tile row j AND 15, and video RAM cell i at column
// 31 - i / 32 and row i AND 31; both are mirrored on a flipped screen, their
// pixels never. A tile row's left 8 pixels are in byte r + 16, its right 8
// in byte r. The outer ring of cells holds the sprite attributes and is
// never drawn; it and a switched-off background read as the zero bits of
// blank.
struct layersource {
    bool flip, background;
    const uint8_t *map, *bgtiles, *gfx, *videoram, *colourram;
    words bgmask;

    layersource() {
        flip = screenflip & 1;
        background = bgctrl & 0x10;
        map = info->bgmap + 256 * visiblepage();
        bgtiles = info->bgtiles;
        gfx = info->gfxrom;
        videoram = info->mainmem + 0x1000;
        colourram = info->mainmem + 0x1400;
        const uint64_t mask = background ? ~uint64_t(0) : 0;
        bgmask = words{mask, mask};
    }

    // Plane q's rows of band band in the tile at tile column tilecolumn:
    // the right 8 pixels, with the left 8 at + 16.
    const uint8_t *tilerows(unsigned band, unsigned tilecolumn, unsigned q) const {
        unsigned tilerow = band >> 1, firstrow = (band & 1) * 8;
        unsigned j = flip ? (tilecolumn << 4 | (15 - tilerow)) : ((15 - tilecolumn) << 4 | tilerow);
        return tileplane(bgtiles, q, map[j]) + firstrow;
    }

    // Plane 0 of the character cell at column group of band band; plane q is
    // at + q * *stride.
    const uint8_t *cellrows(unsigned band, unsigned group, unsigned *stride) const {
        *stride = 0;
        if (!inside(band) || !inside(group)) return blank;
        // The cell of column 0 in this band, and the step from column to column.
        int first = flip ? 31 - int(band) : 31 * 32 + int(band), step = flip ? 32 : -32;
        unsigned i = unsigned(first + step * int(group));
        unsigned code = (colourram[i] & 3) << 8 | videoram[i];
        *stride = 0x2000;
        return gfx + code * 8;
    }

    void gather(unsigned band, unsigned tilecolumn, region &r) const {
        for (unsigned q = 0; q < 3; q++) {
            const uint8_t *rows = background ? tilerows(band, tilecolumn, q) : blank;
            r.back[q][0] = background ? rows + 16 : blank;
            r.back[q][1] = rows;
        }
        for (unsigned half = 0; half < 2; half++) {
            unsigned stride;
            const uint8_t *cell = cellrows(band, tilecolumn * 2 + half, &stride);
            for (unsigned q = 0; q < 3; q++)
                r.front[q][half] = cell + q * stride;
        }
    }
};

} // namespace

#if defined(VEMRA_X86_PATHS)
// The x86 fast paths (btimerender_x86.cpp). The AVX2 ones are taken only
// where the processor has AVX2.
bool x86avx2();
// Draws what drawlayers draws, two regions at a time.
void drawlayersavx2(uint8_t *frame, const uint32_t regions[8]);
// Copies the 64 KiB picture, a little faster than memcpy's string move.
void copypictureavx2(uint8_t *to, const uint8_t *from);
// changedrows with one SSE2 compare per 16 rows.
uint32_t changedrowssse2(const uint8_t *video, const uint8_t *newvideo, const uint8_t *colour,
                         const uint8_t *newcolour);
#endif
