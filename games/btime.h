// Inside the games library: the btime board's handlers and state, shared by
// the romset table, the memory map, the renderer and the DIP store. Nothing
// here is exported; the host reaches it only through games.h.
#pragma once

#include <cstdint>

#include "games/games.h"

// Hidden here as well as where they are defined: the library's own code then
// reaches info, the latches and the DIP banks with one PC-relative load
// instead of an address load from the GOT and a second load.
#pragma GCC visibility push(hidden)

// The record of the loaded set, from setgameinfo.
extern gameinfo *info;

// Latches written by the main CPU, and the DIP switch banks.
extern uint8_t screenflip; // bit 0: flipped screen
extern uint8_t soundlatch; // read by the sound CPU at 0xA000-0xAFFF
extern uint8_t bgctrl;     // bit 4 background on, bit 2 bank, bits 0-1 page offset
extern uint8_t dip1;       // bits 0-6 visible at 0x4003
extern uint8_t dip2;       // visible at 0x4004

// Where the main CPU reads the DIP banks, and the switches of each it sees.
enum : unsigned { dip1address = 0x4003, dip2address = 0x4004, dip1seen = 0x7F, dip2seen = 0xFF };

// What the last picture was drawn from: video and colour RAM, the latches.
extern uint8_t drawncells[0x800];
extern uint8_t drawnflip, drawnbgctrl;

uint8_t mainread(unsigned address);
void mainwrite(unsigned address, uint8_t value);
uint8_t soundread(unsigned address);
void soundwrite(unsigned address, uint8_t value);
void btimeinit();
void btimeminit();
void btimeexit();
void btimerender(uint8_t *framebuffer);

// Points the page-table entries covering start ... start + length - 1 (both
// multiples of 0x800) at base, the host address of the byte at start.
void mappages(unsigned start, unsigned length, uint8_t *base, uint8_t **table);

// Shows palette entry index (0-15) in the colour of n, a palette RAM byte.
void showcolor(unsigned index, unsigned n);

// The main CPU's fixed bit permutation of an opcode fetched after a write.
uint8_t decodeopcode(uint8_t c);

#pragma GCC visibility pop
