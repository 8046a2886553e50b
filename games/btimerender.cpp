// The btime video: a background page or a cleared screen, the character
// layer, then eight sprites, drawn into the 256 x 256 buffer of palette
// indices in the board's own orientation.
//
// Pixels are built eight at a time, as a 64-bit word holding eight adjacent
// buffer bytes. A table turns each plane byte into its share of those pixels
// (0 or 1, 2, 4 in each byte), so a row of eight is three lookups ORed
// together, and no byte can carry into its neighbour. The background and the
// characters are drawn together, 8 x 8 block by block, so every buffer byte
// is written once.
#include <cstring>

#include "games/btime.h"

namespace {

constexpr unsigned framesize = 256 * 256;

// Where buffer byte i of a pixel word sits in the 64-bit value.
constexpr unsigned lane(unsigned i) {
    return 8 * (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? i : 7 - i);
}

struct bytetables {
    uint64_t plane[3][256]; // plane q's pixel bits of byte b; bit 7 is the leftmost pixel
    uint64_t back[256];     // plane 0 of a background row, with the 8 of every background pixel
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
            t.back[b] |= (8 | bit) << lane(i);
            t.clear[b] |= (bit ? 0 : uint64_t(0xFF)) << lane(i);
            t.reversed[b] |= bit << i;
        }
    }
    return t;
}

constexpr bytetables tables = makebytetables();

// A tile block that lies past the end of bgtiles: its bits read as 0.
constexpr uint8_t blanktile[32] = {};

void put(uint8_t *to, uint64_t pixels) { std::memcpy(to, &pixels, 8); }

// Pixels 0 of w leave the buffer's bytes, which clear marks.
void putover(uint8_t *to, uint64_t w, uint64_t clear) {
    uint64_t old;
    std::memcpy(&old, to, 8);
    old = (old & clear) | w;
    std::memcpy(to, &old, 8);
}

uint64_t load8(const uint8_t *from) {
    uint64_t w;
    std::memcpy(&w, from, 8);
    return w;
}

// One 8-pixel column of a tile or character: the plane bytes of its rows.
struct planes {
    const uint8_t *p0, *p1, *p2;
};

uint64_t frontrow(planes over, unsigned y) {
    return tables.plane[0][over.p0[y]] | tables.plane[1][over.p1[y]] | tables.plane[2][over.p2[y]];
}

uint64_t backrow(planes under, unsigned y) {
    return tables.back[under.p0[y]] | tables.plane[1][under.p1[y]] | tables.plane[2][under.p2[y]];
}

// Buffer rows are 256 bytes apart; each block has eight.
void drawback(uint8_t *to, planes under) {
    for (unsigned y = 0; y < 8; y++)
        put(to + 256 * y, backrow(under, y));
}

// On a cleared screen the character's zero pixels are already in place.
void drawfront(uint8_t *to, planes over) {
    for (unsigned y = 0; y < 8; y++)
        put(to + 256 * y, frontrow(over, y));
}

// Character pixels 1-7 cover the background; 0 leaves it.
void drawboth(uint8_t *to, planes under, planes over) {
    for (unsigned y = 0; y < 8; y++) {
        uint64_t keep = tables.clear[over.p0[y] | over.p1[y] | over.p2[y]];
        put(to + 256 * y, (backrow(under, y) & keep) | frontrow(over, y));
    }
}

// The background loop draws up to three pages, but each lands on the same
// 256 x 256 area and covers it completely, so only the last one drawn shows.
unsigned visiblepage() {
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
const uint8_t *tileplane(const uint8_t *bgtiles, unsigned plane, unsigned tile) {
    unsigned at = plane * 0x800 + tile * 32;
    return at + 32 <= bgtilessize ? bgtiles + at : blanktile;
}

// The character layer's sources. Video RAM cell i shows at column
// 31 - i / 32 and row i AND 31, mirrored on a flipped screen; its pixels
// never are. The outer ring of cells holds the sprite attributes and is
// never drawn.
struct characters {
    const uint8_t *videoram, *colourram, *gfx;
    int first, step; // cell of column 0 in this band, and from column to column

    characters(bool flip)
        : videoram(info->mainmem + 0x1000), colourram(info->mainmem + 0x1400), gfx(info->gfxrom),
          first(0), step(flip ? 32 : -32) {}

    void band(unsigned r, bool flip) { first = flip ? 31 - int(r) : 31 * 32 + int(r); }

    // The character at column c of the band, or false for a blank one.
    bool at(unsigned c, planes *over) const {
        unsigned i = unsigned(first + step * int(c));
        unsigned code = (colourram[i] & 3) << 8 | videoram[i];
        const uint8_t *p0 = gfx + code * 8;
        *over = {p0, p0 + 0x2000, p0 + 0x4000};
        return (load8(p0) | load8(p0 + 0x2000) | load8(p0 + 0x4000)) != 0;
    }
};

bool inside(unsigned cell) { return cell != 0 && cell != 31; }

void drawcharacters(uint8_t *frame) {
    bool flip = screenflip & 1;
    characters layer(flip);
    for (unsigned band = 1; band < 31; band++) {
        layer.band(band, flip);
        for (unsigned group = 1; group < 31; group++) {
            planes over;
            if (layer.at(group, &over)) drawfront(frame + band * 8 * 256 + group * 8, over);
        }
    }
}

// Tile j of the page sits at tile column 15 - j / 16 and tile row j AND 15,
// both mirrored on a flipped screen; its pixels never are. A tile row's left
// 8 pixels are in byte r + 16, its right 8 in byte r.
void drawbackgroundandcharacters(uint8_t *frame) {
    bool flip = screenflip & 1;
    const uint8_t *map = info->bgmap + 256 * visiblepage();
    const uint8_t *bgtiles = info->bgtiles;
    characters layer(flip);
    for (unsigned band = 0; band < 32; band++) {
        unsigned tilerow = band >> 1, firstrow = (band & 1) * 8;
        layer.band(band, flip);
        uint8_t *to = frame + band * 8 * 256;
        for (unsigned tilecolumn = 0; tilecolumn < 16; tilecolumn++) {
            unsigned j =
                flip ? (tilecolumn << 4 | (15 - tilerow)) : ((15 - tilecolumn) << 4 | tilerow);
            unsigned tile = map[j];
            const uint8_t *p0 = tileplane(bgtiles, 0, tile) + firstrow;
            const uint8_t *p1 = tileplane(bgtiles, 1, tile) + firstrow;
            const uint8_t *p2 = tileplane(bgtiles, 2, tile) + firstrow;
            const planes halves[2] = {{p0 + 16, p1 + 16, p2 + 16}, {p0, p1, p2}};
            for (unsigned half = 0; half < 2; half++, to += 8) {
                unsigned group = tilecolumn * 2 + half;
                planes over;
                if (inside(band) && inside(group) && layer.at(group, &over))
                    drawboth(to, halves[half], over);
                else
                    drawback(to, halves[half]);
            }
        }
    }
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
    const uint8_t *g0 = info->gfxrom + code * 32, *g1 = g0 + 0x2000, *g2 = g0 + 0x4000;
    for (unsigned r = 0; r < 16 && at < framesize; r++, at += 256) {
        unsigned src = (mirror & 2) ? 15 - r : r;
        // The left 8 pixels of a row are in byte src + 16, the right 8 in src.
        unsigned l0 = g0[src + 16], l1 = g1[src + 16], l2 = g2[src + 16];
        unsigned r0 = g0[src], r1 = g1[src], r2 = g2[src];
        if (mirror & 4) {
            unsigned t0 = tables.reversed[l0], t1 = tables.reversed[l1], t2 = tables.reversed[l2];
            l0 = tables.reversed[r0], l1 = tables.reversed[r1], l2 = tables.reversed[r2];
            r0 = t0, r1 = t1, r2 = t2;
        }
        uint64_t left = tables.plane[0][l0] | tables.plane[1][l1] | tables.plane[2][l2];
        uint64_t right = tables.plane[0][r0] | tables.plane[1][r1] | tables.plane[2][r2];
        if (at + 16 <= framesize) {
            putover(frame + at, left, tables.clear[l0 | l1 | l2]);
            putover(frame + at + 8, right, tables.clear[r0 | r1 | r2]);
            continue;
        }
        uint8_t row[16];
        put(row, left);
        put(row + 8, right);
        for (unsigned c = 0; at + c < framesize; c++)
            if (row[c]) frame[at + c] = row[c];
    }
}

} // namespace

void btimerender(uint8_t *framebuffer) {
    if (bgctrl & 0x10) {
        drawbackgroundandcharacters(framebuffer);
    } else {
        std::memset(framebuffer, 0, framesize);
        drawcharacters(framebuffer);
    }
    bool flip = screenflip & 1;
    for (unsigned k = 0; k < 8; k++)
        drawsprite(framebuffer, k, flip);
}
