// The watch list: expressions on either CPU's registers and memory, their
// values refreshed once a frame and at every stop, the ones that changed
// since the refresh before marked. Kept per set beside the breakpoints, one
// expression a line.
//
//     watchlist w;
//     std::string error;
//     addwatch(w, "[credits]", debugtools.labels, &error);  // a byte
//     addwatch(w, "sound w[$0010]", ...);                    // a word, sound CPU
//     refreshwatches(w);                // w.entries[i].value, .changed, .text
//
// An expression is terms joined by + - & | ^ (left to right, parentheses
// group): a number or a label ($10, 0x10, 16, credits), a register (a x y s
// p pc), a byte [ADDRESS] or a little-endian word w[ADDRESS]. A watch that
// is one address or label alone means the byte there. "sound " in front
// reads the sound CPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/debugtools.h"

// One step of a parsed expression, in postfix order.
struct watchnode {
    enum kind_t : uint8_t { number, reg, byte, word, op } kind = number;
    char c = 0; // the register ('c' for pc) or the operator
    uint16_t value = 0;
};

struct watchentry {
    std::string text; // as typed, without its CPU
    int cpu = 0;      // 0 main, 1 sound
    std::vector<watchnode> parsed;
    bool word = false;  // shown as four hex digits
    bool known = false; // every byte it reads could be read
    long value = 0;
    bool changed = false; // since the refresh before
    bool fresh = true;    // no value shown yet
};

struct watchlist {
    std::vector<watchentry> entries;
};

// Parses one watch; false with error, the list unchanged.
bool addwatch(watchlist &w, const std::string &text, const labelset &labels, std::string *error);
void removewatch(watchlist &w, size_t index);
// Reads every value again; a value that differs from the last one read is
// marked changed until the next refresh.
void refreshwatches(watchlist &w);
// The value column: "$05  5", "$1234  4660", or "--" where a byte cannot be read.
std::string watchvalue(const watchentry &e);
// The line the file keeps: "sound " before a sound CPU watch.
std::string watchline(const watchentry &e);

// DATAHOME/Kelpmoor/vemra/states/SET.watches, beside SET.breakpoints.
std::string watchpath(const std::string &datahome, const char *set);
// A missing file is an empty list; a bad line is an error naming it and
// leaves the list as it was.
bool loadwatches(watchlist &w, const std::string &path, const labelset &labels, std::string *error);
bool savewatches(const watchlist &w, const std::string &path, std::string *error);

// Where a set's list is kept, and why its file was refused at the load
// (empty: it was read, or there was none). A refused file holds lines the
// list does not, so no save writes over it until the set is loaded again.
struct watchstore {
    std::string path, refused;
};
// loadwatches from path into w, with the store set to match; an empty list
// where the file was refused.
bool openwatches(watchlist &w, watchstore &store, const std::string &path, const labelset &labels,
                 std::string *error);
// savewatches to the store's file; while it is refused, false with "the
// list is not saved over PATH: REASON" and the file left as it is.
bool storewatches(const watchlist &w, const watchstore &store, std::string *error);
