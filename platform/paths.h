// The program paths of the real desktops (the window's and vemra-headless's),
// without Qt: the executable's path, the current directory, and a path made
// absolute against it.
//
//     char dir[512];
//     if (absolutepath("roms/", dir, sizeof dir)) { /* "/home/user/roms" */ }
#pragma once

#include <cstddef>

// The path made absolute is normalised, as the system's full-path call does.
// Each fails, leaving result untouched, when the text does not fit size with
// its NUL.
bool programfilename(char *result, size_t size);
bool workingdirectory(char *result, size_t size);
bool absolutepath(const char *path, char *result, size_t size);
