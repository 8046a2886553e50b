// The depth codes each blitter takes from the desktop, the frame sizes they
// accept, where each picture shape puts the picture, and where the part of a
// frame that changed shows.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "video/videocore.h"

namespace {

TEST(rules, GdiScreenDepthsGiveTheDepthCodesThatHoldThem) {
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

TEST(rules, DxFramebufferBitSizesGiveTheDepthCode) {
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

TEST(rules, EntrySizesFollowTheDepthCode) {
    EXPECT_EQ(entrysize(16), 2);
    EXPECT_EQ(entrysize(17), 2);
    EXPECT_EQ(entrysize(32), 4);
    for (int depth : {0, 8, 15, 24, 33})
        EXPECT_EQ(entrysize(depth), 0) << depth;
}

TEST(rules, FrameSizesThatNoDesktopShowsAreRefused) {
    EXPECT_TRUE(framesizeok(256, 256));
    EXPECT_TRUE(framesizeok(1, maxframesize));
    for (auto size :
         {std::pair<int, int>{0, 256}, {256, 0}, {-1, 256}, {maxframesize + 1, 1}, {1, 1 << 30}})
        EXPECT_FALSE(framesizeok(size.first, size.second)) << size.first << "x" << size.second;
}

TEST(rules, EachPictureShapePlacesThePictureInTheClientArea) {
    struct example {
        int shape, width, height;
        videorect place;
    };
    const example examples[] = {
        // Stretched: all of the client area, whatever its shape.
        {shape_stretch, 256, 256, {0, 0, 256, 256}},
        {shape_stretch, 300, 200, {0, 0, 300, 200}},
        {7, 300, 200, {0, 0, 300, 200}},
        // The monitor's 3:4, bars left and right or above and below.
        {shape_keepaspect, 256, 256, {32, 0, 224, 256}},
        {shape_keepaspect, 1280, 1024, {256, 0, 1024, 1024}},
        {shape_keepaspect, 300, 800, {0, 200, 300, 600}},
        {shape_keepaspect, 301, 400, {0, 0, 300, 400}},
        {shape_keepaspect, 1, 1, {0, 0, 1, 1}},
        // Whole multiples of 256, centred; an odd margin leaves the extra
        // pixel on the right or bottom.
        {shape_integer, 1280, 1024, {128, 0, 1152, 1024}},
        {shape_integer, 600, 530, {44, 9, 556, 521}},
        {shape_integer, 512, 512, {0, 0, 512, 512}},
        {shape_integer, 511, 2000, {127, 872, 383, 1128}},
        // Smaller than one multiple: as large as fits, still square.
        {shape_integer, 200, 100, {50, 0, 150, 100}},
        // Nothing to draw into.
        {shape_keepaspect, 0, 256, {0, 0, 0, 0}},
        {shape_integer, 256, -1, {0, 0, 0, 0}},
    };
    for (const example &e : examples) {
        const videorect r = picturerect(e.shape, e.width, e.height, 256, 256);
        SCOPED_TRACE(testing::Message()
                     << "shape " << e.shape << ", " << e.width << "x" << e.height);
        EXPECT_EQ(r.left, e.place.left);
        EXPECT_EQ(r.top, e.place.top);
        EXPECT_EQ(r.right, e.place.right);
        EXPECT_EQ(r.bottom, e.place.bottom);
    }
}

TEST(rules, WithoutAChoiceAWindowStretchesAndFullscreenKeepsTheAspect) {
    struct example {
        int choice;
        bool fullscreen;
        int shape;
    };
    for (const example e : {example{0, false, shape_stretch}, example{0, true, shape_keepaspect},
                            example{1, false, shape_stretch}, example{1, true, shape_stretch},
                            example{2, false, shape_keepaspect}, example{2, true, shape_keepaspect},
                            example{3, false, shape_integer}, example{3, true, shape_integer},
                            example{4, false, shape_stretch}, example{255, true, shape_keepaspect},
                            example{-1, false, shape_stretch}}) {
        SCOPED_TRACE(testing::Message() << "choice " << e.choice << " fullscreen " << e.fullscreen);
        EXPECT_EQ(shownshape(e.choice, e.fullscreen), e.shape);
    }
}

TEST(rules, WindowSizesShrinkToTheRoomTheScreenLeaves) {
    struct example {
        int size, roomwidth, roomheight, fitted;
    };
    // A 1280 x 1024 screen less a 2 x 44 frame (openbox's borders and a menu
    // bar) holds 3x but not 4x; a small screen holds less.
    for (const example e :
         {example{768, 1278, 980, 768}, example{1024, 1278, 980, 980}, example{512, 798, 556, 512},
          example{768, 798, 556, 556}, example{256, 200, 300, 200}, example{256, 0, -5, 1}}) {
        SCOPED_TRACE(testing::Message() << e.size << " in " << e.roomwidth << "x" << e.roomheight);
        EXPECT_EQ(fitclientsize(e.size, e.roomwidth, e.roomheight), e.fitted);
    }
}

} // namespace

namespace {

bool samerect(const videorect &a, const videorect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(rules, AFramesChangeIsTheRectangleAroundTheBytesThatDiffer) {
    const struct {
        std::vector<std::pair<int, int>> changed; // (row, column) of a 16 x 8 frame
        videorect want;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{{0, 0}}, {0, 0, 1, 1}},
        {{{7, 15}}, {15, 7, 16, 8}},
        {{{2, 9}, {5, 3}}, {3, 2, 10, 6}},
        {{{1, 0}, {1, 15}}, {0, 1, 16, 2}},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> was(16 * 8, 7), now = was;
        for (auto [row, column] : c.changed)
            now[row * 16 + column] ^= 0x80;
        const videorect got = changedrect(now.data(), was.data(), 16, 8);
        EXPECT_TRUE(samerect(got, c.want))
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

TEST(rules, AChangedRectangleGoesWhereTheRotationAndThePlaceShowIt) {
    // Frame row j, column c is picture column j, row width - 1 - c.
    EXPECT_TRUE(samerect(rotatedrect({3, 2, 10, 6}, 16), {2, 6, 6, 13}));
    EXPECT_TRUE(samerect(rotatedrect({0, 0, 16, 8}, 16), {0, 0, 8, 16}));
    EXPECT_TRUE(samerect(rotatedrect({}, 16), {}));
    const struct {
        videorect picture, place, want;
    } cases[] = {
        // At 3x, whole pixels, a pixel more each side within the place.
        {{10, 20, 11, 21}, {0, 0, 768, 768}, {29, 59, 34, 64}},
        {{0, 0, 256, 256}, {100, 0, 868, 768}, {100, 0, 868, 768}},
        // Fullscreen's 810 x 1080 beside its bar: edges rounded outward.
        {{1, 1, 2, 2}, {555, 0, 1365, 1080}, {557, 3, 563, 10}},
        {{}, {0, 0, 768, 768}, {}},
        {{0, 0, 1, 1}, {0, 0, 0, 0}, {}},
    };
    for (const auto &c : cases) {
        const videorect got = shownrect(c.picture, c.place, 256, 256);
        EXPECT_TRUE(samerect(got, c.want))
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}
