// The board's memory in a save state: only what its writes can change. The
// ROM images, and every opcode byte the decoding never touched, come back
// from the loaded set; the decoded opcode bytes above the RAM are each one
// bit, since their value follows from the ROM byte below them.
#include <cstring>

#include "games/btime.h"

uint8_t drawncells[0x800];
uint8_t drawnflip = 0;
uint8_t drawnbgctrl = 0;

namespace {

// Main CPU RAM (0x0000-0x07FF), palette and RAM (0x0C00-0x0FFF), video and
// colour RAM (0x1000-0x17FF); the sound CPU's RAM (0x0000-0x03FF).
struct area {
    unsigned start, length;
};
constexpr area mainareas[2] = {{0x0000, 0x0800}, {0x0C00, 0x0C00}};
constexpr area soundarea = {0x0000, 0x0400};

// decodestep changes only bytes whose address has bits 2 and 8 set
// (a & 0x0104 == 0x0104): the loops below walk those addresses alone.
// Below it the bytes are decoded from RAM, so they are kept whole.
constexpr unsigned ramtop = 0x2000;
constexpr unsigned lowopcodes = ramtop / 4;
constexpr unsigned highopcodes = (0x10000 - ramtop) / 4;

constexpr unsigned memorysize =
    0x0800 + 0x0C00 + 0x0400 + lowopcodes + highopcodes / 8 + sizeof drawncells + 2;
static_assert(memorysize == gamememorysize, "gamememorysize is the layout's size");

} // namespace

unsigned savegamememory(uint8_t *out, unsigned size) {
    if (!out || size < gamememorysize) return gamememorysize;
    uint8_t *p = out;
    for (const area &a : mainareas) {
        std::memcpy(p, info->mainmem + a.start, a.length);
        p += a.length;
    }
    std::memcpy(p, info->soundmem + soundarea.start, soundarea.length);
    p += soundarea.length;
    const uint8_t *op = info->opcodemem, *mem = info->mainmem;
    for (unsigned a = 0x0104; a < ramtop; a = (a + 4) | 0x0104, p += 4)
        std::memcpy(p, op + a, 4);
    // The decodable bytes come in runs of four (bits 0 and 1 free): a run
    // that decoding left alone, as most are, is one compare.
    std::memset(p, 0, highopcodes / 8);
    unsigned n = 0;
    for (unsigned a = ramtop | 0x0104; a < 0x10000; a = (a + 4) | 0x0104, n += 4) {
        if (std::memcmp(op + a, mem + a, 4) == 0) continue;
        for (unsigned k = 0; k < 4; k++)
            if (op[a + k] != mem[a + k]) p[(n + k) >> 3] |= uint8_t(1u << ((n + k) & 7));
    }
    p += highopcodes / 8;
    std::memcpy(p, drawncells, sizeof drawncells);
    p += sizeof drawncells;
    *p++ = drawnflip;
    *p++ = drawnbgctrl;
    return gamememorysize;
}

int checkgamememory(const uint8_t *in, unsigned size) {
    if (!in || size != gamememorysize) return 1;
    // A bit is set only where decoding changes the byte, as the writer
    // leaves it, so that a state loaded and saved again is the same bytes.
    const uint8_t *bits = in + (gamememorysize - 2 - sizeof drawncells - highopcodes / 8);
    const uint8_t *mem = info->mainmem;
    unsigned n = 0;
    for (unsigned a = ramtop | 0x0104; a < 0x10000; a = (a + 4) | 0x0104, n += 4) {
        // Four bits of a run lie in one byte's half.
        if (!(bits[n >> 3] >> (n & 7) & 0x0F)) continue;
        for (unsigned k = 0; k < 4; k++)
            if ((bits[(n + k) >> 3] >> ((n + k) & 7) & 1) && decodeopcode(mem[a + k]) == mem[a + k])
                return 1;
    }
    return 0;
}

int loadgamememory(const uint8_t *in, unsigned size) {
    if (checkgamememory(in, size) != 0) return 1;
    const uint8_t *p = in;
    for (const area &a : mainareas) {
        std::memcpy(info->mainmem + a.start, p, a.length);
        p += a.length;
    }
    std::memcpy(info->soundmem + soundarea.start, p, soundarea.length);
    p += soundarea.length;
    uint8_t *op = info->opcodemem;
    const uint8_t *mem = info->mainmem;
    for (unsigned a = 0x0104; a < ramtop; a = (a + 4) | 0x0104, p += 4)
        std::memcpy(op + a, p, 4);
    unsigned n = 0;
    for (unsigned a = ramtop | 0x0104; a < 0x10000; a = (a + 4) | 0x0104, n += 4) {
        unsigned marks = p[n >> 3] >> (n & 7) & 0x0F;
        for (unsigned k = 0; k < 4; k++)
            op[a + k] = (marks >> k & 1) ? decodeopcode(mem[a + k]) : mem[a + k];
    }
    p += highopcodes / 8;
    std::memcpy(drawncells, p, sizeof drawncells);
    p += sizeof drawncells;
    drawnflip = *p++;
    drawnbgctrl = *p++;
    return 0;
}

void redrawgame(uint8_t *framebuffer) {
    // The picture is drawn from the cells and latches it was last drawn
    // from; the machine's own stay as they are.
    uint8_t cells[sizeof drawncells];
    uint8_t *live = info->mainmem + 0x1000;
    std::memcpy(cells, live, sizeof cells);
    const uint8_t flip = screenflip, background = bgctrl;
    std::memcpy(live, drawncells, sizeof drawncells);
    screenflip = drawnflip;
    bgctrl = drawnbgctrl;
    info->romset->render(framebuffer);
    std::memcpy(live, cells, sizeof cells);
    screenflip = flip;
    bgctrl = background;
}
