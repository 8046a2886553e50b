// A few bytes of real 6502 code, packed as btime, run frame by frame through
// the loader, the CPU core, the games library and the scheduler.
#include <gtest/gtest.h>

#include "hostfixtures.h"

namespace {

// Main program at 0xC000: clears the latches, sets palette entry 1 to
// white, puts character 1 into video RAM cell 33, then keeps copying the
// ports to zero page. Coin NMIs count in 0x13.
const uint8_t mainprogram[] = {
    0xA9, 0x00,       // C000 lda #$00
    0x8D, 0x04, 0x40, // C002 sta $4004  bgctrl: cleared screen
    0x8D, 0x02, 0x40, // C005 sta $4002  screenflip off
    0x8D, 0x01, 0x0C, // C008 sta $0C01  palette 1: complement 0xFF, white
    0xA9, 0x01,       // C00B lda #$01
    0x8D, 0x21, 0x10, // C00D sta $1021  cell 33: character 1
    0xAD, 0x00, 0x40, // C010 lda $4000  port0
    0x85, 0x10,       // C013 sta $10
    0xAD, 0x03, 0x40, // C015 lda $4003  port3 | dip1
    0x85, 0x11,       // C018 sta $11
    0xAD, 0x04, 0x40, // C01A lda $4004  dip2
    0x85, 0x14,       // C01D sta $14
    0xE6, 0x12,       // C01F inc $12
    0x4C, 0x10, 0xC0, // C021 jmp $C010
};
const uint8_t nmihandler[] = {0xE6, 0x13, 0x40};               // C030 inc $13, rti
const uint8_t soundprogram[] = {0xE6, 0x00, 0x4C, 0x00, 0xF0}; // F000 inc $00, jmp $F000

TEST(endtoend, BtimeRunsFramesThroughTheRealCore) {
    tempdir roms;
    std::vector<zipitem> set = setentries(setnamed("btime"), 0);
    for (zipitem &e : set) {
        std::fill(e.data.begin(), e.data.end(), 0);
        if (e.name == "aa04.9b") {
            std::copy(std::begin(mainprogram), std::end(mainprogram), e.data.begin());
            std::copy(std::begin(nmihandler), std::end(nmihandler), e.data.begin() + 0x30);
        } else if (e.name == "aa07.15b") {
            const uint8_t vectors[] = {0x30, 0xC0, 0x00, 0xC0, 0x00, 0xC0}; // nmi, reset, irq
            std::copy(std::begin(vectors), std::end(vectors), e.data.begin() + 0xFFA);
        } else if (e.name == "ab14.12h") {
            std::copy(std::begin(soundprogram), std::end(soundprogram), e.data.begin());
            e.data[0xFFC] = 0x00;
            e.data[0xFFD] = 0xF0;
        } else if (e.name == "aa12.7k") {
            for (int row = 0; row < 8; row++)
                e.data[8 + row] = 0xFF; // character 1, plane 0: every pixel 1
        }
    }
    ASSERT_TRUE(writezip(roms.file("btime.zip"), set));

    appfixture f;
    f.desk.currentdir = roms.path();
    f.desk.step = 1;
    ASSERT_TRUE(f.start("-romset btime"));
    ASSERT_TRUE(f.app->m_running);
    fakeblitter *screen = madebyui.blitter;

    f.desk.keysdown = {0x27}; // right
    ASSERT_TRUE(f.app->OnIdle(0));
    EXPECT_EQ(f.app->m_framecount, 1u);
    EXPECT_TRUE(f.app->m_running);

    EXPECT_EQ(mainmem[0x0C01], 0xFF);
    EXPECT_EQ(screen->palette[1][0], 255);
    EXPECT_EQ(screen->palette[1][1], 255);
    EXPECT_EQ(screen->palette[1][2], 222);
    EXPECT_EQ(mainmem[0x1021], 1);
    EXPECT_EQ(mainmem[0x10], 0xFE); // sampled at line 240, read during the blank
    EXPECT_EQ(mainmem[0x11], 0x3F); // blank: port3 0, with dip1's default
    EXPECT_EQ(mainmem[0x14], 0x1F); // dip2's default
    EXPECT_NE(mainmem[0x12], 0);
    // 272 slices of 32 cycles, four 8-cycle loops each: 1088 increments.
    EXPECT_EQ(soundmem[0x00], 1088 % 256);
    EXPECT_EQ(opcodemem[0xC010], 0xAD);

    // Cell 33 at buffer row 8, column 240; the rest of the screen cleared.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            bool inside = y >= 8 && y < 16 && x >= 240 && x < 248;
            ASSERT_EQ(screen->framebuffer[y * 256 + x], inside ? 1 : 0) << y << "," << x;
        }

    f.desk.keysdown = {0x70}; // coin A
    f.app->OnIdle(0);
    EXPECT_EQ(mainmem[0x13], 1);
    EXPECT_EQ(mainmem[0x10], 0xFF);
    f.desk.keysdown.clear();
    f.app->OnIdle(0);
    EXPECT_EQ(mainmem[0x13], 1);
    EXPECT_EQ(f.app->m_framecount, 3u);
}

} // namespace
