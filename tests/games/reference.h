// The btime picture computed the plain way, one pixel at a time, as the
// board draws it: every background page the loop visits, characters, then
// sprites. Tile blocks past the end of bgtiles read as 0 bits; sprite pixels
// that would land past the last buffer byte are dropped.
#pragma once

#include <cstdint>

#include "games/games.h"

void referencerender(const gameinfo &info, uint8_t screenflip, uint8_t bgctrl, uint8_t *frame);
