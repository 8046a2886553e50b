// The palette table: conversion into each depth code's entry format, the
// read-back, the fade steps that follow from it, and the copies carried
// between blitters.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "video/videocore.h"

namespace {

struct rgb {
    uint8_t r, g, b;
    bool operator==(const rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// The channels start at 1, 2, 3, so a black result shows that palettegetcolor wrote zeros and
// didn't leave them alone.
rgb colorof(const palettetable &p, int index) {
    rgb c{1, 2, 3};
    palettegetcolor(p, index, &c.r, &c.g, &c.b);
    return c;
}

// The stored entry, as the table's own copy holds it.
uint32_t entryof(const palettetable &p, int index) {
    // palettesave hands over a new copy, and gives null for a table without a depth, so the table
    // must be set up first.
    std::unique_ptr<palettecopy> copy(palettesave(p));
    int size = entrysize(p.depth);
    uint32_t e = 0;
    for (int k = 0; k < size; k++)
        e |= (uint32_t)copy->bytes[(size_t)index * size + k] << (8 * k);
    return e;
}

struct conversion {
    int depth;
    rgb in;
    uint32_t entry;
    rgb back;
};

// In the first row 222 >> 3 is 27 and 255 >> 3 is 31, so the entry is 31 << 10 | 31 << 5 | 27 =
// 0x7FFB, and 27 << 3 gives back 216. In the last row 15 becomes 1, 3 and 1, which makes 0x0800 +
// 0x0060 + 1 = 0x0861.
const conversion conversions[] = {
    {depth555, {255, 255, 222}, 0x7FFB, {248, 248, 216}},
    {depth565, {255, 255, 222}, 0xFFFB, {248, 252, 216}},
    {depth888, {255, 255, 222}, 0xFFFFDE, {255, 255, 222}},
    // One component at a time, so a swapped or misplaced field shows.
    {depth555, {255, 0, 0}, 0x7C00, {248, 0, 0}},
    {depth555, {0, 255, 0}, 0x03E0, {0, 248, 0}},
    {depth555, {0, 0, 255}, 0x001F, {0, 0, 248}},
    {depth565, {255, 0, 0}, 0xF800, {248, 0, 0}},
    {depth565, {0, 255, 0}, 0x07E0, {0, 252, 0}},
    {depth565, {0, 0, 255}, 0x001F, {0, 0, 248}},
    {depth888, {0x12, 0x34, 0x56}, 0x123456, {0x12, 0x34, 0x56}},
    // The dropped low bits come back as 0.
    {depth555, {7, 7, 7}, 0x0000, {0, 0, 0}},
    {depth565, {0x0F, 0x0F, 0x0F}, 0x0861, {8, 12, 8}},
};

TEST(palette, SetcolorStoresTheDepthsFormatAndGetcolorReadsItBack) {
    for (const conversion &c : conversions) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " colour " << (int)c.in.r << ","
                                        << (int)c.in.g << "," << (int)c.in.b);
        palettetable p;
        ASSERT_TRUE(paletteinit(p, c.depth, 256));
        palettesetcolor(p, 5, c.in.r, c.in.g, c.in.b);
        EXPECT_EQ(entryof(p, 5), c.entry);
        EXPECT_EQ(colorof(p, 5), c.back);
        // A new table holds zeros, so a write at the wrong place or of the wrong width would show
        // in a neighbour.
        EXPECT_EQ(entryof(p, 4), 0u);
        EXPECT_EQ(entryof(p, 6), 0u);
    }
}

TEST(palette, OneFadeStepSubtractsTheSmallestStepOfEachComponent) {
    struct step {
        int depth, r, g, b;
    };
    for (const step s :
         {step{depth555, 8, 8, 8}, step{depth565, 8, 4, 8}, step{depth888, 1, 1, 1}}) {
        SCOPED_TRACE(s.depth);
        palettetable p;
        ASSERT_TRUE(paletteinit(p, s.depth, 256));
        palettesetcolor(p, 0, 200, 200, 200);
        rgb before = colorof(p, 0);
        // 200 is a multiple of 8 and of 4, so it is stored exactly. Taking 1 off gives 199, which
        // is cut to 192 with 5 bits, to 196 with 6, and stays 199 with 8: steps of 8, 4 and 1.
        palettesetcolor(p, 0, before.r - 1, before.g - 1, before.b - 1);
        rgb after = colorof(p, 0);
        EXPECT_EQ(before.r - after.r, s.r);
        EXPECT_EQ(before.g - after.g, s.g);
        EXPECT_EQ(before.b - after.b, s.b);
    }
}

TEST(palette, IndicesOutsideTheColoursAndTablesWithoutADepthChangeNothing) {
    palettetable p;
    ASSERT_TRUE(paletteinit(p, depth888, 16));
    palettesetcolor(p, 15, 1, 2, 3);
    // 16 is the first index past the colours, and 255 still has an entry but no colour, so the
    // limit must be the colour count and not the number of entries.
    for (int index : {-1, 16, 255, 256, 100000})
        palettesetcolor(p, index, 9, 9, 9);
    EXPECT_EQ(colorof(p, 15), (rgb{1, 2, 3}));
    for (int index : {-1, 16, 256})
        EXPECT_EQ(colorof(p, index), (rgb{0, 0, 0}));
    // Entries past the colours exist for any frame byte and stay black.
    ASSERT_GE(p.entries.size(), 256u);
    for (size_t i = 16; i < p.entries.size(); i++)
        EXPECT_EQ(p.entries[i], 0u);

    // 15 and 24 are refused although the gdi blitter accepts screens of those depths: paletteinit
    // takes depth codes, not screen depths. A refused table must still bear the calls below.
    for (int depth : {0, 8, 15, 24, 33}) {
        palettetable none;
        EXPECT_FALSE(paletteinit(none, depth, 256)) << depth;
        palettesetcolor(none, 0, 255, 255, 255);
        EXPECT_EQ(colorof(none, 0), (rgb{0, 0, 0}));
        EXPECT_EQ(palettesave(none), nullptr);
    }
}

// Fills every entry with a different colour.
void randomcolours(palettetable &p, unsigned seed) {
    // Tables filled from different seeds differ, so a restore that did nothing would be noticed.
    std::mt19937 random(seed);
    for (int i = 0; i < p.colours; i++)
        palettesetcolor(p, i, random() & 0xFF, random() & 0xFF, random() & 0xFF);
}

TEST(palette, RestoringACopyOfTheSameDepthBringsBackEveryColour) {
    for (int depth : {depth555, depth565, depth888}) {
        SCOPED_TRACE(depth);
        palettetable p;
        ASSERT_TRUE(paletteinit(p, depth, 256));
        randomcolours(p, 1);
        std::vector<rgb> saved;
        for (int i = 0; i < 256; i++)
            saved.push_back(colorof(p, i));

        std::unique_ptr<palettecopy> copy(palettesave(p));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->depth, depth);
        EXPECT_EQ(copy->bytes.size(), 256u * entrysize(depth));

        // Into a fresh table of the same depth, as a blitter switch does.
        palettetable next;
        ASSERT_TRUE(paletteinit(next, depth, 256));
        randomcolours(next, 2);
        paletterestore(next, copy.get());
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(colorof(next, i), saved[i]) << i;
    }
}

TEST(palette, CopiesBetween555And565AreCopiedUnchanged) {
    palettetable from, to;
    ASSERT_TRUE(paletteinit(from, depth555, 256));
    ASSERT_TRUE(paletteinit(to, depth565, 256));
    randomcolours(from, 3);
    std::unique_ptr<palettecopy> copy(palettesave(from));
    paletterestore(to, copy.get());
    // The raw entries are compared because the colours do change: red stored as 0x7C00 in 555
    // reads back as 120,128,0 in 565, since 0x7C00 >> 11 is 15 and the low 6 bits of 0x7C00 >> 5
    // are 32.
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(to.entries[i], from.entries[i]) << i;
}

TEST(palette, ACopyWithEntriesOfAnotherSizeLeavesTheTableAsItIs) {
    struct pair {
        int from, to;
    };
    for (const pair c : {pair{depth555, depth888}, pair{depth565, depth888},
                         pair{depth888, depth555}, pair{depth888, depth565}}) {
        SCOPED_TRACE(testing::Message() << c.from << " into " << c.to);
        palettetable from, to;
        ASSERT_TRUE(paletteinit(from, c.from, 256));
        ASSERT_TRUE(paletteinit(to, c.to, 256));
        randomcolours(from, 4);
        randomcolours(to, 5);
        // Two-byte and four-byte entries can't stand for each other, so the restore is refused as
        // a whole and not even one entry may change.
        const std::vector<uint32_t> before = to.entries;
        std::unique_ptr<palettecopy> copy(palettesave(from));
        paletterestore(to, copy.get());
        EXPECT_EQ(to.entries, before);
    }
}

TEST(palette, AShortOrBrokenCopyRestoresOnlyWhatItHolds) {
    palettetable p;
    ASSERT_TRUE(paletteinit(p, depth565, 256));
    randomcolours(p, 6);
    const std::vector<uint32_t> before = p.entries;

    // Two whole entries and half of a third.
    palettecopy shortcopy;
    shortcopy.depth = depth565;
    // Low byte first, 0x34, 0x12 is 0x1234. The fifth byte has no partner, so entry 2 must keep
    // its old value and not take 0xFF.
    shortcopy.bytes = {0x34, 0x12, 0x78, 0x56, 0xFF};
    paletterestore(p, &shortcopy);
    EXPECT_EQ(p.entries[0], 0x1234u);
    EXPECT_EQ(p.entries[1], 0x5678u);
    for (int i = 2; i < 256; i++)
        ASSERT_EQ(p.entries[i], before[i]) << i;

    // More entries than the table has colours: the rest is not read.
    palettetable small;
    ASSERT_TRUE(paletteinit(small, depth888, 4));
    palettecopy longcopy;
    longcopy.depth = depth888;
    // The copy holds 256 entries for a table of 4 colours. Entry 3 is the last one written, and
    // entry 4 must stay 0.
    longcopy.bytes.assign(256 * 4, 0x11);
    paletterestore(small, &longcopy);
    EXPECT_EQ(small.entries[3], 0x11111111u);
    EXPECT_EQ(small.entries[4], 0u);

    const std::vector<uint32_t> kept = p.entries;
    palettecopy nodepth;
    // 512 bytes would fill this table's 256 two-byte entries exactly, so it is the depth left
    // unset that must keep them out.
    nodepth.bytes.assign(512, 0xEE);
    paletterestore(p, &nodepth);
    paletterestore(p, nullptr);
    EXPECT_EQ(p.entries, kept);
}

} // namespace
