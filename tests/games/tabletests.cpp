// The romset table as the host walks it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/games.h"
#include "tests/games/board.h"

namespace {

// The images a load puts in place for a set: its parent's first, then its own.
std::vector<const rom *> loaded(const romset *set) {
    std::vector<const rom *> out;
    for (const romset *list : {set->parent, set}) {
        if (!list) continue;
        for (const rom *r = list->roms; r->name; r++)
            out.push_back(r);
    }
    return out;
}

// Names are unique and a clone's parent is a parent set that comes before it,
// so the loader finds the parent's archive and images first; btime is the
// parent of the others.
TEST(romsettable, EachSetOnceWithAParentBeforeIt) {
    const romset *const *sets = getromsets();
    std::vector<std::string> names;
    size_t n = 0;
    for (; sets[n]; n++) {
        const romset *set = sets[n];
        SCOPED_TRACE(set->name);
        size_t length = strnlen(set->name, sizeof set->name);
        ASSERT_GT(length, 0u);
        ASSERT_LT(length, sizeof set->name);
        EXPECT_EQ(std::count(names.begin(), names.end(), set->name), 0);
        names.push_back(set->name);
        EXPECT_EQ(setnamed(set->name), set);
        if (set->parent) {
            EXPECT_EQ(set->parent->parent, nullptr);
            EXPECT_NE(std::find(sets, sets + n, set->parent), sets + n);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"btime", "btime2", "btimem"}));
    EXPECT_EQ(sets[0]->parent, nullptr);
    for (size_t i = 1; i < n; i++)
        EXPECT_EQ(sets[i]->parent, sets[0]) << sets[i]->name;
}

// Within a set no two images share a name or a byte of a region, and the list
// ends within its 16 entries; a clone's images replace or add to its parent's
// program, never its graphics, which only the parent's describe.
TEST(romsettable, ImagesOfASetAreDistinctAndEndTheirList) {
    for (const romset *const *s = getromsets(); *s; s++) {
        const romset *set = *s;
        SCOPED_TRACE(set->name);
        int count = 0;
        while (count < 16 && set->roms[count].name)
            count++;
        ASSERT_LT(count, 16) << "no null name ends the list";
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; i++) {
            const rom &a = set->roms[i];
            EXPECT_GT(a.size, 0) << a.name;
            if (set->parent) {
                EXPECT_EQ(a.memplace, inmainmem) << a.name;
            }
            for (int j = i + 1; j < count; j++) {
                const rom &b = set->roms[j];
                EXPECT_STRNE(a.name, b.name);
                if (a.memplace != b.memplace) continue;
                bool apart = a.offset + a.size <= b.offset || b.offset + b.size <= a.offset;
                EXPECT_TRUE(apart) << a.name << " and " << b.name;
            }
        }
    }
}

// What a load leaves: the graphics, tiles and map the renderer reads without
// a gap, and both CPUs' reset vectors inside a program image.
TEST(romsettable, ALoadFillsTheGraphicsAndBothResetVectors) {
    const unsigned sizes[] = {0, mainmemsize, soundmemsize, gfxromsize, bgtilessize, bgmapsize};
    for (const romset *const *s = getromsets(); *s; s++) {
        SCOPED_TRACE((*s)->name);
        std::vector<std::vector<bool>> filled(6);
        for (int place = 1; place <= 5; place++)
            filled[place].assign(sizes[place], false);
        for (const rom *r : loaded(*s))
            for (unsigned a = r->offset;
                 a < unsigned(r->offset) + r->size && a < sizes[r->memplace]; a++)
                filled[r->memplace][a] = true;
        // The images of each lie in one run from its first byte: the graphics
        // ROM and the map fill theirs, the tiles the first three quarters.
        for (int place : {ingfxrom, inbgtiles, inbgmap}) {
            const std::vector<bool> &f = filled[place];
            size_t run = std::find(f.begin(), f.end(), false) - f.begin();
            EXPECT_EQ(std::count(f.begin(), f.end(), true), (long)run) << "region " << place;
            EXPECT_EQ(run, place == inbgtiles ? sizes[place] * 3 / 4 : sizes[place])
                << "region " << place;
        }
        for (int place : {inmainmem, insoundmem}) {
            EXPECT_TRUE(filled[place][0xFFFC] && filled[place][0xFFFD]) << "region " << place;
        }
    }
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
