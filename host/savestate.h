// Save states: everything that decides the machine's future between two
// frames, in vemra's own file format, and the commands that write and read
// them. A state is taken and put back only between frames.
//
// The format, all numbers little-endian:
//     "VEMRAST" 0x1A, u16 format version (1), u16 0,
//     the set's name (12 bytes, NUL-padded), u32 CRC-32 of its ROM images,
//     sections in this order, each a 4-character tag, a u32 length, the bytes:
//       CPU0, CPU1  main and sound CPU: a x y s p, u16 pc, u32 cycles, pending
//       MAIN SOND OPCD GFXR BGTL BGMP   the six regions
//       GAME  the games library's latches and DIP banks (savegamestate)
//       PORT  port0 to port3
//       SCHD  u32 frame count, u16 scanline
//       PICT  the last frame shown, 256 x 256 palette indices
//     u32 CRC-32 of every byte before it.
// A reader checks every byte before it changes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/vemra.h"

enum : uint16_t { stateversion = 1 };

// The CRC-32 of the loaded set's ROM images as they lie in the regions
// (regions by memplace 1 to 5), the parent's list first.
uint32_t romchecksum(const romset *set, const uint8_t *const byplace[6]);

// The running machine as a state file's bytes.
std::vector<uint8_t> writestate(const CVemraApp &app);

// Where the sections of a checked state lie in its bytes.
struct statefields {
    const uint8_t *cpu[2], *region[6], *game, *ports, *scheduler, *picture;
    size_t gamesize;
};

// Checks a state's bytes against the loaded set. Returns 0, or 1 with *why
// saying what is wrong ("is cut short ...", as it follows the file's name).
int checkstate(const uint8_t *data, size_t size, statefields *fields, std::string *why);
// Puts a checked state in place, shows its picture and its palette.
void applystate(CVemraApp &app, const statefields &fields);

// The file of a slot: DATAHOME/Kelpmoor/vemra/states/SET-N.state.
std::string slotpath(const std::string &datahome, const char *set, int slot);

// Writes the running machine's state (a temporary file renamed into place,
// folders made as needed) or reads one back; on failure a box says why and
// nothing else has changed. Return 0 on success.
// Given a frame, a state of any other frame is refused too. A load calls
// accepted, if given, once the state has passed every check and just before
// it is put in place.
int savestatefile(CVemraApp &app, const std::string &path);
int loadstatefile(CVemraApp &app, const std::string &path, const uint32_t *frame = nullptr,
                  void (*accepted)(CVemraApp &app) = nullptr);

// Whole files, written under a temporary name and renamed into place, so
// that a crash leaves the old file or the new one. Returns 0, or 1 with
// *error ("cannot write PATH: reason").
int writewholefile(const std::string &path, const void *data, size_t size, std::string *error);
// At most limit bytes; false when it cannot be read.
bool readwholefile(const std::string &path, size_t limit, std::vector<uint8_t> *data);
