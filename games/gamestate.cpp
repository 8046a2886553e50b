// The board's share of a save state: the latches the main CPU writes and the
// DIP banks, which live here and nowhere in the host's regions.
#include "games/btime.h"

unsigned savegamestate(uint8_t *out, unsigned size) {
    if (out && size >= gamestatesize) {
        const uint8_t bytes[gamestatesize] = {screenflip, soundlatch, bgctrl, dip1, dip2};
        for (unsigned i = 0; i < gamestatesize; i++)
            out[i] = bytes[i];
    }
    return gamestatesize;
}

int loadgamestate(const uint8_t *in, unsigned size) {
    if (!in || size != gamestatesize) return 1;
    screenflip = in[0];
    soundlatch = in[1];
    bgctrl = in[2];
    dip1 = in[3];
    dip2 = in[4];
    // Palette RAM holds the complement of each written byte, as palettewrite left it.
    for (unsigned i = 0; i < 16; i++)
        showcolor(i, info->mainmem[0x0C00 + i]);
    return 0;
}
