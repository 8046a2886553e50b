// The depth codes each blitter takes from the desktop, the frame sizes they
// accept, and where the dx blitter puts its picture.
#include <gtest/gtest.h>

#include "video/videocore.h"

namespace {

TEST(rules, gdiscreendepthsgivethedepthcodesthatholdthem) {
    // 24- and 15-bit screens keep their pixels in 32 and 16 bits.
    struct depth {
        int screen, code;
    };
    for (const depth d : {depth{16, 16}, depth{32, 32}, depth{24, 32}, depth{15, 16}, depth{8, 8},
                          depth{30, 30}, depth{0, 0}}) {
        EXPECT_EQ(gdidepthcode(d.screen), d.code) << d.screen;
        // Only 16 and 32 have an entry format the gdi blitter can draw.
        EXPECT_EQ(entrysize(gdidepthcode(d.screen)) != 0, d.code == 16 || d.code == 32);
    }
}

TEST(rules, dxframebufferbitsizesgivethedepthcode) {
    struct bits {
        int red, green, blue, code;
    };
    for (const bits b : {bits{5, 6, 5, 17}, bits{5, 5, 5, 16}, bits{8, 8, 8, 32}, bits{6, 5, 5, 0},
                         bits{5, 5, 6, 0}, bits{10, 10, 10, 0}, bits{4, 4, 4, 0}, bits{8, 8, 0, 0},
                         bits{-1, -1, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << b.red << "-" << b.green << "-" << b.blue);
        EXPECT_EQ(dxdepthcode(b.red, b.green, b.blue), b.code);
    }
}

TEST(rules, entrysizesfollowthedepthcode) {
    EXPECT_EQ(entrysize(16), 2);
    EXPECT_EQ(entrysize(17), 2);
    EXPECT_EQ(entrysize(32), 4);
    for (int depth : {0, 8, 15, 24, 33})
        EXPECT_EQ(entrysize(depth), 0) << depth;
}

TEST(rules, framesizesthatnodesktopshowsarerefused) {
    EXPECT_TRUE(framesizeok(256, 256));
    EXPECT_TRUE(framesizeok(1, maxframesize));
    for (auto size :
         {std::pair<int, int>{0, 256}, {256, 0}, {-1, 256}, {maxframesize + 1, 1}, {1, 1 << 30}})
        EXPECT_FALSE(framesizeok(size.first, size.second)) << size.first << "x" << size.second;
}

TEST(rules, thedestinationrectangleistheclientareaendingonerowhigh) {
    struct example {
        videorect window, client, dest;
    };
    const example examples[] = {
        // 5-pixel side and bottom borders, 50 rows of title and menu above.
        {{100, 50, 366, 361}, {0, 0, 256, 256}, {105, 100, 361, 355}},
        // No border at all.
        {{0, 0, 256, 276}, {0, 0, 256, 256}, {0, 20, 256, 275}},
        // An odd border total is halved, truncated.
        {{-10, 20, 257, 300}, {0, 0, 256, 256}, {-5, 39, 252, 294}},
        // A window larger than its client only at the top.
        {{40, 40, 552, 600}, {0, 0, 512, 512}, {40, 88, 552, 599}},
    };
    for (const example &e : examples) {
        videorect d = dxdestrect(e.window, e.client);
        SCOPED_TRACE(testing::Message() << "window " << e.window.left << "," << e.window.top);
        EXPECT_EQ(d.left, e.dest.left);
        EXPECT_EQ(d.top, e.dest.top);
        EXPECT_EQ(d.right, e.dest.right);
        EXPECT_EQ(d.bottom, e.dest.bottom);
    }
}

} // namespace
