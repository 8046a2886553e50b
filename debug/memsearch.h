// Memory search and export for the debugger: a byte sequence or a text
// found in a CPU's address space or a region of the board (the memory
// window's spaces), forwards or backwards from a place; a range of a space
// saved to a file, and the disassembly of a range, with its labels, as text.
//
//     std::vector<uint8_t> pattern;
//     parsepattern("A9 20", &pattern, &error);      // or "\"CREDITS\""
//     long at = searchmemory(space, pattern, from, true);   // -1: none
//     exportrange(space, first, last, path, &error);        // a safe write
//     exportdisassembly(0, 0xC000, 0xC0FF, debugtools.labels, path, &error);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/debugtools.h"

// "A9 20 FF", "$A9 $20", "a920" (hex byte pairs), or a text in double
// quotes ("\"CREDITS\"", its bytes as they are). False with error.
bool parsepattern(const std::string &text, std::vector<uint8_t> *pattern, std::string *error);

// The first offset at which the pattern lies wholly in the space, searching
// from start (inclusive) towards the end (forward) or the start, wrapping
// around once; -1 when it lies nowhere. Bytes the space cannot show ("--")
// match nothing.
long searchmemory(const memspace &space, const std::vector<uint8_t> &pattern, uint32_t start,
                  bool forward);

// A range "A-B" (both ends included), or "A" for one byte, in
// parseaddress's forms; within the space's size.
bool parserange(const std::string &text, const labelset &labels, uint32_t size, uint32_t *first,
                uint32_t *last, std::string *error);

// The bytes first to last of the space to path, through the safe write;
// bytes the space cannot show are written as 0. False with error.
bool exportrange(const memspace &space, uint32_t first, uint32_t last, const std::string &path,
                 std::string *error);
// The listing of cpu (0 main, 1 sound) from first to past last, a line per
// instruction ("C000  78        SEI") with a "name:" line above each
// labelled one, as text through the safe write.
std::string disassemblytext(int cpu, uint16_t first, uint16_t last, const labelset &labels);
bool exportdisassembly(int cpu, uint16_t first, uint16_t last, const labelset &labels,
                       const std::string &path, std::string *error);
