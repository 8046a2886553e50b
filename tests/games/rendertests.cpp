// btimerender: layers, positions, flipping, mirroring and clipping on small
// fixtures, and the whole picture against the plain reference renderer.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/games/board.h"
#include "testsupport/renderreference.h"

namespace {

// A frame buffer with guard bytes on both sides, which the renderer must
// leave alone, and garbage inside, which it must overwrite.
struct guardedframe {
    static constexpr size_t guard = 4096;
    static constexpr uint8_t fill = 0xEE;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(2 * guard + 65536, fill);

    uint8_t *frame() { return bytes.data() + guard; }
    uint8_t at(unsigned row, unsigned column) const { return bytes[guard + row * 256 + column]; }
    bool guardsintact() const {
        for (size_t i = 0; i < guard; i++)
            if (bytes[i] != fill || bytes[guard + 65536 + i] != fill) return false;
        return true;
    }
};

class render : public boardtest {
  protected:
    // Renders with the latches given; the game sets them by writing.
    guardedframe draw(uint8_t screenflip, uint8_t bgctrl) {
        latches(screenflip, bgctrl);
        guardedframe f;
        set->render(f.frame());
        EXPECT_TRUE(f.guardsintact());
        return f;
    }
    // Character code: plane bytes of row r.
    void character(unsigned code, unsigned row, uint8_t p0, uint8_t p1 = 0, uint8_t p2 = 0) {
        m->gfxrom[code * 8 + row] = p0;
        m->gfxrom[0x2000 + code * 8 + row] = p1;
        m->gfxrom[0x4000 + code * 8 + row] = p2;
    }
    void sprite(unsigned k, uint8_t flags, uint8_t code, uint8_t v, uint8_t h) {
        m->mainmem[0x1000 + 128 * k] = flags;
        m->mainmem[0x1020 + 128 * k] = code;
        m->mainmem[0x1040 + 128 * k] = v;
        m->mainmem[0x1060 + 128 * k] = h;
    }
    // Tile t of each plane's 64 is solid colour 8 + (t AND 7).
    void solidtiles() {
        for (unsigned t = 0; t < 64; t++)
            for (unsigned plane = 0; plane < 3; plane++)
                std::memset(&m->bgtiles[plane * 0x800 + t * 32], (t >> plane) & 1 ? 0xFF : 0, 32);
    }
    // The (row, column) of every byte the test picks.
    static std::vector<std::pair<unsigned, unsigned>> where(const guardedframe &f,
                                                            bool (*test)(uint8_t)) {
        std::vector<std::pair<unsigned, unsigned>> found;
        for (unsigned y = 0; y < 256; y++)
            for (unsigned x = 0; x < 256; x++)
                if (test(f.at(y, x))) found.emplace_back(y, x);
        return found;
    }
};

TEST_F(render, ClearedScreenWithoutBackground) {
    for (uint8_t flip : {0, 1}) {
        guardedframe f = draw(flip, 0x00);
        EXPECT_TRUE(where(f, [](uint8_t b) { return b != 0; }).empty());
        // Only bit 4 switches the background on.
        f = draw(flip, 0xEF);
        EXPECT_TRUE(where(f, [](uint8_t b) { return b != 0; }).empty());
    }
}

TEST_F(render, VisibleBackgroundPage) {
    solidtiles();
    for (unsigned p = 0; p < 8; p++)
        std::memset(&m->bgmap[256 * p], int(p), 256);
    const struct {
        uint8_t bgctrl, flip;
        unsigned page;
    } cases[] = {
        {0x10, 0, 2}, {0x11, 0, 3}, {0x12, 0, 0}, {0x13, 0, 0}, {0x10, 1, 1}, {0x11, 1, 2},
        {0x12, 1, 3}, {0x13, 1, 3}, {0x14, 0, 6}, {0x15, 0, 7}, {0x16, 0, 4}, {0x17, 0, 4},
        {0x14, 1, 5}, {0x15, 1, 6}, {0x16, 1, 7}, {0x17, 1, 7}, {0xF1, 0, 3}, {0x1D, 0xFE, 7},
    };
    for (const auto &c : cases) {
        guardedframe f = draw(c.flip, c.bgctrl);
        uint8_t want = uint8_t(8 + c.page);
        std::vector<std::pair<unsigned, unsigned>> wrong;
        for (unsigned i = 0; i < 65536; i++)
            if (f.frame()[i] != want) wrong.emplace_back(i >> 8, i & 255);
        EXPECT_TRUE(wrong.empty()) << "bgctrl " << int(c.bgctrl) << " flip " << int(c.flip)
                                   << ": page " << int(f.at(0, 0)) - 8;
    }
}

// Tile j's position, and its pixels unmirrored under flip.
TEST_F(render, BackgroundTilePositions) {
    // Tile 1: colour 8 except its top-left pixel, which is 9.
    m->bgtiles[32 + 16] = 0x80;
    const struct {
        unsigned j;
        uint8_t flip, bgctrl;
        unsigned page, row, column;
    } cases[] = {
        {0x00, 0, 0x10, 2, 0, 240},  {0x01, 0, 0x10, 2, 16, 240},  {0x10, 0, 0x10, 2, 0, 224},
        {0xFF, 0, 0x10, 2, 240, 0},  {0x00, 1, 0x10, 1, 240, 0},   {0x01, 1, 0x10, 1, 224, 0},
        {0x10, 1, 0x10, 1, 240, 16}, {0x37, 0, 0x12, 0, 112, 192}, {0x37, 1, 0x12, 3, 128, 48},
    };
    for (const auto &c : cases) {
        std::fill(m->bgmap.begin(), m->bgmap.end(), 0);
        m->bgmap[256 * c.page + c.j] = 1;
        guardedframe f = draw(c.flip, c.bgctrl);
        auto marked = where(f, [](uint8_t b) { return b == 9; });
        ASSERT_EQ(marked.size(), 1u) << "j " << c.j << " flip " << int(c.flip);
        EXPECT_EQ(marked[0].first, c.row) << "j " << c.j << " flip " << int(c.flip);
        EXPECT_EQ(marked[0].second, c.column) << "j " << c.j << " flip " << int(c.flip);
        EXPECT_TRUE(where(f, [](uint8_t b) { return b != 8 && b != 9; }).empty());
    }
}

// Planes 1 and 2 of high tile numbers lie past the end of bgtiles: those
// bits read as 0.
TEST_F(render, TileBlocksPastTheRegionAreZeroBits) {
    std::fill(m->bgtiles.begin(), m->bgtiles.end(), 0xFF);
    const struct {
        uint8_t tile, pixel;
    } cases[] = {{63, 15},  {100, 15}, {127, 15}, {128, 11},
                 {150, 11}, {191, 11}, {192, 9},  {255, 9}};
    for (const auto &c : cases) {
        std::fill(m->bgmap.begin(), m->bgmap.end(), c.tile);
        guardedframe f = draw(0, 0x10);
        uint8_t want = c.pixel;
        EXPECT_EQ(f.at(0, 0), want) << int(c.tile);
        EXPECT_EQ(f.at(255, 255), want) << int(c.tile);
    }
}

TEST_F(render, CharacterCodeTakesTwoBitsFromColourRam) {
    // Cell 100 shows at row 8 * 4, column 8 * (31 - 3).
    for (unsigned r = 0; r < 8; r++)
        character(0x241, r, 0x81, 0x01, 0x01);
    character(0x041, 0, 0xFF);
    character(0x141, 0, 0xFF);
    m->mainmem[0x1000 + 100] = 0x41;
    for (uint8_t colour : {0x02, 0xFE}) {
        m->mainmem[0x1400 + 100] = colour;
        guardedframe f = draw(0, 0);
        for (unsigned r = 0; r < 8; r++) {
            EXPECT_EQ(f.at(32 + r, 224), 1);
            EXPECT_EQ(f.at(32 + r, 231), 7);
            for (unsigned c = 1; c < 7; c++)
                EXPECT_EQ(f.at(32 + r, 224 + c), 0);
        }
    }
}

TEST_F(render, OuterRingOfCellsIsNeverDrawn) {
    // Code 0x10 everywhere: a solid character, and sprite flags with bit 0 off.
    std::memset(&m->mainmem[0x1000], 0x10, 0x400);
    for (unsigned r = 0; r < 8; r++)
        character(0x10, r, 0xFF);
    for (uint8_t flip : {0, 1}) {
        guardedframe f = draw(flip, 0);
        for (unsigned y = 0; y < 256; y++)
            for (unsigned x = 0; x < 256; x++) {
                bool inside = y >= 8 && y < 248 && x >= 8 && x < 248;
                ASSERT_EQ(f.at(y, x), inside ? 1 : 0) << y << "," << x << " flip " << int(flip);
            }
    }
}

TEST_F(render, CellPositionAndNoMirroringUnderFlip) {
    // Character 5: one pixel, top left, over a background it leaves visible.
    character(5, 0, 0x80, 0x80);
    m->mainmem[0x1000 + 33] = 5;
    const struct {
        uint8_t flip;
        unsigned row, column;
    } cases[] = {{0, 8, 240}, {1, 240, 8}};
    for (const auto &c : cases) {
        guardedframe f = draw(c.flip, 0x10);
        auto drawn = where(f, [](uint8_t b) { return b != 8; });
        ASSERT_EQ(drawn.size(), 1u) << int(c.flip);
        EXPECT_EQ(drawn[0], std::make_pair(c.row, c.column)) << int(c.flip);
        EXPECT_EQ(f.at(c.row, c.column), 3);
    }
}

TEST_F(render, SpritePositionAndMirroring) {
    // Sprite code 3: every pixel 2, its own top-left pixel 3.
    for (unsigned b = 0; b < 32; b++)
        m->gfxrom[0x2000 + 3 * 32 + b] = 0xFF;
    m->gfxrom[3 * 32 + 16] = 0x80;
    const struct {
        uint8_t flip, flags;
        unsigned top, left;   // the sprite's box
        unsigned row, column; // where its own top-left pixel shows
    } cases[] = {
        {0, 0x01, 0x7F, 0x70, 0x7F, 0x70}, {0, 0x03, 0x7F, 0x70, 0x8E, 0x70},
        {0, 0x05, 0x7F, 0x70, 0x7F, 0x7F}, {0, 0x07, 0x7F, 0x70, 0x8E, 0x7F},
        {1, 0x01, 0x6F, 0x80, 0x7E, 0x8F}, {1, 0x03, 0x6F, 0x80, 0x6F, 0x8F},
        {1, 0x05, 0x6F, 0x80, 0x7E, 0x80}, {1, 0x07, 0x6F, 0x80, 0x6F, 0x80},
        {0, 0xF9, 0x7F, 0x70, 0x7F, 0x70},
    };
    for (const auto &c : cases) {
        sprite(3, c.flags, 3, 0x70, 0x80);
        guardedframe f = draw(c.flip, 0);
        SCOPED_TRACE("flip " + std::to_string(c.flip) + " flags " + std::to_string(c.flags));
        for (unsigned y = 0; y < 256; y++)
            for (unsigned x = 0; x < 256; x++) {
                bool inbox = y >= c.top && y < c.top + 16 && x >= c.left && x < c.left + 16;
                uint8_t want = !inbox ? 0 : (y == c.row && x == c.column) ? 3 : 2;
                ASSERT_EQ(f.at(y, x), want) << y << "," << x;
            }
    }
    // Flags bit 0 off: no sprite.
    sprite(3, 0x06, 3, 0x70, 0x80);
    EXPECT_TRUE(where(draw(0, 0), [](uint8_t b) { return b != 0; }).empty());
}

TEST_F(render, LaterSpritesCoverEarlierOnesAndZeroIsTransparent) {
    for (unsigned b = 0; b < 32; b++) {
        m->gfxrom[1 * 32 + b] = 0xFF;          // sprite 1: all pixels 1
        m->gfxrom[0x2000 + 2 * 32 + b] = 0xAA; // sprite 2: every other pixel 2
    }
    sprite(0, 0x01, 1, 0x70, 0x80);
    sprite(7, 0x01, 2, 0x70, 0x80);
    guardedframe f = draw(0, 0);
    for (unsigned y = 0x7F; y < 0x7F + 16; y++)
        for (unsigned x = 0x70; x < 0x80; x++)
            ASSERT_EQ(f.at(y, x), (x & 1) ? 1 : 2) << y << "," << x;
    // Sprite 7 alone over the background leaves the background between.
    sprite(0, 0x00, 1, 0x70, 0x80);
    f = draw(0, 0x10);
    for (unsigned x = 0x70; x < 0x80; x++)
        EXPECT_EQ(f.at(0x80, x), (x & 1) ? 8 : 2) << x;
}

// A sprite past column 240 runs on into the next row; rows past row 255
// are cut off.
TEST_F(render, SpriteWrapsLinearlyAndIsClippedAtTheBottom) {
    for (unsigned b = 0; b < 32; b++)
        m->gfxrom[4 * 32 + b] = 0xFF; // sprite 4: all pixels 1
    const struct {
        uint8_t v, h;
        unsigned top, left, rows;
    } cases[] = {
        {0x70, 0xF6, 0x7F, 250, 16}, // column 250: 6 pixels, then 10 on the next row
        {0xF5, 0x80, 250, 0x70, 6},  // rows 250-255 only
        {0xF0, 0x80, 255, 0x70, 1},  // y - 1 wraps to row 255
        {0xF5, 0xF6, 250, 250, 6},   // both: the last row's wrapped part is dropped
        {0x00, 0x00, 239, 240, 16},  // the lowest row that fits a whole sprite
    };
    for (const auto &c : cases) {
        sprite(0, 0x01, 4, c.v, c.h);
        guardedframe f = draw(0, 0);
        std::vector<uint8_t> want(65536, 0);
        for (unsigned r = 0; r < c.rows; r++)
            for (unsigned x = 0; x < 16; x++) {
                size_t at = (c.top + r) * 256 + c.left + x;
                if (at < 65536) want[at] = 1;
            }
        EXPECT_TRUE(std::equal(want.begin(), want.end(), f.bytes.begin() + guardedframe::guard))
            << "v " << int(c.v) << " h " << int(c.h);
    }
}

// bgctrl is the game's until it writes it again, across a close and a new
// load; init clears the screen flip.
TEST_F(render, BackgroundControlSurvivesCloseAndLoad) {
    solidtiles();
    for (unsigned p = 0; p < 8; p++)
        std::memset(&m->bgmap[256 * p], int(p), 256);
    latches(1, 0x15);
    set->exit();
    load("btimem");
    solidtiles();
    for (unsigned p = 0; p < 8; p++)
        std::memset(&m->bgmap[256 * p], int(p), 256);
    guardedframe f;
    set->render(f.frame());
    EXPECT_EQ(f.at(0, 0), 8 + 7); // 0x15 unflipped: page 7
    EXPECT_EQ(f.at(255, 255), 8 + 7);
}

// Random RAM, ROM and latches: the fast renderer against the plain one.
struct randomboard {
    std::mt19937 random{12345};

    uint8_t byte() { return uint8_t(random()); }

    // Bytes that are random, mostly zero, or zero, so blank rows, blank cells
    // and transparent pixels all come up.
    void fill(uint8_t *to, size_t size) {
        unsigned density = random() % 3;
        for (size_t i = 0; i < size; i++) {
            uint8_t b = byte();
            to[i] = density == 0 ? b : density == 1 ? ((random() & 7) == 0 ? b : 0) : 0;
        }
    }

    void shuffle(machine &m) {
        fill(&m.mainmem[0x1000], 0x800);
        fill(m.gfxrom.data(), m.gfxrom.size());
        fill(m.bgtiles.data(), m.bgtiles.size());
        fill(m.bgmap.data(), m.bgmap.size());
        // Sprites near the edges, where wrapping and clipping happen.
        for (unsigned k = 0; k < 8; k++) {
            if (random() & 1) m.mainmem[0x1000 + 128 * k] |= 1;
            if (random() & 1) m.mainmem[0x1040 + 128 * k] = uint8_t(0xE8 + random() % 32);
            if (random() & 1) m.mainmem[0x1060 + 128 * k] = uint8_t(0xE8 + random() % 32);
        }
    }
};

TEST_F(render, MatchesTheReferenceOnRandomBoards) {
    randomboard r;
    for (int frame = 0; frame < 400; frame++) {
        r.shuffle(*m);
        uint8_t screenflip = r.byte(), bgctrl = r.byte();
        guardedframe fast = draw(screenflip, bgctrl);
        std::vector<uint8_t> want(65536, 0x55);
        referencerender(
            {m->info.mainmem, m->info.gfxrom, m->info.bgtiles, m->info.bgmap, screenflip, bgctrl},
            want.data());
        for (unsigned i = 0; i < 65536; i++)
            ASSERT_EQ(fast.frame()[i], want[i])
                << "frame " << frame << " row " << (i >> 8) << " column " << (i & 255)
                << " screenflip " << int(screenflip) << " bgctrl " << int(bgctrl);
    }
}

// Frame after frame with one small change each, as a game makes them: a
// cell, its colour byte, the outer ring, a graphics ROM byte, a latch. The
// renderer draws again only what changed, and every picture must still be
// the one a full redraw gives.
TEST_F(render, SmallChangesBetweenFramesMatchTheReference) {
    randomboard r;
    r.shuffle(*m);
    uint8_t screenflip = 0, bgctrl = 0x10;
    for (int frame = 0; frame < 600; frame++) {
        unsigned cell = r.random() % 0x400;
        switch (r.random() % 8) {
        case 0:
        case 1: m->mainmem[0x1000 + cell] = r.byte(); break;
        case 2: m->mainmem[0x1400 + cell] = r.byte(); break;
        case 3: m->mainmem[0x1000 + 32 * (r.random() % 32) + (r.random() & 1) * 31] ^= 0xFF; break;
        case 4: m->gfxrom[r.random() % m->gfxrom.size()] ^= uint8_t(1 << (r.random() % 8)); break;
        case 5: m->bgtiles[r.random() % m->bgtiles.size()] = r.byte(); break;
        case 6: m->bgmap[r.random() % m->bgmap.size()] = r.byte(); break;
        case 7:
            if (r.random() & 1)
                screenflip ^= 1;
            else
                bgctrl = r.byte();
            break;
        }
        guardedframe fast = draw(screenflip, bgctrl);
        std::vector<uint8_t> want(65536, 0x55);
        referencerender(
            {m->info.mainmem, m->info.gfxrom, m->info.bgtiles, m->info.bgmap, screenflip, bgctrl},
            want.data());
        for (unsigned i = 0; i < 65536; i++)
            ASSERT_EQ(fast.frame()[i], want[i])
                << "frame " << frame << " row " << (i >> 8) << " column " << (i & 255);
    }
}

// Many frames straight into a buffer of exactly 65,536 bytes, so a sanitizer
// sees any access past it or past a region.
TEST_F(render, RandomBoardsStayInsideTheirBuffers) {
    randomboard r;
    std::vector<uint8_t> frame(65536);
    for (int n = 0; n < 3000; n++) {
        if (n % 8 == 0) r.shuffle(*m);
        for (unsigned k = 0; k < 8; k++) {
            m->mainmem[0x1040 + 128 * k] = r.byte();
            m->mainmem[0x1060 + 128 * k] = r.byte();
        }
        latches(r.byte(), r.byte());
        set->render(frame.data());
        for (uint8_t b : frame)
            ASSERT_LT(b, 16); // every byte is a palette index
    }
}

} // namespace
