// The games library: the only place that knows the btime board. It publishes
// a table of romset records and, per set, the memory handlers of both CPUs,
// init, exit and render. The host knows nothing of a board beyond this.
//
//     const romset *set = setnamed("btime");         // null: no such set
//     ... allocate regions, load the ROM images, copy mainmem to opcodemem,
//     ... wire the CPU handlers, fill info
//     setgameinfo(&info);
//     loaddips(key);                                 // open dips key or null
//     set->init();                                   // maps the CPUs' pages
//     each frame: run the CPUs, then set->render(framebuffer)
//     between frames: savegamestate / loadgamestate and savegamememory /
//     loadgamememory for a save state
//     set->exit();  savedips(key);  free the regions
//
// Every call comes from the host's single thread; the handlers, render and the
// DIP functions may assume setgameinfo was called for the loaded set.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu/cpu6502.h"
#include "platform/registry.h"

#if defined(GAMES_BUILD)
#define GAMES_API __attribute__((visibility("default")))
#else
#define GAMES_API
#endif

// Region sizes, by memplace 1 to 5.
enum : unsigned {
    mainmemsize = 0x10000,
    soundmemsize = 0x10000,
    opcodememsize = 0x10000,
    gfxromsize = 0x6000,
    bgtilessize = 0x2000,
    bgmapsize = 0x800,
};

// The regions a ROM image's memplace names.
enum : uint8_t { inmainmem = 1, insoundmem = 2, ingfxrom = 3, inbgtiles = 4, inbgmap = 5 };

// One ROM image of a set. A null name ends a set's list.
struct rom {
    uint16_t offset;  // first byte of the region the image is loaded to
    uint16_t size;    // bytes taken from the start of the file
    uint8_t memplace; // inmainmem, insoundmem, ingfxrom, inbgtiles or inbgmap
    const char *name; // file name inside the set's zip archive
};

struct romset {
    char name[12];        // set name, archive base name, DIP value prefix
    const romset *parent; // loaded first; null for a parent set
    uint8_t dip1default;
    uint8_t dip2default;
    uint32_t mainclock;  // Hz
    uint32_t soundclock; // Hz
    uint8_t (*mainread)(unsigned address);
    uint8_t (*soundread)(unsigned address);
    void (*mainwrite)(unsigned address, uint8_t value);
    void (*soundwrite)(unsigned address, uint8_t value);
    void (*init)();                       // once after a load: maps the CPUs' pages
    void (*exit)();                       // once when the machine is closed
    void (*render)(uint8_t *framebuffer); // 256 x 256 palette indices
    rom roms[16];                         // load order, ended by a null name
};

// Filled by the host at every load and handed over with setgameinfo.
struct gameinfo {
    cpu6502 *maincpu;
    cpu6502 *soundcpu;
    const struct romset *romset;
    uint8_t *mainmem;
    uint8_t *soundmem;
    uint8_t *opcodemem;
    uint8_t *gfxrom;
    uint8_t *bgtiles;
    uint8_t *bgmap;
    uint8_t *port0;
    uint8_t *port1;
    uint8_t *port2;
    uint8_t *port3;
    void (*setcolor)(int index, uint8_t r, uint8_t g, uint8_t b);
    uint16_t (*curpc)();
    uint16_t (*nextpc)();
    void (*logmsg)(const char *format, ...);
    // Opens the program's DIP switch dialog for the loaded set; null: none.
    void (*dipdialog)() = nullptr;
};

// The DIP switch banks of the loaded set as a dialog shows and changes them:
// index 0 is bank 1 (read at 0x4003), 1 bank 2 (0x4004); bit n is switch
// n + 1. A value written through value[] is what the board reads next.
struct dipbanks {
    uint8_t *value[2];   // the live banks
    uint8_t defaults[2]; // the set's dip1default and dip2default
    uint8_t used[2];     // the switches the board reads (bank 1: bits 0-6)
};

// One DIP switch as the board has it: its bank and number, where the main CPU
// reads the bank, whether the board passes the switch on at all, and what it
// does with it, in a phrase the front ends show. Its default is the set's
// (dip1default, dip2default: dipswitchon).
struct dipswitch {
    uint8_t bank;       // 0: bank 1, 1: bank 2
    uint8_t number;     // 1 to 8: bit number - 1 of the bank
    uint16_t address;   // where the main CPU reads the bank
    bool read;          // false: the board never reads it
    const char *effect; // "read at 0x4003 by the game"; null ends the table
};
enum : int { dipswitchcount = 16 };

extern "C" {
// Stores the record for all handlers; returns it. Called at every load.
GAMES_API gameinfo *setgameinfo(gameinfo *info);
// The static table: btime, btime2, btimem, then null. Callable at any time.
GAMES_API const romset *const *getromsets();
// The "dip switches..." command: opens gameinfo's dipdialog, if any.
GAMES_API void dipsettings();
// For that dialog, after a load: the loaded set's banks.
GAMES_API const dipbanks *getdipbanks();
// The board's DIP switches, bank 1's eight then bank 2's, ended by a null
// effect. Callable at any time.
GAMES_API const dipswitch *getdipswitches();
// After a load, before init: the set's defaults, then the stored values from
// the open dips key (null: defaults only, the store is not touched).
GAMES_API void loaddips(regkey *key);
// At close, after exit: writes both banks to the open dips key.
GAMES_API void savedips(regkey *key);
// Between frames: writes the board's latches and DIP banks (gamestatesize
// bytes, a fixed order) to out when size allows; returns gamestatesize.
GAMES_API unsigned savegamestate(uint8_t *out, unsigned size);
// Between frames, after the host has put the regions back: takes the bytes
// savegamestate wrote and shows the colours palette RAM holds. Returns 0, or
// 1 with nothing changed when size is not gamestatesize.
GAMES_API int loadgamestate(const uint8_t *in, unsigned size);
// Between frames: writes the memory the board's writes can change (its RAM,
// the opcode bytes decoded since the load, and what the last picture was
// drawn from) to out when size allows; returns gamememorysize. The rest
// follows from the loaded set's ROM images.
GAMES_API unsigned savegamememory(uint8_t *out, unsigned size);
// Whether loadgamememory takes the bytes: 0, or 1 when they are not what
// savegamememory writes for the loaded set.
GAMES_API int checkgamememory(const uint8_t *in, unsigned size);
// Takes the bytes savegamememory wrote into the loaded set's regions.
// Returns 0, or 1 with nothing changed when size is not gamememorysize.
GAMES_API int loadgamememory(const uint8_t *in, unsigned size);
// Draws the last picture again, from what it was drawn from.
GAMES_API void redrawgame(uint8_t *framebuffer);
// After a load: one item of the graphics as the picture shows it, drawn by
// the renderer's own code into rows pitch bytes apart, every pixel written.
// gfxcharacter: 8 x 8, code 0-1023, pixels 0-7; gfxsprite: 16 x 16, code
// 0-255, mirror as a sprite's flags bits 1 and 2, pixels 0-7; gfxtile:
// 16 x 16, tile 0-255, pixels 8-15. Pixel 0 of a character or sprite is
// transparent on the picture.
GAMES_API void drawgfxitem(unsigned kind, unsigned code, unsigned mirror, uint8_t *to,
                           unsigned pitch);
}

enum : unsigned { gfxcharacter = 0, gfxsprite = 1, gfxtile = 2 };

// What a part of the board's memory is to a reader outside the board (a
// frontend's memory map, a cheat search): a CPU's work RAM, the picture's
// video and colour RAM, the palette, or ROM.
enum : uint8_t { memwork, memvideo, mempalette, memrom };

// A part of the board's memory as a debugger or a frontend shows it: bytes of
// one of the host's regions and, where the board has one, the CPU address that
// reaches its first byte (a write there takes the board's own path).
struct memregion {
    const char *name; // null ends the table
    uint8_t memplace; // 1 mainmem, 2 soundmem, 3 gfxrom, 4 bgtiles, 5 bgmap
    uint32_t offset;  // first byte in that region
    uint32_t size;    // bytes
    int8_t cpu;       // 0 main, 1 sound, -1: no CPU reaches it
    uint16_t address; // where that CPU sees the first byte
    bool readback;    // reads there give these bytes (palette RAM is write-only)
    uint8_t kind;     // memwork, memvideo, mempalette or memrom
};

extern "C" {
// The regions of the board, ended by a null name. Callable at any time.
GAMES_API const memregion *getmemregions();
}

// screenflip, soundlatch, bgctrl, dip1, dip2.
enum : unsigned { gamestatesize = 5 };
// RAM 0x0000-0x07FF and 0x0C00-0x17FF, sound RAM 0x0000-0x03FF, the
// decodable opcode bytes below 0x2000 whole and above it one bit each, the
// video and colour RAM and two latches as last drawn.
enum : unsigned { gamememorysize = 0x0800 + 0x0C00 + 0x0400 + 0x800 + 0x700 + 0x800 + 2 };

// Whether a switch is on in the set's defaults.
inline bool dipswitchon(const romset *set, const dipswitch &s) {
    return (((s.bank == 0 ? set->dip1default : set->dip2default) >> (s.number - 1)) & 1) != 0;
}

// The set of that name in the table (names compared exactly), or null.
inline const romset *setnamed(const char *name) {
    for (const romset *const *set = getromsets(); *set; set++)
        if (std::strcmp((*set)->name, name) == 0) return *set;
    return nullptr;
}
