// The btime board as its two CPUs see it: memory maps, palette, latches,
// DIP switch reads, the page mapping of the init handlers and the opcode
// decoding of the main CPU.
#include "games/btime.h"

uint8_t screenflip = 0;
uint8_t soundlatch = 0;
uint8_t bgctrl = 0;
uint8_t dip1 = 0;
uint8_t dip2 = 0;

namespace {

// The 6502 bus has 16 address lines; the handlers see nothing above them.
constexpr unsigned busmask = 0xFFFF;

// 0x1800-0x1FFF show video and colour RAM with rows and columns swapped.
unsigned transposed(unsigned address) {
    unsigned i = address & 0x3FF;
    return ((i & 0x1F) << 5) | (i >> 5);
}

unsigned bit(unsigned n, unsigned b) { return (n >> b) & 1; }

} // namespace

void showcolor(unsigned index, unsigned n) {
    uint8_t red = 33 * bit(n, 0) + 71 * bit(n, 1) + 151 * bit(n, 2);
    uint8_t green = 33 * bit(n, 3) + 71 * bit(n, 4) + 151 * bit(n, 5);
    uint8_t blue = 71 * bit(n, 6) + 151 * bit(n, 7);
    info->setcolor(index, red, green, blue);
}

namespace {

// The board's resistor weights act on the complement of the written byte,
// and the complement is what stays in memory.
__attribute__((noinline)) void palettewrite(unsigned address, uint8_t value) {
    unsigned n = value ^ 0xFF;
    showcolor(address & 0x0F, n);
    info->mainmem[address] = n;
}

__attribute__((noinline, cold)) void badmainwrite(unsigned address, uint8_t value) {
    info->logmsg("main: bad write to %04X, value = %02X (pc = %04X)\n", address, value,
                 info->curpc());
}

// The CPU decodes the opcode it fetches right after a write, at the address
// the writing instruction continues at (a JSR continues at its target). The
// decoded byte replaces that address's byte in the opcode image for good.
// Kept out of mainwrite, so that the write itself saves no registers and
// ends in a jump here.
__attribute__((noinline)) void decodestep() {
    unsigned next = info->nextpc() & busmask;
    unsigned pc = info->curpc();
    if (info->opcodemem[pc] == 0x20)
        next = info->mainmem[(pc + 1) & busmask] | info->mainmem[(pc + 2) & busmask] << 8;
    if ((next & 0x0104) == 0x0104) info->opcodemem[next] = decodeopcode(info->mainmem[next]);
}

// Maps the program ROM from romstart up and the RAM that is read directly,
// and starts the machine unflipped with the sound latch clear; bgctrl stays
// as the last game left it. The sound CPU's program ROM fills its last two
// pages, so its fetches and reads are direct too; its RAM shares page 0 with
// unmapped space, whose reads and writes are reported, so that page and all
// its writes stay with soundread and soundwrite.
void mapmain(unsigned romstart) {
    cpu6502 *cpu = info->maincpu;
    unsigned romlength = 0x10000 - romstart;
    mappages(romstart, romlength, info->opcodemem + romstart, cpu->oppage);
    mappages(0x0000, 0x0800, info->mainmem, cpu->readpage);
    mappages(0x1000, 0x0800, info->mainmem + 0x1000, cpu->readpage);
    mappages(romstart, romlength, info->mainmem + romstart, cpu->readpage);
    cpu6502 *sound = info->soundcpu;
    mappages(0xF000, 0x1000, info->soundmem + 0xF000, sound->oppage);
    mappages(0xF000, 0x1000, info->soundmem + 0xF000, sound->readpage);
    screenflip = 0;
    soundlatch = 0;
}

} // namespace

uint8_t decodeopcode(uint8_t c) {
    return (c & 0x60) << 1 | (c & 0x08) << 2 | (c & 0x10) | (c & 0x04) << 1 | (c & 0x80) >> 5 |
           (c & 0x03);
}

void mappages(unsigned start, unsigned length, uint8_t *base, uint8_t **table) {
    for (unsigned n = start / 0x800; n < (start + length) / 0x800; n++)
        table[n] = base + (n * 0x800 - start);
}

uint8_t mainread(unsigned address) {
    unsigned a = address & busmask;
    // Games spin on the vertical blank bit, so that read goes first. Bit 7
    // is the host's vertical blank; dip1's own bit 7 never shows.
    if (__builtin_expect(a == dip1address, 1)) return *info->port3 | (dip1 & dip1seen);
    switch (a & 0xFC00) {
    case 0x1800: return info->mainmem[0x1000 + transposed(a)];
    case 0x1C00: return info->mainmem[0x1400 + transposed(a)];
    }
    switch (a) {
    case 0x4000: return *info->port0;
    case 0x4001: return *info->port1;
    case 0x4002: return *info->port2;
    case dip2address: return dip2;
    }
    info->logmsg("main: read from unmapped space at %04X", a);
    return 0;
}

namespace {

// Every write but the plain RAM ones of mainwrite, in the same order: the
// log line for 0x00B6, the write, the decoding step.
__attribute__((noinline)) void otherwrite(unsigned a, uint8_t value) {
    if (a == 0x00B6) info->logmsg("write to $00b6, %02X, %04X\n", value, info->maincpu->pc);
    if (a >= 0x2000) {
        switch (a) {
        case 0x4002: screenflip = value; break;
        case 0x4003: soundlatch = value; break;
        case 0x4004: bgctrl = value; break;
        default: badmainwrite(a, value); break;
        }
    } else {
        switch (a & 0x1C00) {
        case 0x0000:
        case 0x0400:
        case 0x1000:
        case 0x1400: info->mainmem[a] = value; break;
        case 0x0800: badmainwrite(a, value); break;
        case 0x0C00:
            if (a < 0x0C10)
                palettewrite(a, value);
            else
                info->mainmem[a] = value;
            break;
        case 0x1800: info->mainmem[0x1000 + transposed(a)] = value; break;
        case 0x1C00: info->mainmem[0x1400 + transposed(a)] = value; break;
        }
    }
    decodestep();
}

} // namespace

// RAM, video RAM and colour RAM take nearly all writes; they are stored here
// without a call, and everything else goes to otherwrite.
void mainwrite(unsigned address, uint8_t value) {
    unsigned a = address & busmask;
    unsigned area = a & 0xFC00;
    bool plain = area == 0x0000 || area == 0x0400 || area == 0x1000 || area == 0x1400;
    if (!plain || a == 0x00B6) {
        otherwrite(a, value);
        return;
    }
    info->mainmem[a] = value;
    decodestep();
}

uint8_t soundread(unsigned address) {
    unsigned a = address & busmask;
    // The sound program reads its RAM here (its ROM through the page entries).
    if (__builtin_expect(a < 0x400 || a >= 0xF000, 1)) return info->soundmem[a];
    if ((a & 0xF000) == 0xA000) return soundlatch;
    info->logmsg("sound: read from unmapped space at %04X", a);
    return 0;
}

namespace {

__attribute__((noinline, cold)) void badsoundwrite(unsigned address, uint8_t value) {
    info->logmsg("sound: bad write to %04X, value = %02X (pc = %04X)\n", address, value,
                 info->curpc());
}

} // namespace

// RAM takes nearly all writes; the report is kept out of line, so that the
// RAM path saves no registers.
void soundwrite(unsigned address, uint8_t value) {
    unsigned a = address & busmask;
    if (__builtin_expect(a < 0x400, 1)) {
        info->soundmem[a] = value;
        return;
    }
    switch (a & 0xF000) {
    // Sound chip ports: nothing here produces sound.
    case 0x2000:
    case 0x4000:
    case 0x6000:
    case 0x8000: return;
    }
    badsoundwrite(a, value);
}

void btimeinit() { mapmain(0xC000); }

void btimeminit() { mapmain(0xB000); }

void btimeexit() {}
