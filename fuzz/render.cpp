// The renderer of the games library on arbitrary video RAM, graphics ROMs and
// latches. The latches are set the way the game sets them, by main CPU writes
// to 0x4002 (screenflip) and 0x4004 (bgctrl) through mainwrite. The frame must
// come out exactly as the plain reference renderer draws it, and every byte
// must be a palette index 0-15 (the frame starts poisoned, so a byte the
// renderer forgot shows too).
//
// Input: screenflip, bgctrl, then bytes repeated over video and colour RAM
// (0x800), gfxrom (0x6000), bgtiles (0x2000) and bgmap (0x800) in that order.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "games/games.h"
#include "testsupport/check.h"
#include "testsupport/renderreference.h"
#include "testsupport/support.h"

namespace {

// Exact sizes from the heap, so a read past a region shows under ASan.
uint8_t *region(size_t size) {
    uint8_t *p = static_cast<uint8_t *>(std::malloc(size));
    if (!p) std::abort();
    std::memset(p, 0, size);
    return p;
}

struct board {
    uint8_t *mainmem = region(mainmemsize), *soundmem = region(soundmemsize),
            *opcodemem = region(opcodememsize), *gfxrom = region(gfxromsize),
            *bgtiles = region(bgtilessize), *bgmap = region(bgmapsize);
    uint8_t *frame = region(256 * 256), *expected = region(256 * 256);
    uint8_t ports[4] = {0xFF, 0xFF, 0x03, 0x80};
    cpu6502 maincpu{}, soundcpu{};
    struct gameinfo info {};
};

board *machine;

void nocolour(int, uint8_t, uint8_t, uint8_t) {}
uint16_t pcnone() { return 0; }
void nolog(const char *, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    machine = new board;
    board &m = *machine;
    m.info = {&m.maincpu,  &m.soundcpu, getromsets()[0], m.mainmem,   m.soundmem,  m.opcodemem,
              m.gfxrom,    m.bgtiles,   m.bgmap,         &m.ports[0], &m.ports[1], &m.ports[2],
              &m.ports[3], nocolour,    pcnone,          pcnone,      nolog};
    setgameinfo(&m.info);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    board &m = *machine;
    const romset *set = getromsets()[0];
    set->mainwrite(0x4002, data[0]);
    set->mainwrite(0x4004, data[1]);

    const uint8_t *body = data + 2;
    size_t length = size - 2;
    size_t at = 0;
    auto fill = [&](uint8_t *to, size_t count) {
        for (size_t i = 0; i < count; i++, at++)
            to[i] = length ? body[at % length] : 0;
    };
    fill(m.mainmem + 0x1000, 0x800);
    fill(m.gfxrom, gfxromsize);
    fill(m.bgtiles, bgtilessize);
    fill(m.bgmap, bgmapsize);

    std::memset(m.frame, 0xA5, 256 * 256);
    set->render(m.frame);

    renderinput in{m.mainmem, m.gfxrom, m.bgtiles, m.bgmap, data[0], data[1]};
    std::memset(m.expected, 0xA5, 256 * 256);
    referencerender(in, m.expected);

    for (unsigned i = 0; i < 256 * 256; i++) {
        fuzzcheck(m.frame[i] <= 15, "byte %u (row %u, column %u) is %u", i, i / 256, i % 256,
                  m.frame[i]);
        fuzzcheck(m.frame[i] == m.expected[i],
                  "row %u, column %u: renderer %u, reference %u (screenflip %02X, bgctrl %02X)",
                  i / 256, i % 256, m.frame[i], m.expected[i], data[0], data[1]);
    }
    return 0;
}
