// The video viewer's data: the board's graphics as its renderer draws them
// (characters, sprite images, background tiles, through drawgfxitem of the
// games library), the character layer cell by cell, the eight sprites, the
// background's map pages and the 16 colours, each with where its bytes lie.
// Free of any window system; ui/dialogs shows these records.
//
//     videolatches l = readvideolatches();        // screenflip, bgctrl now
//     uint8_t image[64];
//     characterimage(0x41, image);                // palette indices, buffer order
//     cellinfo c = cellat(33, l);                 // code, addresses, place
//     spriteinfo s = spriteat(7, l);
//     uint32_t rgb = colourat(3).rgb;
//
// Images come in the board's own orientation (buffer rows and columns, as
// the renderer draws); upright() turns one as the blitter turns the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "games/games.h"

struct videolatches {
    uint8_t screenflip = 0, bgctrl = 0;
    bool flipped() const { return screenflip & 1; }
};

// The latches as the board holds them now (from its saved state); zero
// while no set is loaded.
videolatches readvideolatches();

// Where an item's bytes lie: a space of the memory window (a region's or a
// CPU's name) and offsets in it; planes gives the first byte of each of the
// three bit planes (a single place has only planes[0]).
struct itembytes {
    std::string space;
    uint32_t planes[3] = {0, 0, 0};
    unsigned count = 1;       // how many planes are given
    uint32_t length = 0;      // bytes per plane
    std::string text() const; // "graphics ROM $0208 $2208 $4208 (8 bytes each)"
};

// ---- the graphics ----

enum : unsigned { charactercount = 1024, spritecount = 256, tilecount = 256 };

// Palette indices of one item in buffer order: a character 8 x 8 (0-7), a
// sprite 16 x 16 with mirror bits 2 and 4 (0-7), a tile 16 x 16 (8-15).
// All zero while no set is loaded.
void characterimage(unsigned code, uint8_t out[64]);
void spriteimage(unsigned code, unsigned mirror, uint8_t out[256]);
void tileimage(unsigned tile, uint8_t out[256]);
itembytes characterbytes(unsigned code);
itembytes spritebytes(unsigned code);
itembytes tilebytes(unsigned tile);

// An n x n image turned a quarter as the blitter turns the picture: buffer
// column n - 1 becomes the top row.
void upright(const uint8_t *in, unsigned n, uint8_t *out);
// A buffer position on the upright picture.
inline void uprightpoint(int bufferrow, int buffercolumn, int *row, int *column) {
    *row = 255 - buffercolumn;
    *column = bufferrow;
}

// ---- the character layer ----

struct cellinfo {
    unsigned index = 0;                  // 0-1023, video RAM 0x1000 + index
    unsigned code = 0;                   // 0-1023
    uint16_t video = 0, colour = 0;      // the main CPU addresses of its two bytes
    bool drawn = false;                  // the outer ring is never drawn
    int bufferrow = 0, buffercolumn = 0; // top-left of its 8 x 8 block
    int row = 0, column = 0;             // its place on the upright 32 x 32 grid
};
cellinfo cellat(unsigned index, const videolatches &l);
// The cell shown at row, column (0-31) of the upright grid.
unsigned cellindexat(int row, int column, const videolatches &l);

// ---- sprites ----

struct spriteinfo {
    unsigned index = 0;
    uint16_t address = 0; // the flags byte; code, v and h follow 0x20 apart
    uint8_t flags = 0, code = 0, v = 0, h = 0;
    bool on = false;
    unsigned mirror = 0; // the bits drawn with: flags AND 6, inverted on a flipped screen
    int bufferrow = 0, buffercolumn = 0; // top-left pixel in the buffer
    int row = 0, column = 0;             // its top-left corner on the upright picture
};
spriteinfo spriteat(unsigned index, const videolatches &l);
// The mirror bits as the upright picture shows them: "h" where bit 1 (2)
// turns the sprite left to right, "v" where bit 2 (4) turns it upside
// down; "--", "h-", "-v", "hv".
std::string mirrortext(unsigned mirror);
// "7  on   code C0  v 48 h 28  mirror --  at 184,40" for the list.
std::string spritetext(const spriteinfo &s);

// ---- the background ----

struct backgroundinfo {
    bool on = false;
    unsigned offset = 0, bank = 0; // bgctrl bits 0-1 and bit 2 (0 or 4)
    unsigned page = 0;             // the map page the picture shows
};
backgroundinfo backgroundat(const videolatches &l);
// Tile j (0-255) of map page page, and where its byte lies.
unsigned maptile(unsigned page, unsigned j);
itembytes mapbytes(unsigned page, unsigned j);
// A whole map page as the picture shows it, buffer order, 256 x 256 (8-15).
void pageimage(unsigned page, const videolatches &l, std::vector<uint8_t> *out);
// The tile j of the page at a buffer position (its top-left).
void tileplace(unsigned j, const videolatches &l, int *bufferrow, int *buffercolumn);

// ---- the palette ----

struct colourinfo {
    uint16_t address = 0; // 0x0C00 + index
    uint8_t written = 0;  // the byte the game wrote (palette RAM holds its complement)
    uint32_t rgb = 0;     // 0x00RRGGBB the board shows
};
colourinfo colourat(unsigned index);

// ---- the whole picture from the parts ----

// The picture the viewer's parts make together: the visible page (or 0), the
// drawn cells' characters, then the sprites in order, clipped as the
// renderer clips them. Buffer order, 256 x 256.
void composepicture(const videolatches &l, std::vector<uint8_t> *out);
