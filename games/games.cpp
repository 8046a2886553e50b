// The romset table and the exports that hand it out.
#include "games/btime.h"

// Null until setgameinfo stores the host's pointer. The record is not copied, so it must stay
// alive while handlers run, and what the host changes in it is seen here at once.
gameinfo *info = nullptr;

namespace {

// Every set runs on the same board; they differ in parent, init and ROMs.
const romset btime = {
    "btime",
    nullptr,
    0x3F,
    0x1F,
    1500000,
    500000,
    mainread,
    soundread,
    mainwrite,
    soundwrite,
    btimeinit,
    btimeexit,
    btimerender,
    {
        {0xC000, 0x1000, inmainmem, "aa04.9b"},
        {0xD000, 0x1000, inmainmem, "aa06.13b"},
        {0xE000, 0x1000, inmainmem, "aa05.10b"},
        {0xF000, 0x1000, inmainmem, "aa07.15b"},
        {0xF000, 0x1000, insoundmem, "ab14.12h"},
        {0x0000, 0x1000, ingfxrom, "aa12.7k"},
        {0x1000, 0x1000, ingfxrom, "ab13.9k"},
        {0x2000, 0x1000, ingfxrom, "ab10.10k"},
        {0x3000, 0x1000, ingfxrom, "ab11.12k"},
        {0x4000, 0x1000, ingfxrom, "aa8.13k"},
        {0x5000, 0x1000, ingfxrom, "ab9.15k"},
        {0x0000, 0x0800, inbgtiles, "ab00.1b"},
        {0x0800, 0x0800, inbgtiles, "ab01.3b"},
        {0x1000, 0x0800, inbgtiles, "ab02.4b"},
        {0x0000, 0x0800, inbgmap, "ab03.6b"},
    },
};

const romset btime2 = {
    "btime2",
    &btime,
    0x3F,
    0x1F,
    1500000,
    500000,
    mainread,
    soundread,
    mainwrite,
    soundwrite,
    btimeinit,
    btimeexit,
    btimerender,
    {
        {0xC000, 0x1000, inmainmem, "aa04.9b2"},
    },
};

// The main program grows down to 0xB000, which btimeminit maps.
const romset btimem = {
    "btimem",
    &btime,
    0x3F,
    0x1F,
    1500000,
    500000,
    mainread,
    soundread,
    mainwrite,
    soundwrite,
    btimeminit,
    btimeexit,
    btimerender,
    {
        {0xB000, 0x1000, inmainmem, "ab05a1.12b"},
        {0xC000, 0x1000, inmainmem, "ab04.9b"},
        {0xD000, 0x1000, inmainmem, "ab06.13b"},
        {0xE000, 0x1000, inmainmem, "ab05.10b"},
        {0xF000, 0x1000, inmainmem, "ab07.15b"},
    },
};

// No count is exported, so the null must stay last; a set placed after it would not be found.
const romset *const romsets[] = {&btime, &btime2, &btimem, nullptr};

} // namespace

gameinfo *setgameinfo(gameinfo *newinfo) {
    info = newinfo;
    return info;
}

const romset *const *getromsets() { return romsets; }

// Does nothing before a record is set or when the host gave no dialog.
void dipsettings() {
    if (info && info->dipdialog) info->dipdialog();
}

namespace {

// Palette RAM keeps the complement of each byte written (the board's
// resistors act on it); the rest holds what was written.
const memregion regions[] = {
    {"work RAM", 1, 0x0000, 0x0800, 0, 0x0000, true, memwork},
    {"palette", 1, 0x0C00, 0x0010, 0, 0x0C00, false, mempalette},
    {"video RAM", 1, 0x1000, 0x0400, 0, 0x1000, true, memvideo},
    {"colour RAM", 1, 0x1400, 0x0400, 0, 0x1400, true, memvideo},
    {"sound RAM", 2, 0x0000, 0x0400, 1, 0x0000, true, memwork},
    {"graphics ROM", 3, 0x0000, gfxromsize, -1, 0, false, memrom},
    {"background tiles", 4, 0x0000, bgtilessize, -1, 0, false, memrom},
    {"background map", 5, 0x0000, bgmapsize, -1, 0, false, memrom},
    {nullptr, 0, 0, 0, -1, 0, false, memwork},
};

} // namespace

const memregion *getmemregions() { return regions; }
