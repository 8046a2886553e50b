#include "debug/videoview.h"

#include <cstdio>
#include <cstring>

#include "host/vemra.h"

namespace {

bool loaded() { return emuloaded && gfxrom && bgtiles && bgmap && mainmem; }

std::string hex(uint32_t value, int digits) {
    char text[16];
    snprintf(text, sizeof text, "$%0*X", digits, unsigned(value));
    return text;
}

// Every pixel of an item through the games library, all zero without a set.
void drawitem(unsigned kind, unsigned code, unsigned mirror, uint8_t *out, unsigned n) {
    std::memset(out, 0, size_t(n) * n);
    if (loaded()) drawgfxitem(kind, code, mirror, out, n);
}

} // namespace

videolatches readvideolatches() {
    videolatches l;
    if (!emuloaded) return l;
    uint8_t state[gamestatesize];
    if (savegamestate(state, sizeof state) != gamestatesize) return l;
    // screenflip, soundlatch, bgctrl, dip1, dip2.
    l.screenflip = state[0];
    l.bgctrl = state[2];
    return l;
}

std::string itembytes::text() const {
    std::string t = space;
    for (unsigned i = 0; i < count && i < 3; i++)
        t += " " + hex(planes[i], 4);
    if (length > 1) t += " (" + std::to_string(length) + (count > 1 ? " bytes each)" : " bytes)");
    return t;
}

// ---- the graphics ----

void characterimage(unsigned code, uint8_t out[64]) {
    drawitem(gfxcharacter, code & 0x3FF, 0, out, 8);
}

void spriteimage(unsigned code, unsigned mirror, uint8_t out[256]) {
    drawitem(gfxsprite, code & 0xFF, mirror & 6, out, 16);
}

void tileimage(unsigned tile, uint8_t out[256]) { drawitem(gfxtile, tile & 0xFF, 0, out, 16); }

namespace {

// Item index of length bytes in each of the graphics ROM's three planes.
itembytes graphicsbytes(unsigned index, unsigned length) {
    itembytes b;
    b.space = "graphics ROM";
    b.count = 3;
    b.length = length;
    for (unsigned q = 0; q < 3; q++)
        b.planes[q] = q * 0x2000 + index * length;
    return b;
}

} // namespace

itembytes characterbytes(unsigned code) { return graphicsbytes(code & 0x3FF, 8); }

itembytes spritebytes(unsigned code) { return graphicsbytes(code & 0xFF, 32); }

itembytes tilebytes(unsigned tile) {
    itembytes b;
    b.space = "background tiles";
    b.count = 0;
    b.length = 32;
    // A plane's block past the end of the region is drawn blank: not listed.
    for (unsigned q = 0; q < 3; q++) {
        uint32_t at = q * 0x800 + (tile & 0xFF) * 32;
        if (at + 32 <= bgtilessize) b.planes[b.count++] = at;
    }
    return b;
}

void upright(const uint8_t *in, unsigned n, uint8_t *out) {
    for (unsigned i = 0; i < n; i++)
        for (unsigned j = 0; j < n; j++)
            out[i * n + j] = in[j * n + (n - 1 - i)];
}

// ---- the character layer ----

cellinfo cellat(unsigned index, const videolatches &l) {
    cellinfo c;
    c.index = index & 0x3FF;
    c.video = uint16_t(0x1000 + c.index);
    c.colour = uint16_t(0x1400 + c.index);
    if (loaded()) c.code = (mainmem[c.colour] & 3u) << 8 | mainmem[c.video];
    int col = 31 - int(c.index >> 5), row = int(c.index & 31);
    if (l.flipped()) {
        col = int(c.index >> 5);
        row = 31 - int(c.index & 31);
    }
    c.drawn = col != 0 && col != 31 && row != 0 && row != 31;
    c.bufferrow = 8 * row;
    c.buffercolumn = 8 * col;
    // Unflipped, cell i shows in row i >> 5 and column i AND 31 of the grid.
    int r = 0, k = 0;
    uprightpoint(c.bufferrow, c.buffercolumn + 7, &r, &k);
    c.row = r / 8;
    c.column = k / 8;
    return c;
}

unsigned cellindexat(int row, int column, const videolatches &l) {
    // The inverse of cellat's place: buffer column 8c + 7 is upright row
    // 255 - 8c - 7, so c = 31 - row; buffer row 8r is upright column 8r.
    int c = 31 - (row & 31), r = column & 31;
    if (l.flipped()) return unsigned(c * 32 + (31 - r));
    return unsigned((31 - c) * 32 + r);
}

// ---- sprites ----

spriteinfo spriteat(unsigned index, const videolatches &l) {
    spriteinfo s;
    s.index = index & 7;
    s.address = uint16_t(0x1000 + 128 * s.index);
    if (loaded()) {
        s.flags = mainmem[s.address];
        s.code = mainmem[s.address + 0x20];
        s.v = mainmem[s.address + 0x40];
        s.h = mainmem[s.address + 0x60];
    }
    s.on = s.flags & 1;
    unsigned x = 0xF0u - s.h, y = 0xF0u - s.v;
    s.mirror = s.flags & 6;
    if (l.flipped()) {
        x = s.h;
        y = s.v;
        s.mirror = ~unsigned(s.flags) & 6;
    }
    y -= 1;
    s.bufferrow = int(y & 0xFF);
    s.buffercolumn = int(x & 0xFF);
    // The upright corner that is top-left: the buffer's top-right pixel.
    uprightpoint(s.bufferrow, s.buffercolumn + 15, &s.row, &s.column);
    return s;
}

std::string mirrortext(unsigned mirror) {
    // Reversed buffer rows are reversed columns once the picture is upright.
    return std::string(1, (mirror & 2) ? 'h' : '-') + ((mirror & 4) ? 'v' : '-');
}

std::string spritetext(const spriteinfo &s) {
    char text[96];
    snprintf(text, sizeof text, "%u  %-3s  code %02X  v %02X h %02X  mirror %s  at %d,%d", s.index,
             s.on ? "on" : "off", s.code, s.v, s.h, mirrortext(s.mirror).c_str(), s.row, s.column);
    return text;
}

// ---- the background ----

backgroundinfo backgroundat(const videolatches &l) {
    backgroundinfo b;
    b.on = l.bgctrl & 0x10;
    b.offset = l.bgctrl & 3;
    b.bank = l.bgctrl & 4;
    // The last page the background loop draws, which covers the others.
    static const unsigned last[4][2] = {{2, 1}, {3, 2}, {0, 3}, {0, 3}};
    b.page = b.bank + last[b.offset][l.flipped() ? 1 : 0];
    return b;
}

unsigned maptile(unsigned page, unsigned j) {
    return loaded() ? bgmap[(256 * (page & 7) + (j & 0xFF)) % bgmapsize] : 0;
}

itembytes mapbytes(unsigned page, unsigned j) {
    itembytes b;
    b.space = "background map";
    b.planes[0] = 256 * (page & 7) + (j & 0xFF);
    b.length = 1;
    return b;
}

void tileplace(unsigned j, const videolatches &l, int *bufferrow, int *buffercolumn) {
    int x = int(15 - ((j & 0xFF) >> 4)) * 16, y = int(j & 15) * 16;
    if (l.flipped()) {
        x = 0xF0 - x;
        y = 0xF0 - y;
    }
    *bufferrow = y;
    *buffercolumn = x;
}

void pageimage(unsigned page, const videolatches &l, std::vector<uint8_t> *out) {
    out->assign(256 * 256, 0);
    uint8_t tile[256];
    for (unsigned j = 0; j < 256; j++) {
        tileimage(maptile(page, j), tile);
        int y = 0, x = 0;
        tileplace(j, l, &y, &x);
        for (int r = 0; r < 16; r++)
            std::memcpy(out->data() + (y + r) * 256 + x, tile + r * 16, 16);
    }
}

// ---- the palette ----

colourinfo colourat(unsigned index) {
    colourinfo c;
    c.address = uint16_t(0x0C00 + (index & 15));
    if (loaded()) c.written = uint8_t(mainmem[c.address] ^ 0xFF);
    c.rgb = shownpalette[index & 15];
    return c;
}

// ---- the whole picture ----

void composepicture(const videolatches &l, std::vector<uint8_t> *out) {
    backgroundinfo b = backgroundat(l);
    if (b.on)
        pageimage(b.page, l, out);
    else
        out->assign(256 * 256, 0);
    uint8_t *picture = out->data();
    uint8_t image[256];
    for (unsigned i = 0; i < 1024; i++) {
        cellinfo c = cellat(i, l);
        if (!c.drawn) continue;
        characterimage(c.code, image);
        for (int r = 0; r < 8; r++)
            for (int x = 0; x < 8; x++)
                if (uint8_t p = image[r * 8 + x])
                    picture[(c.bufferrow + r) * 256 + c.buffercolumn + x] = p;
    }
    for (unsigned k = 0; k < 8; k++) {
        spriteinfo s = spriteat(k, l);
        if (!s.on) continue;
        spriteimage(s.code, s.mirror, image);
        // Linear from the top-left offset, as the renderer runs its pixels.
        unsigned at = unsigned(s.bufferrow) * 256 + unsigned(s.buffercolumn);
        for (unsigned r = 0; r < 16; r++, at += 256)
            for (unsigned x = 0; x < 16; x++)
                if (at + x < 65536 && image[r * 16 + x]) picture[at + x] = image[r * 16 + x];
    }
}
