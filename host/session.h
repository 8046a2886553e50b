// The session commands that are more than one call (open, with or without
// the file dialog, and hard reset) and the DIP switch store of the loaded set.
#pragma once

#include "host/vemra.h"

// File dialog, then openarchive with the chosen file. Cancelling changes
// nothing.
void opencommand(CVemraApp &app);

// The load-and-start sequence with an archive's folder and name (the path up
// to its last '/', the file name up to its last '.'): what a front end without
// a file dialog calls with the archive it was handed. A path without '/' or
// '.' changes nothing; a folder or name too long for the session says so in
// a box.
void openarchive(CVemraApp &app, const char *path);

// The load-and-start sequence with the current roms directory and set name.
void hardresetcommand(CVemraApp &app);

// Writes both DIP banks of the loaded set to the dips key, as closing it does.
void storedips(CVemraApp &app);
