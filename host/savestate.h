// Save states: everything that decides the machine's future between two
// frames, in vemra's own file format, and the commands that write and read
// them. A state is taken and put back only between frames.
//
// The format, all numbers little-endian:
//     "VEMRAST" 0x1A, u16 format version (2), u16 0,
//     the set's name (12 bytes, NUL-padded), u32 CRC-32 of its ROM images,
//     sections in this order, each a 4-character tag, a u32 length, the bytes:
//       CPU0, CPU1  main and sound CPU: a x y s p, u16 pc, u32 cycles, pending
//       MEMY  the memory the board changes (savegamememory): no ROM bytes
//       GAME  the games library's latches and DIP banks (savegamestate)
//       PORT  port0 to port3
//       SCHD  u32 frame count, u16 scanline
//       THMB  the last frame shown, upright, 64 x 64 pixels of red, green, blue
//     u32 CRC-32 of every byte before it.
// The ROM images come from the loaded set, which must have the same CRC.
// Format 1 held the six regions whole (MAIN SOND OPCD GFXR BGTL BGMP after
// the CPUs) and the last frame (PICT, 256 x 256 palette indices) in place of
// MEMY and THMB; such states still load.
// A reader checks every byte before it changes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/vemra.h"

enum : uint16_t { stateversion = 2 };
enum : int { thumbnailsize = 64 };

// The CRC-32 of the loaded set's ROM images as they lie in the regions
// (regions by memplace 1 to 5), the parent's list first.
uint32_t romchecksum(const romset *set, const uint8_t *const byplace[6]);

// The running machine as a state file's bytes; every state of the loaded
// set has the same size, statesize().
std::vector<uint8_t> writestate(const CVemraApp &app);
size_t statesize();

// The most sections a format has (format 1: twelve).
enum : int { maxstatesections = 12 };

// A checked state: its format, where each section of that format lies in its
// bytes (in the format's order), and the two a reader looks at itself.
struct statefields {
    uint16_t version;
    const uint8_t *section[maxstatesections];
    const uint8_t *scheduler; // u32 frame count, u16 scanline
    const uint8_t *thumbnail; // null in format 1
};

// Checks a state's bytes against the loaded set. Returns 0, or 1 with *why
// saying what is wrong ("is cut short ...", as it follows the file's name).
int checkstate(const uint8_t *data, size_t size, statefields *fields, std::string *why);
// Puts a checked state in place, shows its picture and its palette.
void applystate(CVemraApp &app, const statefields &fields);
// The same without drawing: the picture comes with the next frame.
void applystatequietly(CVemraApp &app, const statefields &fields);

// The file of a slot: DATAHOME/Kelpmoor/vemra/states/SET-N.state.
std::string slotpath(const std::string &datahome, const char *set, int slot);

// Writes the running machine's state (a safe write, folders made as needed)
// or reads one back; on failure a box says why and nothing else has
// changed. Return 0 on success.
// Given a frame, a state of any other frame is refused too. A load calls
// accepted, if given, once the state has passed every check and just before
// it is put in place.
int savestatefile(CVemraApp &app, const std::string &path);
int loadstatefile(CVemraApp &app, const std::string &path, const uint32_t *frame = nullptr,
                  void (*accepted)(CVemraApp &app) = nullptr);

// A load from a file anywhere ("load state from..."), which ends a
// recording or a playback once the state is taken, as a slot's load does.
int loadstatefrom(CVemraApp &app, const std::string &path);

// What a slot menu shows of a state file: whether it is one of the loaded
// set, and its thumbnail (thumbnailsize rows of as many 0x00RRGGBB pixels;
// black for a format 1 state). false when it is none.
bool statethumbnail(const std::string &path, std::vector<uint32_t> *pixels);
