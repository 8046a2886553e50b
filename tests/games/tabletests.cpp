// The romset table as the host walks it.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/games.h"
#include "tests/games/board.h"

namespace {

struct romentry {
    const char *name;
    unsigned memplace, offset, size;
};

struct setentry {
    const char *name;
    const char *parent; // null for a parent set
    std::vector<romentry> roms;
};

const std::vector<setentry> expected = {
    {"btime",
     nullptr,
     {
         {"aa04.9b", 1, 0xC000, 0x1000},
         {"aa06.13b", 1, 0xD000, 0x1000},
         {"aa05.10b", 1, 0xE000, 0x1000},
         {"aa07.15b", 1, 0xF000, 0x1000},
         {"ab14.12h", 2, 0xF000, 0x1000},
         {"aa12.7k", 3, 0x0000, 0x1000},
         {"ab13.9k", 3, 0x1000, 0x1000},
         {"ab10.10k", 3, 0x2000, 0x1000},
         {"ab11.12k", 3, 0x3000, 0x1000},
         {"aa8.13k", 3, 0x4000, 0x1000},
         {"ab9.15k", 3, 0x5000, 0x1000},
         {"ab00.1b", 4, 0x0000, 0x0800},
         {"ab01.3b", 4, 0x0800, 0x0800},
         {"ab02.4b", 4, 0x1000, 0x0800},
         {"ab03.6b", 5, 0x0000, 0x0800},
     }},
    {"btime2", "btime", {{"aa04.9b2", 1, 0xC000, 0x1000}}},
    {"btimem",
     "btime",
     {
         {"ab05a1.12b", 1, 0xB000, 0x1000},
         {"ab04.9b", 1, 0xC000, 0x1000},
         {"ab06.13b", 1, 0xD000, 0x1000},
         {"ab05.10b", 1, 0xE000, 0x1000},
         {"ab07.15b", 1, 0xF000, 0x1000},
     }},
};

TEST(romsettable, SetsInOrderWithTheirParentsAndRoms) {
    const romset *const *sets = getromsets();
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(expected[i].name);
        const romset *set = sets[i];
        ASSERT_NE(set, nullptr);
        EXPECT_STREQ(set->name, expected[i].name);
        if (expected[i].parent) {
            ASSERT_NE(set->parent, nullptr);
            EXPECT_STREQ(set->parent->name, expected[i].parent);
            EXPECT_EQ(set->parent, sets[0]);
        } else {
            EXPECT_EQ(set->parent, nullptr);
        }
        const std::vector<romentry> &roms = expected[i].roms;
        for (size_t r = 0; r < roms.size(); r++) {
            SCOPED_TRACE(roms[r].name);
            ASSERT_NE(set->roms[r].name, nullptr);
            EXPECT_STREQ(set->roms[r].name, roms[r].name);
            EXPECT_EQ(set->roms[r].memplace, roms[r].memplace);
            EXPECT_EQ(set->roms[r].offset, roms[r].offset);
            EXPECT_EQ(set->roms[r].size, roms[r].size);
        }
        // The list ends right after its last image (btime's in the 16th entry).
        EXPECT_EQ(set->roms[roms.size()].name, nullptr);
    }
    EXPECT_EQ(sets[expected.size()], nullptr);
}

// Every image fits its region, so the loader can rely on the table.
TEST(romsettable, EveryImageFitsItsRegion) {
    const unsigned sizes[] = {0, mainmemsize, soundmemsize, gfxromsize, bgtilessize, bgmapsize};
    for (const romset *const *s = getromsets(); *s; s++)
        for (const rom *r = (*s)->roms; r->name; r++) {
            ASSERT_GE(r->memplace, 1) << r->name;
            ASSERT_LE(r->memplace, 5) << r->name;
            EXPECT_LE(unsigned(r->offset) + r->size, sizes[r->memplace]) << r->name;
        }
}

TEST(romsettable, SharedValuesAndHandlers) {
    const romset *btime = setnamed("btime");
    const romset *btimem = setnamed("btimem");
    ASSERT_NE(btime, nullptr);
    ASSERT_NE(btimem, nullptr);
    for (const romset *const *s = getromsets(); *s; s++) {
        const romset *set = *s;
        SCOPED_TRACE(set->name);
        EXPECT_EQ(set->dip1default, 0x3F);
        EXPECT_EQ(set->dip2default, 0x1F);
        EXPECT_EQ(set->mainclock, 1500000u);
        EXPECT_EQ(set->soundclock, 500000u);
        EXPECT_EQ(set->mainread, btime->mainread);
        EXPECT_EQ(set->soundread, btime->soundread);
        EXPECT_EQ(set->mainwrite, btime->mainwrite);
        EXPECT_EQ(set->soundwrite, btime->soundwrite);
        EXPECT_EQ(set->exit, btime->exit);
        EXPECT_EQ(set->render, btime->render);
        EXPECT_NE(set->mainread, nullptr);
        EXPECT_NE(set->soundread, nullptr);
        EXPECT_NE(set->mainwrite, nullptr);
        EXPECT_NE(set->soundwrite, nullptr);
        EXPECT_NE(set->exit, nullptr);
        EXPECT_NE(set->render, nullptr);
    }
    // btime2 shares btime's init; btimem maps its extra ROM with its own.
    EXPECT_EQ(setnamed("btime2")->init, btime->init);
    EXPECT_NE(btimem->init, btime->init);
    EXPECT_NE(btime->init, nullptr);
    EXPECT_NE(btimem->init, nullptr);
}

} // namespace
