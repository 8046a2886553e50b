// A btime romset for the front end's tests, written with minizip's zip API:
// every image of the romset table at its size, zero-filled except for a
// small 6502 program at 0xC000, its vectors, a sound CPU loop and four solid
// characters. The program sets five palette entries, draws a fixed pattern
// of characters and then, forever, shows the bits of port0 (right, left,
// up, down, button) as cells that light up while the key is held.
#pragma once

#include <cstdint>
#include <string>

// Writes directory/btime.zip; false when it cannot.
bool writebtimefixture(const std::string &directory);

// The picture as shown: palette index of the cell at displayed row r and
// column c of the 32 x 32 grid of 8 x 8 characters, with no key held.
int fixturecell(int r, int c);
// Where the port0 bits show: row 16, columns 10 (bit 0, right) to 14 (bit 4,
// button); a held key shows there as fixturelit.
enum : int { inputrow = 16, inputcolumn = 10, fixturelit = 3 };
// The colour of a palette index (0 to 4) as the game sets it.
uint32_t fixturergb(int index);
