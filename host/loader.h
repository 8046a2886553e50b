// The romset loader: fills the regions of a freshly built machine with the
// ROM images of a set from its zip archive, and first those of its parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "games/games.h"
#include "platform/desktop.h"

// The largest archive read: a set's archive is some tens of kilobytes, a
// merged one of many sets a few megabytes.
const size_t archivelimit = 64u << 20;

// directory + "/" + name + ".zip" for the set and its parent. Returns 0, or 1
// after the error box; no archive is left open on any path.
int loadroms(desktop &desk, const char *directory, const romset *set);

// An archive's bytes through the checked reader (a regular file of at most
// archivelimit bytes). Returns 0, or 1 with *why.
int readarchive(const std::string &path, std::vector<uint8_t> *bytes, std::string *why);

// Whether path may be a set's archive: a NAME.zip that is a regular file
// within the limit, or missing (the loader then says so, as it says a name
// that no set has). False with *why: "PATH is not a romset archive (...)",
// "PATH is not a regular file", "PATH is too large (...)".
bool isromsetarchive(const std::string &path, std::string *why);
