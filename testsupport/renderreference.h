// A plain renderer of the btime video, written straight from the board's
// rules with none of the production renderer's shortcuts: every background
// page the loop visits, pixel by pixel with wrapped positions, then
// characters, then sprites. Tile blocks past the end of bgtiles read as 0
// bits; sprite pixels that would land past the last buffer byte are dropped.
// The render tests and the render fuzz target compare the production
// renderer with it byte for byte.
#pragma once

#include <cstdint>

struct renderinput {
    const uint8_t *mainmem; // 64 KiB; video RAM at 0x1000, colour RAM at 0x1400
    const uint8_t *gfxrom;  // 0x6000
    const uint8_t *bgtiles; // 0x2000
    const uint8_t *bgmap;   // 0x800
    uint8_t screenflip, bgctrl;
};

void referencerender(const renderinput &in, uint8_t *frame);
