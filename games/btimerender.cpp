// The btime video: a background page or a cleared screen, the character
// layer, then eight sprites, drawn into the 256 x 256 buffer of palette
// indices in the board's own orientation.
//
// The background and the characters are drawn together, one 16 x 8 region
// (half a tile's rows, two character cells) at a time, so every buffer byte
// is written once. Plane bytes hold a pixel row each, so the eight rows of an
// 8 x 8 block are one 64-bit word per plane. The characters are laid over the
// background while both are still bit planes, and then pixel column x of all
// eight rows falls out of the four result planes with a shift and a mask per
// plane: byte y of the result is the pixel at row y. A region is built column
// by column, two blocks side by side in one 128-bit vector, then transposed
// into rows.
// Sprites are few and go row by row through tables that spread a plane byte
// into its eight pixels.
//
// The x86 fast paths (AVX2 layers, an SSE2 row compare, an AVX2 copy) live
// in btimerender_x86.cpp; this file is the whole renderer without them.
#include <cstring>

#include "games/btimelayers.h"

namespace {

// Where buffer byte i of a 64-bit pixel word sits in its value.
constexpr unsigned lane(unsigned i) {
    return 8 * (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? i : 7 - i);
}

struct bytetables {
    uint64_t plane[3][256]; // plane q's pixel bits of byte b; bit 7 is the leftmost pixel
    uint64_t clear[256];    // 0xFF where b has no bit: b is the three planes ORed together
    uint8_t reversed[256];  // b with its bits in the opposite order
};

constexpr bytetables makebytetables() {
    bytetables t{};
    for (unsigned b = 0; b < 256; b++) {
        for (unsigned i = 0; i < 8; i++) {
            uint64_t bit = (b >> (7 - i)) & 1;
            for (unsigned q = 0; q < 3; q++)
                t.plane[q][b] |= (bit << q) << lane(i);
            t.clear[b] |= (bit ? 0 : uint64_t(0xFF)) << lane(i);
            t.reversed[b] |= bit << i;
        }
    }
    return t;
}

constexpr bytetables tables = makebytetables();

typedef uint8_t bytes __attribute__((vector_size(16)));

#if defined(__clang__)
#define SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define SHUFFLE(a, b, ...) __builtin_shuffle(a, b, bytes{__VA_ARGS__})
#endif

// Interleaving the low or high halves of two vectors in units of 1, 2, 4
// and 8 bytes: the four steps of the transpose.
bytes low1(bytes a, bytes b) {
    return SHUFFLE(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
bytes high1(bytes a, bytes b) {
    return SHUFFLE(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
bytes low2(bytes a, bytes b) {
    return SHUFFLE(a, b, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
}
bytes high2(bytes a, bytes b) {
    return SHUFFLE(a, b, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
}
bytes low4(bytes a, bytes b) {
    return SHUFFLE(a, b, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
}
bytes high4(bytes a, bytes b) {
    return SHUFFLE(a, b, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
}
bytes low8(bytes a, bytes b) {
    return SHUFFLE(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
}
bytes high8(bytes a, bytes b) {
    return SHUFFLE(a, b, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
}

template <int shift> words shifted(words v) {
    if constexpr (shift >= 0)
        return v >> shift;
    else
        return v << -shift;
}

// The four bit planes of the picture, layered while still planes: character
// pixels 1-7 cover the background, 0 leaves it, and plane 3 is set where
// the background shows while it is on (its colours are 8-15). bgmask is all
// ones while the background is on.
void layer(const words back[3], const words front[3], words bgmask, words out[4]) {
    words shown = front[0] | front[1] | front[2];
    for (unsigned q = 0; q < 3; q++)
        out[q] = front[q] | (back[q] & ~shown);
    out[3] = bgmask & ~shown;
}

// Column x (0 leftmost) of the blocks whose plane words are given: bit 7 - x
// of each row byte of plane q, moved to bit q of the same byte. No bit
// crosses into another byte once masked.
template <int x> bytes column(const words planes[4]) {
    return bytes((shifted<7 - x>(planes[0]) & ones) | (shifted<6 - x>(planes[1]) & (ones << 1)) |
                 (shifted<5 - x>(planes[2]) & (ones << 2)) |
                 (shifted<4 - x>(planes[3]) & (ones << 3)));
}

// Two blocks side by side: the left one's eight row bytes, then the right's.
words blockpair(const uint8_t *left, const uint8_t *right) {
    uint64_t l, r;
    std::memcpy(&l, left, 8);
    std::memcpy(&r, right, 8);
    return words{l, r};
}

// Columns 0-7 of the left block are in bytes 0-7 of c0 ... c7, those of the
// right block in bytes 8-15; each buffer row takes byte y of every column.
void drawregion(uint8_t *to, const words back[3], const words front[3], words bgmask) {
    words planes[4];
    layer(back, front, bgmask, planes);
    bytes c0 = column<0>(planes), c1 = column<1>(planes), c2 = column<2>(planes);
    bytes c3 = column<3>(planes), c4 = column<4>(planes), c5 = column<5>(planes);
    bytes c6 = column<6>(planes), c7 = column<7>(planes);
    bytes l01 = low1(c0, c1), l23 = low1(c2, c3), l45 = low1(c4, c5), l67 = low1(c6, c7);
    bytes r01 = high1(c0, c1), r23 = high1(c2, c3), r45 = high1(c4, c5), r67 = high1(c6, c7);
    bytes la = low2(l01, l23), lb = high2(l01, l23), lc = low2(l45, l67), ld = high2(l45, l67);
    bytes ra = low2(r01, r23), rb = high2(r01, r23), rc = low2(r45, r67), rd = high2(r45, r67);
    // Rows 0-1, 2-3, 4-5 and 6-7 of each block.
    bytes left[4] = {low4(la, lc), high4(la, lc), low4(lb, ld), high4(lb, ld)};
    bytes right[4] = {low4(ra, rc), high4(ra, rc), low4(rb, rd), high4(rb, rd)};
    for (unsigned pair = 0; pair < 4; pair++) {
        bytes even = low8(left[pair], right[pair]), odd = high8(left[pair], right[pair]);
        std::memcpy(to + 256 * (2 * pair), &even, 16);
        std::memcpy(to + 256 * (2 * pair + 1), &odd, 16);
    }
}

// Draws the regions asked for: bit b of regions[p] is band b of buffer
// columns 32p to 32p + 31, tile columns 2p and 2p + 1.
void drawlayers(uint8_t *frame, const uint32_t regions[8]) {
    const layersource source;
    for (unsigned band = 0; band < 32; band++) {
        uint8_t *to = frame + band * 8 * 256;
        for (unsigned tilecolumn = 0; tilecolumn < 16; tilecolumn++, to += 16) {
            if (!(regions[tilecolumn / 2] >> band & 1)) continue;
            region r;
            source.gather(band, tilecolumn, r);
            words back[3], front[3];
            for (unsigned q = 0; q < 3; q++) {
                back[q] = blockpair(r.back[q][0], r.back[q][1]);
                front[q] = blockpair(r.front[q][0], r.front[q][1]);
            }
            drawregion(to, back, front, source.bgmask);
        }
    }
}

void copypicture(uint8_t *to, const uint8_t *from) { std::memcpy(to, from, framesize); }

// Pixels 0 of w leave the buffer's bytes, which clear marks.
void putover(uint8_t *to, uint64_t w, uint64_t clear) {
    uint64_t old;
    std::memcpy(&old, to, 8);
    old = (old & clear) | w;
    std::memcpy(to, &old, 8);
}

// Row r of a sprite as it is drawn with mirror bits mirror (2 rows, 4
// pixels reversed): its left and right 8 pixels, and where each leaves the
// buffer's bytes (its pixels 0).
struct spriterow {
    uint64_t pixels[2], clear[2];
};

// g0 is plane 0 of the sprite's graphics, code * 32 into gfxrom.
spriterow decodespriterow(const uint8_t *g0, unsigned r, unsigned mirror) {
    const uint8_t *g1 = g0 + 0x2000, *g2 = g0 + 0x4000;
    unsigned src = (mirror & 2) ? 15 - r : r;
    // The left 8 pixels of a row are in byte src + 16, the right 8 in src.
    unsigned l0 = g0[src + 16], l1 = g1[src + 16], l2 = g2[src + 16];
    unsigned r0 = g0[src], r1 = g1[src], r2 = g2[src];
    if (mirror & 4) {
        unsigned t0 = tables.reversed[l0], t1 = tables.reversed[l1], t2 = tables.reversed[l2];
        l0 = tables.reversed[r0], l1 = tables.reversed[r1], l2 = tables.reversed[r2];
        r0 = t0, r1 = t1, r2 = t2;
    }
    spriterow row;
    row.pixels[0] = tables.plane[0][l0] | tables.plane[1][l1] | tables.plane[2][l2];
    row.pixels[1] = tables.plane[0][r0] | tables.plane[1][r1] | tables.plane[2][r2];
    row.clear[0] = tables.clear[l0 | l1 | l2];
    row.clear[1] = tables.clear[r0 | r1 | r2];
    return row;
}

// Sprite pixels run linearly from the top-left offset: past column 255 they
// continue on the next row. Pixels that would land past the last row are not
// part of the picture and are dropped.
void drawsprite(uint8_t *frame, unsigned k, bool flip) {
    const uint8_t *attributes = info->mainmem + 0x1000 + 128 * k;
    unsigned flags = attributes[0x00], code = attributes[0x20];
    unsigned v = attributes[0x40], h = attributes[0x60];
    if ((flags & 1) == 0) return;
    unsigned x = 0xF0 - h, y = 0xF0 - v, mirror = flags & 6;
    if (flip) {
        x = h;
        y = v;
        mirror = ~flags & 6;
    }
    y -= 1;
    unsigned at = (y & 0xFF) * 256 + (x & 0xFF);
    const uint8_t *g0 = info->gfxrom + code * 32;
    for (unsigned r = 0; r < 16 && at < framesize; r++, at += 256) {
        spriterow row = decodespriterow(g0, r, mirror);
        if (at + 16 <= framesize) {
            putover(frame + at, row.pixels[0], row.clear[0]);
            putover(frame + at + 8, row.pixels[1], row.clear[1]);
            continue;
        }
        uint8_t pixels[16];
        std::memcpy(pixels, row.pixels, 16);
        for (unsigned c = 0; at + c < framesize; c++)
            if (pixels[c]) frame[at + c] = pixels[c];
    }
}

// The layers as last drawn, and everything they were drawn from. From one
// frame to the next a game changes few character cells, so only the regions
// whose cells changed are drawn again, and all of them when a latch or a
// graphics ROM did. Comparing with copies, rather than trusting who may
// write where, keeps every picture the same as a full redraw.
struct layercache {
    bool valid;
    uint8_t latches;         // flip, page, bank and background bits
    uint8_t cells[0x800];    // video RAM, then colour RAM
    uint8_t gfx[gfxromsize]; // character planes; sprites are drawn anew every frame
    uint8_t tiles[bgtilessize];
    uint8_t map[bgmapsize];
    uint8_t picture[framesize];
};

layercache cache;

// Bit r is set where row r of a column's cells differs between the copy and
// video or colour RAM; only rows 1-30 are ever drawn, rows 0 and 31 being
// the outer ring, where the sprite attributes live.
uint32_t changedrows(const uint8_t *video, const uint8_t *newvideo, const uint8_t *colour,
                     const uint8_t *newcolour) {
    uint32_t rows = 0;
    for (unsigned r = 1; r < 31; r++)
        if (video[r] != newvideo[r] || colour[r] != newcolour[r]) rows |= uint32_t(1) << r;
    return rows;
}

// The one dispatch: the x86 paths of btimerender_x86.cpp where the build has
// them (the AVX2 ones only where the processor has AVX2), else the portable
// ones above.
struct renderpaths {
    void (*drawlayers)(uint8_t *frame, const uint32_t regions[8]);
    void (*copypicture)(uint8_t *to, const uint8_t *from);
    uint32_t (*changedrows)(const uint8_t *video, const uint8_t *newvideo, const uint8_t *colour,
                            const uint8_t *newcolour);
};

renderpaths choosepaths() {
    renderpaths p{drawlayers, copypicture, changedrows};
#if defined(VEMRA_X86_PATHS)
    p.changedrows = changedrowssse2;
    if (x86avx2()) {
        p.drawlayers = drawlayersavx2;
        p.copypicture = copypictureavx2;
    }
#endif
    return p;
}

const renderpaths paths = choosepaths();

uint32_t reversed(uint32_t v) {
    v = (v >> 1 & 0x55555555) | (v & 0x55555555) << 1;
    v = (v >> 2 & 0x33333333) | (v & 0x33333333) << 2;
    v = (v >> 4 & 0x0F0F0F0F) | (v & 0x0F0F0F0F) << 4;
    v = (v >> 8 & 0x00FF00FF) | (v & 0x00FF00FF) << 8;
    return v >> 16 | v << 16;
}

bool samecopy(uint8_t *copy, const uint8_t *from, size_t size) {
    if (std::memcmp(copy, from, size) == 0) return true;
    std::memcpy(copy, from, size);
    return false;
}

// The regions to draw again, bringing the copies up to date: bit b of
// regions[p] is band b of buffer columns 32p to 32p + 31; false when there
// are none. The cell in row r
// of video RAM column c is drawn in band r of cell group 31 - c, or in band
// 31 - r of group c on a flipped screen, and group g in columns 8g to 8g + 7.
bool changedregions(uint32_t regions[8]) {
    const uint8_t latches = (screenflip & 1) | (bgctrl & 0x17) << 1;
    const bool flip = latches & 1;
    bool same = cache.valid && latches == cache.latches;
    same &= samecopy(cache.gfx, info->gfxrom, sizeof cache.gfx);
    same &= samecopy(cache.tiles, info->bgtiles, sizeof cache.tiles);
    same &= samecopy(cache.map, info->bgmap, sizeof cache.map);
    const uint8_t *cells = info->mainmem + 0x1000;
    if (!same) {
        cache.valid = true;
        cache.latches = latches;
        std::memcpy(cache.cells, cells, sizeof cache.cells);
        for (unsigned p = 0; p < 8; p++)
            regions[p] = ~uint32_t(0);
        return true;
    }
    for (unsigned p = 0; p < 8; p++)
        regions[p] = 0;
    bool changed = false;
    for (unsigned c = 0; c < 32; c++) {
        uint8_t *video = cache.cells + 32 * c, *colour = video + 0x400;
        const uint8_t *newvideo = cells + 32 * c, *newcolour = newvideo + 0x400;
        uint32_t rows = paths.changedrows(video, newvideo, colour, newcolour);
        if (!rows) continue;
        changed = true;
        regions[(flip ? c : 31 - c) / 4] |= flip ? reversed(rows) : rows;
        std::memcpy(video, newvideo, 32);
        std::memcpy(colour, newcolour, 32);
    }
    return changed;
}

} // namespace

void btimerender(uint8_t *framebuffer) {
    std::memcpy(drawncells, info->mainmem + 0x1000, sizeof drawncells);
    drawnflip = screenflip;
    drawnbgctrl = bgctrl;
    uint32_t regions[8];
    if (changedregions(regions)) paths.drawlayers(cache.picture, regions);
    paths.copypicture(framebuffer, cache.picture);
    bool flip = screenflip & 1;
    for (unsigned k = 0; k < 8; k++)
        drawsprite(framebuffer, k, flip);
}

// The viewers' items go through the same drawing as the picture: the layer
// drawing of one region for a character (alone in front of nothing) and for
// a tile (two bands of the background with nothing in front), the sprite
// rows for a sprite.
void drawgfxitem(unsigned kind, unsigned code, unsigned mirror, uint8_t *to, unsigned pitch) {
    if (!info || !to) return;
    uint8_t scratch[8 * 256];
    const words none{0, 0}, all{~uint64_t(0), ~uint64_t(0)};
    const words empty[3] = {none, none, none};
    if (kind == gfxcharacter) {
        const uint8_t *cell = info->gfxrom + (code & 0x3FF) * 8;
        words front[3];
        for (unsigned q = 0; q < 3; q++)
            front[q] = blockpair(cell + q * 0x2000, blank);
        drawregion(scratch, empty, front, none);
        for (unsigned r = 0; r < 8; r++)
            std::memcpy(to + r * pitch, scratch + r * 256, 8);
    } else if (kind == gfxtile) {
        for (unsigned band = 0; band < 2; band++) {
            words back[3];
            for (unsigned q = 0; q < 3; q++) {
                const uint8_t *rows = tileplane(info->bgtiles, q, code & 0xFF) + band * 8;
                back[q] = blockpair(rows + 16, rows);
            }
            drawregion(scratch, back, empty, all);
            for (unsigned r = 0; r < 8; r++)
                std::memcpy(to + (band * 8 + r) * pitch, scratch + r * 256, 16);
        }
    } else if (kind == gfxsprite) {
        for (unsigned r = 0; r < 16; r++) {
            spriterow row = decodespriterow(info->gfxrom + (code & 0xFF) * 32, r, mirror & 6);
            std::memcpy(to + r * pitch, row.pixels, 16);
        }
    }
}
