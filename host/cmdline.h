// The command line as plain logic over a word list: splitting the text after
// the program's name, and reading -roms, -romset and -help from the words.
#pragma once

#include "platform/desktop.h"

enum { maxargs = 64 };

// Splits text at runs of spaces and stores each word as a new string (new[])
// in argv[*argc] onward, counting *argc up, never beyond maxargs entries.
// Returns false when words had to be left out; the caller shows the warning.
bool splitcommandline(const char *text, char **argv, int *argc);

struct commandline {
    // in: the current directory, empty when it does not fit; out: -roms, or
    // an archive's folder
    char romsdir[512];
    char romsetname[32]; // in: empty; out: -romset
    bool usage;          // -help, -h or -?: show the usage box and end the program
};

// Reads argv[1] .. argv[argc - 1]. Input that does not fit is refused with an
// error box and leaves the fields as they were. A set named while the roms
// directory is the current directory that did not fit is refused the same
// way, and romsetname is left empty.
void parsecommandline(int argc, char *const *argv, desktop &desk, commandline *cl);

// Copies text into a buffer of size bytes; false (and nothing copied) when it
// does not fit.
bool copytext(char *buffer, size_t size, const char *text, size_t length);
