// The gdi blitter in a videowidget on Qt's offscreen platform: the picture a
// frame leaves in the widget at several client sizes and both depths, the
// failures of init, and what a blitter without a picture does.
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <memory>
#include <random>

#include "tests/video/qtfixture.h"
#include "video/qt/dxblitter.h"
#include "video/qt/gdiblitter.h"
#include "video/qt/makeblitter.h"
#include "video/qt/videowidget.h"

namespace {

// Each of these gives the blitter a fixed screen depth through its constructor. In the tests below
// 24 and 32 make init return 32, 15 and 16 make it return 16, and 8 and 30 make it fail.
int screen8(QWidget *) { return 8; }
int screen15(QWidget *) { return 15; }
int screen16(QWidget *) { return 16; }
int screen24(QWidget *) { return 24; }
int screen30(QWidget *) { return 30; }
int screen32(QWidget *) { return 32; }

// A frame whose neighbouring bytes differ, through 256 different colours.
void drawtestframe(blitter &b, uint8_t *frame) {
    // The seed is fixed, so runs of one build draw the same colours. The three arguments may be
    // evaluated in any order, so another compiler may swap channels; the tests read entries back
    // from the blitter and expect no fixed values.
    std::mt19937 random(7);
    for (int i = 0; i < 256; i++)
        b.setcolor(i, random() & 0xFF, random() & 0xFF, random() & 0xFF);
    // The sum is cut to a byte: row 100, column 37 gives 700 + 481 + 115 = 1296, stored as 16. One
    // column further adds 13 to 21 and one row further 7 to 15, so neighbours can't be equal, and
    // a shifted or mirrored picture shows.
    for (int row = 0; row < 256; row++)
        for (int column = 0; column < 256; column++)
            frame[row * 256 + column] = (uint8_t)(row * 7 + column * 13 + (row * column >> 5));
}

// Reads a stored entry through savepalette, low byte first: with two-byte entries, index 9 comes
// from bytes 18 and 19. depth must be the code init returned, since it sets the entry size, and
// the blitter must hold a picture, as savepalette gives null without one.
uint32_t entryof(blitter &b, int depth, int index) {
    palettecopy *copy = nullptr;
    b.savepalette(&copy);
    std::unique_ptr<palettecopy> owned(copy);
    int size = entrysize(depth);
    uint32_t e = 0;
    for (int k = 0; k < size; k++)
        e |= (uint32_t)copy->bytes[(size_t)index * size + k] << (8 * k);
    return e;
}

// depth is what init must return for the depth that screen reports. The client sides must be whole
// multiples of 256.
struct picturecase {
    int depth;
    gdiblitter::screendepthfn screen;
    int width, height; // client area
};

class gdipicture : public blittertest, public testing::WithParamInterface<picturecase> {};

TEST_P(gdipicture, EveryFramePixelCoversItsShareOfTheClientArea) {
    const picturecase c = GetParam();
    videowidget video;
    video.resize(c.width, c.height);
    video.show();
    gdiblitter b(c.screen);
    ASSERT_EQ(b.init(256, 256, 256, &video), c.depth);
    uint8_t *frame = b.framestart();
    ASSERT_NE(frame, nullptr);
    drawtestframe(b, frame);
    b.blit();

    QImage shot = logicalshot(video);
    ASSERT_EQ(shot.size(), QSize(c.width, c.height));
    // At 512 x 256 the scales are 2 and 1. A side below 256 would give 0 and a division by zero in
    // the loop.
    const int sx = c.width / 256, sy = c.height / 256;
    for (int y = 0; y < c.height; y++) {
        for (int x = 0; x < c.width; x++) {
            // Picture row i, column j is the buffer byte at row j, column 255 - i.
            const int i = y / sy, j = x / sx;
            // At 512 x 256, pixel 3,0 has i = 0 and j = 1, so it must show frame byte 1 * 256 +
            // 255 = 511. The expected colour comes from the blitter's stored entry, so bits lost
            // to a 16-bit format are already gone from it.
            const shown want = shownentry(c.depth, entryof(b, c.depth, frame[j * 256 + 255 - i]));
            const QRgb got = shot.pixel(x, y);
            ASSERT_EQ(qRed(got), want.r) << x << "," << y;
            ASSERT_EQ(qGreen(got), want.g) << x << "," << y;
            ASSERT_EQ(qBlue(got), want.b) << x << "," << y;
        }
    }
    b.shutdown();
}

INSTANTIATE_TEST_SUITE_P(sizes, gdipicture,
                         testing::Values(picturecase{32, screen32, 256, 256},
                                         picturecase{32, screen24, 512, 512},
                                         picturecase{32, screen32, 512, 256},
                                         picturecase{16, screen16, 256, 256},
                                         picturecase{16, screen15, 512, 512}),
                         [](const testing::TestParamInfo<picturecase> &info) {
                             // Names must differ within the suite, so two cases with the same
                             // depth and size would clash even if their screen functions differ.
                             // The third case is named depth32client512x256.
                             const picturecase &c = info.param;
                             return "depth" + std::to_string(c.depth) + "client" +
                                    std::to_string(c.width) + "x" + std::to_string(c.height);
                         });

using gdiblittertest = blittertest;

TEST_F(gdiblittertest, UpdaterectFollowsTheClientArea) {
    videowidget video;
    video.resize(256, 256);
    video.show();
    gdiblitter b(screen32);
    b.updaterect(); // before init: nothing to do yet
    ASSERT_EQ(b.init(256, 256, 256, &video), 32);
    uint8_t *frame = b.framestart();
    memset(frame, 1, 256 * 256);
    b.setcolor(1, 255, 0, 0);
    b.blit();

    // The picture is stretched to the rectangle of the last updaterect.
    video.resize(512, 512);
    b.updaterect();
    b.blit();
    QImage shot = logicalshot(video);
    // This pixel lies outside the old 256 x 256 area, so it is red only if the second blit used
    // the new rectangle.
    EXPECT_EQ(shot.pixel(511, 511), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
}

// Paint events of a widget: each one's region, in order.
struct paintlog : QObject {
    std::vector<QRegion> regions;
    // The region is copied because the event doesn't outlive its delivery, and returning false
    // lets the widget go on to paint.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// A frame paints only what it changed (nothing at all when it changed
// nothing), and what the window shows afterwards is the whole picture as a
// full paint draws it: in fullscreen's shape, at a size that is no whole
// multiple, so that the changed block's edges fall inside screen pixels.
TEST_F(gdiblittertest, AFramePaintsOnlyWhatChangedAndTheWindowShowsTheWholePicture) {
    videowidget video;
    video.setshape(shape_keepaspect);
    video.resize(700, 500);
    video.show();
    // Painted only once exposed.
    for (int i = 0; i < 1000 && !(video.windowHandle() && video.windowHandle()->isExposed()); i++)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(video.windowHandle()->isExposed());
    // Events left over from the expose are handled before the log is installed, so they don't
    // count as a frame's paint.
    QCoreApplication::processEvents();
    // The paint counts below are logical pixels of a scale-1 screen; at other
    // pixel ratios the picture's pixels are checked by the HiDPI window tests.
    if (video.devicePixelRatioF() != 1.0) GTEST_SKIP() << "counts logical pixels at scale 1";
    gdiblitter b(screen32);
    ASSERT_EQ(b.init(256, 256, 256, &video), 32);
    paintlog log;
    video.installEventFilter(&log);
    uint8_t *frame = b.framestart();
    drawtestframe(b, frame);
    const videorect place = picturerect(shape_keepaspect, 700, 500, 256, 256);
    const QRect picture(place.left, place.top, place.right - place.left, place.bottom - place.top);
    // Compares the pixels the window holds, built up by partial paints, with a fresh full paint
    // from grab. That grab sends paint events of its own, which reach the log too.
    auto windowshows = [&] {
        // Colour by colour: what lies beyond them (alpha bits) is no picture.
        const QImage window = video.screen()->grabWindow(video.winId()).toImage();
        const QImage painted = video.grab().toImage();
        if (window.size() != painted.size()) return false;
        for (int y = 0; y < window.height(); y++)
            for (int x = 0; x < window.width(); x++)
                if ((window.pixel(x, y) & 0xFFFFFF) != (painted.pixel(x, y) & 0xFFFFFF))
                    return false;
        return true;
    };
    // The frames run in this order on one blitter and one buffer, so each is a change against the
    // one before: the empty change paints nothing only because the block was already blitted.
    const struct {
        const char *what;
        void (*change)(blitter &b, uint8_t *frame);
        int most; // the most pixels the frame's paint may cover; 0: no paint
    } frames[] = {
        // The first one, the bars too: the expose came before the blitter.
        {"the first frame", [](blitter &, uint8_t *) {}, 700 * 500},
        {"a block of 6 x 4 bytes",
         [](blitter &, uint8_t *f) {
             // Exclusive or with a nonzero value changes the byte for certain. The limit works out
             // as (8 + 4) * (7 + 4) = 132 of the picture's 187500 pixels, the 4s leaving room for
             // the edges.
             for (int row = 100; row < 104; row++)
                 for (int column = 37; column < 43; column++)
                     f[row * 256 + column] ^= 0x55;
         },
         (6 * 375 / 256 + 4) * (4 * 500 / 256 + 4)},
        {"nothing", [](blitter &, uint8_t *) {}, 0},
        {"one byte in a corner", [](blitter &, uint8_t *f) { f[255 * 256 + 255] ^= 1; }, 5 * 5},
        {"a colour", [](blitter &b, uint8_t *) { b.setcolor(9, 1, 2, 3); }, 375 * 500},
    };
    for (const auto &f : frames) {
        f.change(b, frame);
        // Drops the paints of the last turn's grab, so that only those made inside blit count.
        log.regions.clear();
        b.blit();
        int painted = 0;
        for (const QRegion &region : log.regions)
            for (const QRect &r : region) {
                // Only the first frame's limit takes in the whole window, so it alone may paint
                // the bars.
                if (f.most < 700 * 500) {
                    EXPECT_TRUE(picture.contains(r)) << f.what << ": painted beside the picture";
                }
                painted += r.width() * r.height();
            }
        EXPECT_LE(painted, f.most) << f.what;
        if (f.most) {
            EXPECT_GT(painted, 0) << f.what;
        } else {
            EXPECT_TRUE(log.regions.empty()) << f.what;
        }
        EXPECT_TRUE(windowshows()) << f.what;
    }
    // A new size paints all of it again, the bars too.
    video.resize(600, 600);
    b.updaterect();
    // Cleared after updaterect, so that a paint caused by the resize itself can't pass for the one
    // blit must make.
    log.regions.clear();
    b.blit();
    ASSERT_FALSE(log.regions.empty());
    EXPECT_TRUE(windowshows()) << "after the resize";
    b.shutdown();
}

TEST_F(gdiblittertest, TheScreensDepthDecidesTheFormat) {
    videowidget video;
    video.show();
    gdiblitter b;
    // No depth function is given to the constructor, so init must find the depth itself and agree
    // with gdidepthcode for the widget's screen.
    const int expected = gdidepthcode(video.screen()->depth());
    ASSERT_TRUE(expected == 16 || expected == 32) << "offscreen depth " << video.screen()->depth();
    EXPECT_EQ(b.init(256, 256, 256, &video), expected);
    EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(gdiblittertest, FailedInitsShowTheirBoxAndLeaveABlitterThatDoesNothing) {
    struct failure {
        gdiblitter::screendepthfn screen;
        int width, height;
        bool window;
        const char *text;
    };
    // Each row has one cause: a depth without a format, a width of 0, a height of 5000, or no
    // window. init must return 0 and show exactly one box with that row's text.
    const failure failures[] = {
        {screen8, 256, 256, true, "try using 16 or 32 bit desktop bpp"},
        {screen30, 256, 256, true, "try using 16 or 32 bit desktop bpp"},
        {screen32, 0, 256, true, "CreateDIBSection"},
        {screen32, 256, 5000, true, "CreateDIBSection"},
        {screen32, 256, 256, false, "GetDC"},
    };
    for (const failure &f : failures) {
        SCOPED_TRACE(f.text);
        desk.boxes.clear();
        videowidget video;
        video.show();
        gdiblitter b(f.screen);
        EXPECT_EQ(b.framestart(), nullptr);
        EXPECT_EQ(b.init(f.width, f.height, 256, f.window ? &video : nullptr), 0);
        ASSERT_EQ(desk.boxes.size(), 1u);
        EXPECT_EQ(desk.boxes[0].text, f.text);
        EXPECT_EQ(desk.boxes[0].caption, "gdiblitter::init error");
        EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);

        EXPECT_EQ(b.framestart(), nullptr);
        b.setcolor(1, 255, 255, 255);
        // The channels start at 1, so a sum of 0 proves that getcolor wrote zeros and didn't just
        // return.
        uint8_t r = 1, g = 1, bl = 1;
        b.getcolor(1, &r, &g, &bl);
        EXPECT_EQ(r + g + bl, 0);
        palettecopy untouched;
        // The pointer starts at a real object, so the check below sees savepalette set it to null.
        // The object is on the stack, so nothing may delete it.
        palettecopy *copy = &untouched;
        b.savepalette(&copy);
        EXPECT_EQ(copy, nullptr);
        b.blit();
        b.updaterect();
        b.shutdown();
    }
}

TEST_F(gdiblittertest, ShutdownReleasesThePictureAndCanBeRepeated) {
    videowidget video;
    video.show();
    gdiblitter b(screen32);
    ASSERT_EQ(b.init(256, 256, 256, &video), 32);
    b.setcolor(3, 10, 20, 30);
    b.shutdown();
    // From here the blitter must answer like one whose init failed: no buffer, no palette copy,
    // and calls that do nothing.
    EXPECT_EQ(b.framestart(), nullptr);
    palettecopy *copy = nullptr;
    b.savepalette(&copy);
    EXPECT_EQ(copy, nullptr);
    b.blit();
    b.shutdown();
    video.grab(); // the widget no longer calls into the blitter
}

TEST_F(gdiblittertest, AWidgetDestroyedFirstLeavesTheBlitterSafe) {
    // Declared outside the block, the blitter outlives the widget. Its frame buffer must stay
    // after the widget is gone, and the later calls must not reach the destroyed widget.
    gdiblitter b(screen32);
    {
        videowidget video;
        video.show();
        ASSERT_EQ(b.init(256, 256, 256, &video), 32);
    }
    ASSERT_NE(b.framestart(), nullptr);
    b.blit();
    b.updaterect();
    b.shutdown();
}

TEST_F(gdiblittertest, TheBlitterSwitchKeepsTheColours) {
    videowidget video;
    video.show();
    gdiblitter *old = new gdiblitter(screen32);
    ASSERT_EQ(old->init(256, 256, 256, &video), 32);
    old->setcolor(9, 40, 80, 120);
    palettecopy *copy = nullptr;
    // The copy must be taken before shutdown, after which savepalette gives null. It belongs to
    // the caller, so it outlives the old blitter and is freed by owned at the end.
    old->savepalette(&copy);
    std::unique_ptr<palettecopy> owned(copy);
    old->shutdown();
    delete old;

    // Both screen depths give code 32, so the entry sizes match and the 8-bit channels come back
    // exact.
    gdiblitter next(screen24);
    ASSERT_EQ(next.init(256, 256, 256, &video), 32);
    next.restorepalette(copy);
    uint8_t r, g, b;
    next.getcolor(9, &r, &g, &b);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(g, 80);
    EXPECT_EQ(b, 120);
}

struct notecase {
    int colour; // of the whole picture; -1: the test frame
    int width, height, shape;
};

class gdinote : public blittertest, public testing::WithParamInterface<notecase> {};

// The note is drawn in the paint, so it shows and goes with no frame drawn,
// as while the emulation is stopped.
TEST_P(gdinote, ANoteShowsOverThePictureTwoSecondsWithoutNewFrames) {
    const notecase c = GetParam();
    videowidget video;
    video.resize(c.width, c.height);
    video.setshape(c.shape);
    video.show();
    gdiblitter b(screen32);
    ASSERT_EQ(b.init(256, 256, 256, &video), 32);
    uint8_t *frame = b.framestart();
    drawtestframe(b, frame);
    // A grey picture has every byte pointing at entry 0. White and black are the hard cases for
    // telling light text and its dark surround from the picture.
    if (c.colour >= 0) {
        b.setcolor(0, c.colour, c.colour, c.colour);
        memset(frame, 0, 256 * 256);
    }
    b.blit();
    expectnote(
        video, [&] { return logicalshot(video); },
        picturerect(c.shape, c.width, c.height, 256, 256));
}

INSTANTIATE_TEST_SUITE_P(pictures, gdinote,
                         testing::Values(notecase{255, 256, 256, shape_stretch},
                                         notecase{0, 256, 256, shape_stretch},
                                         notecase{-1, 256, 256, shape_stretch},
                                         notecase{255, 800, 600, shape_keepaspect},
                                         notecase{-1, 1024, 768, shape_integer}),
                         [](const testing::TestParamInfo<notecase> &info) {
                             // A minus sign isn't allowed in a test name, so -1 is written as
                             // frame; the fourth case becomes grey255client800x600.
                             const notecase &c = info.param;
                             return (c.colour < 0 ? std::string("frame")
                                                  : "grey" + std::to_string(c.colour)) +
                                    "client" + std::to_string(c.width) + "x" +
                                    std::to_string(c.height);
                         });

using offscreendx = blittertest;

// Unlike the gdi blitter's, this failure shows in the return value alone, with no box. It must
// also leave no child widget in the window, and the calls after it must do nothing.
TEST_F(offscreendx, InitFailsQuietlyWhereThereIsNoOpengl) {
    videowidget video;
    video.show();
    dxblitter b;
    EXPECT_EQ(b.framestart(), nullptr);
    EXPECT_EQ(b.init(256, 256, 256, &video), 0);
    EXPECT_TRUE(desk.boxes.empty());
    EXPECT_EQ(b.framestart(), nullptr);
    b.blit();
    b.updaterect();
    b.shutdown();
    EXPECT_EQ(video.findChild<QWidget *>(), nullptr);
}

TEST(makeblitter, TheKindPicksTheBlitter) {
    struct kind {
        int number;
        bool dx;
    };
    // Of these numbers only 1 gives the dx blitter; even -1 falls back to gdi and not to null. The
    // caller owns the result.
    for (const kind k : {kind{0, false}, kind{1, true}, kind{2, false}, kind{-1, false}}) {
        std::unique_ptr<blitter> b(makeblitter(k.number));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(dynamic_cast<dxblitter *>(b.get()) != nullptr, k.dx) << k.number;
        EXPECT_EQ(dynamic_cast<gdiblitter *>(b.get()) != nullptr, !k.dx) << k.number;
    }
}

} // namespace
