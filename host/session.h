// The two session commands that are more than one call, open and hard reset,
// and the DIP switch store of the loaded set.
#pragma once

#include "host/vemra.h"

// File dialog, then the load-and-start sequence with the chosen archive's
// folder and name. Cancelling, or a path without '/' or '.', changes nothing.
void opencommand(CVemraApp &app);

// The load-and-start sequence with the current roms directory and set name.
void hardresetcommand(CVemraApp &app);

// Writes both DIP banks of the loaded set to the dips key, as closing it does.
void storedips(CVemraApp &app);
