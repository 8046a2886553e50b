// The dx blitter on a real X server: the picture it leaves in the main
// window's client area, a surface lost and made again, the depth codes and
// failures of init, the lock, and both blitters on a 16-bit server.
#include <QMainWindow>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>
#include <random>
#include <string>

#include "tests/support/xserver.h"
#include "tests/video/qtfixture.h"
#include "video/qt/dxblitter.h"
#include "video/qt/gdiblitter.h"
#include "video/qt/videowidget.h"

namespace {

// The main frame as the front end makes it: a menu bar over the videowidget.
struct frame {
    QMainWindow window;
    // The window takes ownership through setCentralWidget, so this pointer is never deleted here
    // and dangles once the frame is destroyed.
    videowidget *video = new videowidget;

    frame(int width, int height) {
        window.menuBar()->addMenu("&file");
        window.setCentralWidget(video);
        setclientsize(width, height);
        window.move(40, 30);
        window.show();
        // An EXPECT because the fatal ASSERT macros return from the function and cannot be used in
        // a constructor. A window that is never exposed is reported, and the test carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void setclientsize(int width, int height) {
        // Fixing the size of the central widget and then letting the window adjust around it makes
        // the client area exactly this size, whatever height the menu bar takes.
        video->setFixedSize(width, height);
        window.adjustSize();
    }
    // The client area as the surface draws it. The surface renders into an
    // image of its own, so windows of other tests on the same server do
    // not get in the way as they would in a grab of the screen.
    QImage client(dxblitter &b) {
        // The surface is looked up afresh by object name because tests delete it and have it made
        // again. Without one the null image is 0 x 0, which compare reports as a wrong size.
        QWidget *surface = video->findChild<QWidget *>("dxsurface");
        if (!surface) return QImage();
        EXPECT_EQ(surface->geometry(), video->rect());
        return b.grab();
    }
};

// Frame buffer byte at (row, column), through 256 different colours.
uint8_t testbyte(int row, int column, int seed) {
    // The cast wraps the sum modulo 256: row 3, column 250, seed 0 gives 21 + 3250 + 23 = 3294,
    // stored as 222. The product term keeps the pattern from being a plain gradient, and another
    // seed changes the byte at every position.
    return (uint8_t)(row * 7 + column * 13 + (row * column >> 5) + seed);
}

void drawtestframe(blitter &b, int seed) {
    std::mt19937 random(11);
    // The generator is seeded the same on each call, so repeated frames share one palette. The
    // order in which the three arguments are evaluated is up to the compiler, so expected colours
    // are read back from the blitter and not computed a second time.
    for (int i = 0; i < 256; i++)
        b.setcolor(i, random() & 0xFF, random() & 0xFF, random() & 0xFF);
    uint8_t *fb = b.framestart();
    // A fatal failure leaves only this helper. The calling test goes on and then fails on the
    // picture it compares.
    ASSERT_NE(fb, nullptr);
    for (int row = 0; row < 256; row++)
        for (int column = 0; column < 256; column++)
            fb[row * 256 + column] = testbyte(row, column, seed);
    b.blit();
}

QRgb colourof(blitter &b, int index) {
    uint8_t r, g, bl;
    b.getcolor(index, &r, &g, &bl);
    return qRgb(r, g, bl);
}

// The colour each palette index shows with, as OpenGL widens the entry's
// fields to 8 bits.
std::vector<QRgb> displayed(blitter &b, int depth) {
    // savepalette hands over a copy that the caller must free, hence the unique_ptr. If it gives
    // none, all 256 colours come back black.
    palettecopy *copy = nullptr;
    b.savepalette(&copy);
    std::unique_ptr<palettecopy> owned(copy);
    std::vector<QRgb> colours(256, 0);
    if (!copy) return colours;
    const int size = entrysize(depth);
    // Scales a field so that its largest value becomes 255, rounding to nearest. A blue of 222
    // stored in 5 bits is 27, and 27 * 255 / 31 + 0.5 = 222.6 gives 222 again.
    auto widen = [](uint32_t v, int bits) { return (int)(v * 255.0 / ((1 << bits) - 1) + 0.5); };
    for (int i = 0; i < 256; i++) {
        uint32_t e = 0;
        // Entries are stored low byte first, so the bytes FB FF make 0xFFFB.
        for (int k = 0; k < size; k++)
            e |= (uint32_t)copy->bytes[(size_t)i * size + k] << (8 * k);
        if (depth == depth555)
            colours[i] = qRgb(widen(e >> 10 & 31, 5), widen(e >> 5 & 31, 5), widen(e & 31, 5));
        else if (depth == depth565)
            colours[i] = qRgb(widen(e >> 11 & 31, 5), widen(e >> 5 & 63, 6), widen(e & 31, 5));
        else
            colours[i] = qRgb(e >> 16 & 255, e >> 8 & 255, e & 255);
    }
    return colours;
}

// Compares each channel by itself and ignores alpha.
bool near(QRgb a, QRgb b, int tolerance) {
    return abs(qRed(a) - qRed(b)) <= tolerance && abs(qGreen(a) - qGreen(b)) <= tolerance &&
           abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Counts the client pixels that do not show the test frame placed by the
// shape (texel by nearest pixel centre; at a scale that is not whole an edge
// may fall one texel either way) and the pixels beside it that are not black.
struct mismatches {
    // Both counts are -1 when the image had the wrong size, so a check for zero fails as well as
    // one for a large count.
    int picture = 0, bars = 0;
};

// Goes backwards from each client pixel to the frame buffer byte it should show, so gaps, shifts
// and stretched edges all count as mismatches. The depth must be the one init chose, as it decides
// how palette entries are unpacked.
mismatches compare(blitter &b, const QImage &shot, int width, int height, int seed,
                   int depth = depth888, int shape = shape_stretch) {
    if (shot.width() != width || shot.height() != height) {
        ADD_FAILURE() << "client area of " << shot.width() << "x" << shot.height();
        return mismatches{-1, -1};
    }
    const std::vector<QRgb> colours = displayed(b, depth);
    // Widening 5 or 6 bits may round either way.
    const int tolerance = depth == depth888 ? 0 : 1;
    // The right and bottom edges are exclusive, both in the sizes taken here and in the test for
    // bars below.
    const videorect place = picturerect(shape, width, height, 256, 256);
    const int w = place.right - place.left, h = place.bottom - place.top;
    // At 512 x 512 each texel covers exactly 2 x 2 pixels and must match exactly. At 300 x 200
    // neither side is a multiple of 256, so the eight neighbouring texels are accepted too.
    const int slack = w % 256 || h % 256 ? 1 : 0;
    mismatches m;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const QRgb pixel = shot.pixel(x, y);
            if (x < place.left || x >= place.right || y < place.top || y >= place.bottom) {
                if ((pixel & 0xFFFFFF) != 0) m.bars++;
                continue;
            }
            // Sampling at the pixel centre matters when the scale is not whole: 300 pixels wide,
            // offset 1 gives 1.5 * 256 / 300 = 1.28, texel 1, where the pixel's left edge would
            // give 0.85, texel 0.
            const int i = (int)((y - place.top + 0.5) * 256 / h),
                      j = (int)((x - place.left + 0.5) * 256 / w);
            bool match = false;
            for (int di = -slack; di <= slack && !match; di++)
                for (int dj = -slack; dj <= slack && !match; dj++) {
                    // Clamping keeps neighbours of the outermost texels inside the frame.
                    const int ii = std::clamp(i + di, 0, 255), jj = std::clamp(j + dj, 0, 255);
                    // The picture is the buffer turned a quarter: picture row ii, column jj shows
                    // buffer row jj, column 255 - ii. The top left pixel thus comes from buffer
                    // (0, 255) and the bottom left one from (0, 0).
                    match = near(pixel, colours[testbyte(jj, 255 - ii, seed)], tolerance);
                }
            if (!match) m.picture++;
        }
    return m;
}

class dxdisplay : public blittertest {
  protected:
    void SetUp() override {
        blittertest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test here runs on
        // another Qt platform, such as offscreen.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
};

TEST_F(dxdisplay, InitReports32OnThe24BitScreen) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->depth(), 24);
    frame f(256, 256);
    dxblitter b;
    // Before init there is no buffer to lock. The call returns null without showing a box, which
    // the check for empty boxes below confirms.
    EXPECT_EQ(b.framestart(), nullptr);
    EXPECT_EQ(b.init(256, 256, 256, f.video), 32);
    EXPECT_TRUE(desk.boxes.empty());
    b.setcolor(5, 255, 255, 222);
    EXPECT_EQ(colourof(b, 5), qRgb(255, 255, 222));
}

struct placement {
    int shape, width, height, x, y;
};

// Indexed directly by the shape constant, so the names must stay in the order of the constants'
// values, and a new shape needs a name here.
const char *shapename(int shape) {
    static const char *const names[] = {"stretch", "keepaspect", "integer"};
    return names[shape];
}

class dxpicture : public dxdisplay, public testing::WithParamInterface<placement> {};

// Wherever the window is, the picture lies in the client area as the shape
// places it, nothing shifted or cut, with black beside it.
TEST_P(dxpicture, TheFrameLiesInTheClientAreaAsTheShapePlacesIt) {
    const placement p = GetParam();
    frame f(256, 256);
    dxblitter b;
    ASSERT_EQ(b.init(256, 256, 256, f.video), 32);
    f.video->setshape(p.shape);
    f.setclientsize(p.width, p.height);
    // The blitter is told of the new size and of the move separately, both before drawing, so the
    // frame must land correctly after each kind of change.
    b.updaterect();
    f.window.move(p.x, p.y);
    b.updaterect();
    drawtestframe(b, 0);
    const mismatches m = compare(b, f.client(b), p.width, p.height, 0, depth888, p.shape);
    EXPECT_EQ(m.picture, 0);
    EXPECT_EQ(m.bars, 0);
}

INSTANTIATE_TEST_SUITE_P(placements, dxpicture,
                         testing::Values(placement{shape_stretch, 256, 256, 40, 30},
                                         placement{shape_stretch, 512, 512, 40, 30},
                                         placement{shape_stretch, 256, 256, 300, 200},
                                         placement{shape_stretch, 300, 200, 40, 30},
                                         placement{shape_keepaspect, 256, 256, 40, 30},
                                         placement{shape_keepaspect, 600, 400, 40, 30},
                                         placement{shape_keepaspect, 300, 500, 40, 30},
                                         placement{shape_integer, 600, 530, 40, 30},
                                         placement{shape_integer, 300, 700, 40, 30},
                                         placement{shape_integer, 200, 150, 40, 30}),
                         [](const testing::TestParamInfo<placement> &info) {
                             const placement &p = info.param;
                             // Test names must be unique and may hold only letters, digits and
                             // underscores. The position is part of the name because two stretch
                             // cases are both 256 x 256.
                             return std::string(shapename(p.shape)) + std::to_string(p.width) +
                                    "x" + std::to_string(p.height) + "at" + std::to_string(p.x) +
                                    "_" + std::to_string(p.y);
                         });

TEST_F(dxdisplay, ALostSurfaceIsMadeAgainAndTheNextFrameShows) {
    frame f(256, 256);
    dxblitter b;
    ASSERT_EQ(b.init(256, 256, 256, f.video), 32);
    drawtestframe(b, 0);
    ASSERT_EQ(compare(b, f.client(b), 256, 256, 0).picture, 0);

    // Deleting the child widget behind the blitter's back stands for a lost surface. The blitter
    // gets no call about it and has to notice during the next frame.
    delete f.video->findChild<QWidget *>("dxsurface");
    drawtestframe(b, 1); // restores, this frame is not drawn
    ASSERT_NE(f.video->findChild<QWidget *>("dxsurface"), nullptr);
    // Nearly all of the 65536 pixels must differ. The bound leaves some room because a few may
    // match by chance.
    EXPECT_GT(compare(b, f.client(b), 256, 256, 1).picture, 60000);
    drawtestframe(b, 1);
    EXPECT_EQ(compare(b, f.client(b), 256, 256, 1).picture, 0);
}

TEST_F(dxdisplay, ASecondLockWithoutABlitReportsABusySurface) {
    frame f(256, 256);
    dxblitter b;
    ASSERT_EQ(b.init(256, 256, 256, f.video), 32);
    uint8_t *fb = b.framestart();
    ASSERT_NE(fb, nullptr);
    // framestart takes the lock and blit releases it. A second framestart in between returns null
    // and shows one box, and after the blit the same buffer address is handed out again.
    EXPECT_EQ(b.framestart(), nullptr);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "DDERR_SURFACEBUSY");
    EXPECT_EQ(desk.boxes[0].caption, "dxvideo_blit: error");
    EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);
    b.blit();
    EXPECT_EQ(b.framestart(), fb);
}

struct notecase {
    int colour; // of the whole picture; -1: the test frame
    int width, height, shape;
};

class dxnote : public dxdisplay, public testing::WithParamInterface<notecase> {};

// The note is blended over the picture the texture holds, also when it is
// drawn again without a new frame.
TEST_P(dxnote, ANoteShowsOverThePictureTwoSecondsWithoutNewFrames) {
    const notecase c = GetParam();
    frame f(c.width, c.height);
    dxblitter b;
    ASSERT_EQ(b.init(256, 256, 256, f.video), 32);
    f.video->setshape(c.shape);
    b.updaterect();
    drawtestframe(b, 0);
    if (c.colour >= 0) {
        // This has to follow drawtestframe, which sets all 256 colours and would overwrite index
        // 0. The buffer is then filled with index 0, giving one flat grey.
        b.setcolor(0, c.colour, c.colour, c.colour);
        memset(b.framestart(), 0, 256 * 256);
        b.blit();
    }
    // The grab is passed as a function so that each call renders the client area anew.
    expectnote(
        *f.video, [&] { return f.client(b); }, picturerect(c.shape, c.width, c.height, 256, 256));
}

INSTANTIATE_TEST_SUITE_P(pictures, dxnote,
                         testing::Values(notecase{255, 256, 256, shape_stretch},
                                         notecase{0, 256, 256, shape_stretch},
                                         notecase{-1, 256, 256, shape_stretch},
                                         notecase{255, 800, 600, shape_keepaspect}),
                         [](const testing::TestParamInfo<notecase> &info) {
                             const notecase &c = info.param;
                             // A colour of -1 is named "frame" because a minus sign is not allowed
                             // in a test name; others read like "grey255client256x256".
                             return (c.colour < 0 ? std::string("frame")
                                                  : "grey" + std::to_string(c.colour)) +
                                    "client" + std::to_string(c.width) + "x" +
                                    std::to_string(c.height);
                         });

// The surface shows the widget's pointer shape: where the pointer is over
// the surface itself (Wayland), the picture hides it as the widget does.
TEST_F(dxdisplay, TheSurfaceShowsTheWidgetsPointerShape) {
    frame f(256, 256);
    dxblitter b;
    ASSERT_EQ(b.init(256, 256, 256, f.video), 32);
    QWindow *surface = nullptr;
    // The surface's native window has no name to search by. It is told apart as an OpenGL window
    // that has a parent and is not the main window.
    for (QWindow *w : QGuiApplication::allWindows())
        if (w != f.window.windowHandle() && w->parent() &&
            w->surfaceType() == QSurface::OpenGLSurface)
            surface = w;
    ASSERT_NE(surface, nullptr);
    // Blank comes twice so that the change is seen in both directions, not only away from the
    // first shape.
    for (Qt::CursorShape shape : {Qt::BlankCursor, Qt::ArrowCursor, Qt::BlankCursor}) {
        f.video->setCursor(shape);
        EXPECT_EQ(surface->cursor().shape(), shape);
    }
    f.video->unsetCursor();
    EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);
}

// Changes only the colour sizes in a copy of the context's format. The context keeps its real
// format, so a test can have the blitter see other bit sizes without a matching screen.
QSurfaceFormat withbits(QOpenGLContext *context, int red, int green, int blue) {
    QSurfaceFormat format = context->format();
    format.setRedBufferSize(red);
    format.setGreenBufferSize(green);
    format.setBlueBufferSize(blue);
    return format;
}
QSurfaceFormat bits565(QOpenGLContext *s) { return withbits(s, 5, 6, 5); }
QSurfaceFormat bits555(QOpenGLContext *s) { return withbits(s, 5, 5, 5); }
QSurfaceFormat bits101010(QOpenGLContext *s) { return withbits(s, 10, 10, 10); }
QSurfaceFormat bits844(QOpenGLContext *s) { return withbits(s, 8, 4, 4); }
// -1 is what Qt reports for a size that is not set.
QSurfaceFormat unknownbits(QOpenGLContext *s) { return withbits(s, -1, -1, -1); }

TEST_F(dxdisplay, TheSurfacesBitSizesGiveTheDepthCode) {
    struct format {
        dxblitter::surfaceformatfn bits;
        int depth, result;
        uint32_t entry; // of (255, 255, 222)
    };
    // For 5-6-5 the entry is 31 << 11 | 63 << 5 | 27 = 0xFFFB, for 5-5-5 it is 31 << 10 | 31 << 5
    // | 27 = 0x7FFB. Both return 16 from init, so only the stored entry tells them apart.
    for (const format c :
         {format{bits565, depth565, 16, 0xFFFB}, format{bits555, depth555, 16, 0x7FFB},
          format{nullptr, depth888, 32, 0xFFFFDE}}) {
        SCOPED_TRACE(c.entry);
        frame f(256, 256);
        dxblitter b(c.bits);
        ASSERT_EQ(b.init(256, 256, 256, f.video), c.result);
        b.setcolor(5, 255, 255, 222);
        palettecopy *copy = nullptr;
        b.savepalette(&copy);
        std::unique_ptr<palettecopy> owned(copy);
        ASSERT_NE(copy, nullptr);
        uint32_t e = 0;
        const int size = c.result == 32 ? 4 : 2;
        for (int k = 0; k < size; k++)
            e |= (uint32_t)copy->bytes[5 * size + k] << (8 * k);
        EXPECT_EQ(e, c.entry);
        // The picture shows in the 2-byte formats too.
        drawtestframe(b, 0);
        EXPECT_EQ(compare(b, f.client(b), 256, 256, 0, c.depth).picture, 0);
    }
}

TEST_F(dxdisplay, FailedInitsShowTheirBoxAndLeaveNoSurface) {
    struct failure {
        dxblitter::surfaceformatfn bits;
        bool window, shown;
        int width;
        const char *text;
    };
    // Each row makes init fail at one point, and the box text says which. The widths 0 and
    // maxframesize + 1 lie just outside the accepted range at either end.
    const failure failures[] = {
        {bits101010, true, true, 256, "try using 16 or 32 bit desktop bpp"},
        {bits844, true, true, 256, "try using 16 or 32 bit desktop bpp"},
        {unknownbits, true, true, 256, "GetSurfaceDesc"},
        {nullptr, false, true, 256, "SetCooperativeLevel"},
        {nullptr, true, false, 256, "CreateSurface"},
        {nullptr, true, true, 0, "CreateSurface"},
        {nullptr, true, true, maxframesize + 1, "CreateSurface"},
    };
    for (const failure &c : failures) {
        SCOPED_TRACE(c.text);
        desk.boxes.clear();
        // Declared before the blitter, as is the hidden widget, so that both outlive it whichever
        // one the row uses.
        std::unique_ptr<frame> f;
        videowidget hidden;
        videowidget *video = &hidden;
        if (c.shown) {
            f = std::make_unique<frame>(256, 256);
            video = f->video;
        }
        dxblitter b(c.bits);
        EXPECT_EQ(b.init(c.width, 256, 256, c.window ? video : nullptr), 0);
        ASSERT_EQ(desk.boxes.size(), 1u);
        EXPECT_EQ(desk.boxes[0].text, c.text);
        EXPECT_EQ(desk.boxes[0].caption, "dxblitter::init error");
        EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);
        EXPECT_EQ(video->findChild<QWidget *>("dxsurface"), nullptr);
        EXPECT_EQ(b.framestart(), nullptr);
        b.setcolor(1, 255, 255, 255);
        // qRgb sets alpha to 255, so it is masked off before comparing with black. The colour set
        // after the failed init was not kept.
        EXPECT_EQ(colourof(b, 1) & 0xFFFFFF, 0u);
        // After a failed init these calls must do nothing: the count below is still the single box
        // from init.
        b.blit();
        b.updaterect();
        b.shutdown();
        EXPECT_EQ(desk.boxes.size(), 1u);
    }
}

TEST_F(dxdisplay, ShutdownRemovesTheSurfaceAndTheWidgetMayGoFirst) {
    // Declared outside the block so that it outlives the window it was set up on.
    dxblitter b;
    {
        frame f(256, 256);
        ASSERT_EQ(b.init(256, 256, 256, f.video), 32);
        b.shutdown();
        EXPECT_EQ(f.video->findChild<QWidget *>("dxsurface"), nullptr);
        EXPECT_EQ(b.framestart(), nullptr);
        ASSERT_EQ(b.init(256, 256, 256, f.video), 32);
    }
    // The window and the surface in it are gone: nothing to draw into.
    ASSERT_NE(b.framestart(), nullptr);
    // The frame buffer outlives the widget, so framestart still gives memory, and the calls that
    // would touch the surface must cope with its absence.
    b.blit();
    b.updaterect();
    b.shutdown();
}

// The settings dialog's switch, both ways on one window.
TEST_F(dxdisplay, SwitchingBetweenTheTwoBlittersKeepsTheColours) {
    frame f(256, 256);
    blitter *current = new dxblitter;
    ASSERT_EQ(current->init(256, 256, 256, f.video), 32);
    drawtestframe(*current, 0);
    // Starting from dx, the first pass changes to gdi and the second back to dx.
    for (bool todx : {false, true}) {
        const QRgb before = colourof(*current, 9);
        palettecopy *copy = nullptr;
        current->savepalette(&copy);
        // The copy is taken before shutdown and lives to the end of the pass, past restorepalette.
        // One blitter's copy must be accepted by the other kind.
        std::unique_ptr<palettecopy> owned(copy);
        // The old blitter lets go of the widget before the new one's init, so the two are never
        // set up on it together.
        current->shutdown();
        delete current;
        current = todx ? static_cast<blitter *>(new dxblitter) : new gdiblitter;
        ASSERT_EQ(current->init(256, 256, 256, f.video), 32);
        current->restorepalette(copy);
        EXPECT_EQ(colourof(*current, 9), before);
        EXPECT_EQ(f.video->findChild<QWidget *>("dxsurface") != nullptr, todx);
        drawtestframe(*current, 0);
    }
    // The cast holds because the last pass made a dxblitter.
    EXPECT_EQ(compare(*current, f.client(*static_cast<dxblitter *>(current)), 256, 256, 0).picture,
              0);
    current->shutdown();
    delete current;
    EXPECT_TRUE(desk.boxes.empty());
}

// Returns what the command wrote to standard output, or an empty string if it could not be
// started. The exit status is not looked at, so a failing command shows only in its output.
std::string run(const std::string &command) {
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

TEST(sixteenbitdisplay, DxFinds565AndGdi16AndBothShowThePicture) {
    xserver server("640x480x16");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // The probe is a process of its own because a running QApplication stays on the display it was
    // started with. Its message boxes are printed as further lines, so any box makes the
    // comparison below fail.
    const std::string output =
        run("DISPLAY=" + server.display() + " QT_QPA_PLATFORM=xcb " VIDEODEPTHPROBE " 2>/dev/null");
    // Both report the 16-bit class; only the dx blitter stores 5-6-5. Each
    // shows its picture: none reports success over a black window.
    EXPECT_EQ(output, "gdi 16 7ffb shown dx 16 fffb shown\n");
}

} // namespace
