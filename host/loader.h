// The romset loader: fills the regions of a freshly built machine with the
// ROM images of a set from its zip archive, and first those of its parent.
#pragma once

#include "games/games.h"
#include "platform/desktop.h"

// directory + "/" + name + ".zip" for the set and its parent. Returns 0, or 1
// after the error box; no archive is left open on any path.
int loadroms(desktop &desk, const char *directory, const romset *set);
