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
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "games/btime.h"

namespace {

constexpr unsigned framesize = 256 * 256;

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

// A tile block that lies past the end of bgtiles, and a cell of the outer
// ring: their bits read as 0.
constexpr uint8_t blank[32] = {};

typedef uint64_t words __attribute__((vector_size(16)));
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

constexpr uint64_t ones = 0x0101010101010101ull;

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
    return at + 32 <= bgtilessize ? bgtiles + at : blank;
}

bool inside(unsigned cell) { return cell != 0 && cell != 31; }

// The plane words of one region: tile column tilecolumn of band band, the
// background's blocks (left, right) and the two character cells'.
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

#if (defined(__x86_64__) || defined(__i386__)) && !defined(VEMRA_PORTABLE_LAYERS)
// With AVX2 two neighbouring regions go through one set of 256-bit
// registers, region tilecolumn in the low 128-bit lane and the next one in
// the high lane. Every step of drawregion stays within a lane, so each lane
// computes exactly what drawregion does for its region, and a buffer row of
// both regions is one 32-byte store.
#define AVX2 __attribute__((target("avx2"), always_inline)) inline

// Four 8-byte blocks: left and right of one region in the low lane, of the
// next region in the high one.
AVX2 __m256i blocks(const uint8_t *a, const uint8_t *b, const uint8_t *c, const uint8_t *d) {
    auto pair = [](const uint8_t *left, const uint8_t *right) __attribute__((always_inline)) {
        __m128i l = _mm_loadl_epi64((const __m128i *)left);
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(l), (const double *)right));
    };
    return _mm256_set_m128i(pair(c, d), pair(a, b));
}

template <int by> AVX2 __m256i wideshifted(__m256i v) {
    if constexpr (by >= 0)
        return _mm256_srli_epi64(v, by);
    else
        return _mm256_slli_epi64(v, -by);
}

AVX2 void widelayer(const __m256i back[3], const __m256i front[3], __m256i bgmask, __m256i out[4]) {
    __m256i shown = _mm256_or_si256(_mm256_or_si256(front[0], front[1]), front[2]);
    for (unsigned q = 0; q < 3; q++)
        out[q] = _mm256_or_si256(front[q], _mm256_andnot_si256(shown, back[q]));
    out[3] = _mm256_andnot_si256(shown, bgmask);
}

template <int x> AVX2 __m256i widecolumn(const __m256i planes[4]) {
    const __m256i one = _mm256_set1_epi64x((long long)ones);
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(wideshifted<7 - x>(planes[0]), one),
                        _mm256_and_si256(wideshifted<6 - x>(planes[1]), _mm256_slli_epi64(one, 1))),
        _mm256_or_si256(
            _mm256_and_si256(wideshifted<5 - x>(planes[2]), _mm256_slli_epi64(one, 2)),
            _mm256_and_si256(wideshifted<4 - x>(planes[3]), _mm256_slli_epi64(one, 3))));
}

__attribute__((target("avx2"))) void drawregions(uint8_t *to, const __m256i back[3],
                                                 const __m256i front[3], __m256i bgmask) {
    __m256i planes[4];
    widelayer(back, front, bgmask, planes);
    __m256i c0 = widecolumn<0>(planes), c1 = widecolumn<1>(planes), c2 = widecolumn<2>(planes);
    __m256i c3 = widecolumn<3>(planes), c4 = widecolumn<4>(planes), c5 = widecolumn<5>(planes);
    __m256i c6 = widecolumn<6>(planes), c7 = widecolumn<7>(planes);
    __m256i l01 = _mm256_unpacklo_epi8(c0, c1), l23 = _mm256_unpacklo_epi8(c2, c3);
    __m256i l45 = _mm256_unpacklo_epi8(c4, c5), l67 = _mm256_unpacklo_epi8(c6, c7);
    __m256i r01 = _mm256_unpackhi_epi8(c0, c1), r23 = _mm256_unpackhi_epi8(c2, c3);
    __m256i r45 = _mm256_unpackhi_epi8(c4, c5), r67 = _mm256_unpackhi_epi8(c6, c7);
    __m256i la = _mm256_unpacklo_epi16(l01, l23), lb = _mm256_unpackhi_epi16(l01, l23);
    __m256i lc = _mm256_unpacklo_epi16(l45, l67), ld = _mm256_unpackhi_epi16(l45, l67);
    __m256i ra = _mm256_unpacklo_epi16(r01, r23), rb = _mm256_unpackhi_epi16(r01, r23);
    __m256i rc = _mm256_unpacklo_epi16(r45, r67), rd = _mm256_unpackhi_epi16(r45, r67);
    __m256i left[4] = {_mm256_unpacklo_epi32(la, lc), _mm256_unpackhi_epi32(la, lc),
                       _mm256_unpacklo_epi32(lb, ld), _mm256_unpackhi_epi32(lb, ld)};
    __m256i right[4] = {_mm256_unpacklo_epi32(ra, rc), _mm256_unpackhi_epi32(ra, rc),
                        _mm256_unpacklo_epi32(rb, rd), _mm256_unpackhi_epi32(rb, rd)};
    for (unsigned pair = 0; pair < 4; pair++) {
        __m256i even = _mm256_unpacklo_epi64(left[pair], right[pair]);
        __m256i odd = _mm256_unpackhi_epi64(left[pair], right[pair]);
        _mm256_storeu_si256((__m256i *)(to + 256 * (2 * pair)), even);
        _mm256_storeu_si256((__m256i *)(to + 256 * (2 * pair + 1)), odd);
    }
}

__attribute__((target("avx2"))) void drawlayerswide(uint8_t *frame, const uint32_t regions[8]) {
    const layersource source;
    const __m256i bgmask = _mm256_set_m128i((__m128i)source.bgmask, (__m128i)source.bgmask);
    for (unsigned band = 0; band < 32; band++) {
        uint8_t *to = frame + band * 8 * 256;
        for (unsigned tilecolumn = 0; tilecolumn < 16; tilecolumn += 2, to += 32) {
            if (!(regions[tilecolumn / 2] >> band & 1)) continue;
            __m256i back[3], front[3];
            for (unsigned q = 0; q < 3; q++) {
                if (!source.background) {
                    back[q] = _mm256_setzero_si256();
                    continue;
                }
                const uint8_t *a = source.tilerows(band, tilecolumn, q);
                const uint8_t *b = source.tilerows(band, tilecolumn + 1, q);
                back[q] = blocks(a + 16, a, b + 16, b);
            }
            const uint8_t *cell[4];
            unsigned stride[4];
            for (unsigned k = 0; k < 4; k++)
                cell[k] = source.cellrows(band, tilecolumn * 2 + k, &stride[k]);
            for (unsigned q = 0; q < 3; q++)
                front[q] = blocks(cell[0] + q * stride[0], cell[1] + q * stride[1],
                                  cell[2] + q * stride[2], cell[3] + q * stride[3]);
            drawregions(to, back, front, bgmask);
        }
    }
}

bool widelayers() {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

// As fast as memcpy, which takes a string move at this size; instruction
// counts (callgrind) see that move byte by byte, and this loop as it is.
__attribute__((target("avx2"))) void copywide(uint8_t *to, const uint8_t *from) {
    for (unsigned i = 0; i < framesize; i += 64) {
        __m256i a = _mm256_loadu_si256((const __m256i *)(from + i));
        __m256i b = _mm256_loadu_si256((const __m256i *)(from + i + 32));
        _mm256_storeu_si256((__m256i *)(to + i), a);
        _mm256_storeu_si256((__m256i *)(to + i + 32), b);
    }
}

void copypicture(uint8_t *to, const uint8_t *from) {
    if (widelayers())
        copywide(to, from);
    else
        std::memcpy(to, from, framesize);
}
#else
void drawlayerswide(uint8_t *frame, const uint32_t regions[8]) { drawlayers(frame, regions); }
bool widelayers() { return false; }
void copypicture(uint8_t *to, const uint8_t *from) { std::memcpy(to, from, framesize); }
#endif

// Pixels 0 of w leave the buffer's bytes, which clear marks.
void putover(uint8_t *to, uint64_t w, uint64_t clear) {
    uint64_t old;
    std::memcpy(&old, to, 8);
    old = (old & clear) | w;
    std::memcpy(to, &old, 8);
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
        std::memcpy(row, &left, 8);
        std::memcpy(row + 8, &right, 8);
        for (unsigned c = 0; at + c < framesize; c++)
            if (row[c]) frame[at + c] = row[c];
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
#if (defined(__x86_64__) || defined(__i386__)) && !defined(VEMRA_PORTABLE_LAYERS)
uint32_t changedrows(const uint8_t *video, const uint8_t *newvideo, const uint8_t *colour,
                     const uint8_t *newcolour) {
    auto same = [&](unsigned at) {
        auto load = [at](const uint8_t *p) { return _mm_loadu_si128((const __m128i *)(p + at)); };
        return uint32_t(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(load(video), load(newvideo)),
                                            _mm_cmpeq_epi8(load(colour), load(newcolour)))));
    };
    return ~(same(0) | same(16) << 16) & 0x7FFFFFFE;
}
#else
uint32_t changedrows(const uint8_t *video, const uint8_t *newvideo, const uint8_t *colour,
                     const uint8_t *newcolour) {
    uint32_t rows = 0;
    for (unsigned r = 1; r < 31; r++)
        if (video[r] != newvideo[r] || colour[r] != newcolour[r]) rows |= uint32_t(1) << r;
    return rows;
}
#endif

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
        uint32_t rows = changedrows(video, newvideo, colour, newcolour);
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
    if (changedregions(regions)) {
        if (widelayers())
            drawlayerswide(cache.picture, regions);
        else
            drawlayers(cache.picture, regions);
    }
    copypicture(framebuffer, cache.picture);
    bool flip = screenflip & 1;
    for (unsigned k = 0; k < 8; k++)
        drawsprite(framebuffer, k, flip);
}
