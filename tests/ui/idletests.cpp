// The idle pump of the front end on the offscreen platform, driving a real
// CVemraApp on the Qt desktop with the gdi blitter and the fixture romset:
// the idle handler is called while it has work and not at all while it has
// none, a stopped program draws nothing once its fade is over yet repaints
// its window when it is exposed, and modal windows pause it.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

#include "host/capture.h"
#include "host/files.h"
#include "host/internal.h"
#include "host/settings.h"
#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "tests/ui/romfixture.h"
#include "ui/idlepump.h"
#include "ui/logic/uilogic.h"
#include "ui/mainframe.h"
#include "ui/qtdesktop.h"
#include "video/qt/gdiblitter.h"
#include "video/qt/videowidget.h"

namespace {

// What the scheduler asked of the blitters of a test, and what was painted.
struct drawcounts {
    int framestarts = 0, blits = 0, paints = 0;
};
drawcounts counts;

int screen32(QWidget *) { return 32; }

class countinggdi : public gdiblitter {
  public:
    countinggdi() : gdiblitter(screen32) {}
    uint8_t *framestart() override {
        counts.framestarts++;
        return gdiblitter::framestart();
    }
    void blit() override {
        counts.blits++;
        gdiblitter::blit();
    }
};

blitter *makecounting(int) { return new countinggdi; }

class countingapp : public CVemraApp {
  public:
    using CVemraApp::CVemraApp;
    bool OnIdle(long count) override {
        idles++;
        return CVemraApp::OnIdle(count);
    }
    int idles = 0;
};

class paintcounter : public QObject {
  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) counts.paints++;
        return QObject::eventFilter(watched, event);
    }
};

class idletest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writebtimefixture(folder.path().toStdString()));
        counts = drawcounts();
    }

    void TearDown() override {
        if (!app) return;
        pump->end();
        desk.closemainframe();
        app->ExitInstance();
        app.reset();
        pump.reset();
    }

    void start(const std::string &cmdline) {
        app = std::make_unique<countingapp>(
            desk, store, uifactory{makecounting, nullptr, nullptr, nullptr, nullptr, nullptr});
        settings::framelimit = 1;
        pump = std::make_unique<idlepump>(*app, desk);
        ASSERT_TRUE(app->InitInstance(cmdline.c_str()));
        desk.frame()->view()->installEventFilter(&painted);
    }
    void startfixture() { start("-roms " + folder.path().toStdString() + " -romset btime"); }

    // The event loop of the program, for ms milliseconds.
    static void loop(int ms) {
        QEventLoop events;
        QTimer::singleShot(ms, &events, &QEventLoop::quit);
        events.exec();
    }
    // Runs it until done() holds, for at most ms; false when it never did.
    template <class F> static bool loopuntil(F done, int ms = 10000) {
        for (int waited = 0; waited < ms; waited += 20) {
            if (done()) return true;
            loop(20);
        }
        return done();
    }

    void trigger(unsigned id) { desk.frame()->command(id)->trigger(); }

    // Every colour lowered to at most levels steps of the fade.
    void dimpalette(uint8_t levels) {
        for (int i = 0; i < 256; i++) {
            uint8_t r = 0, g = 0, b = 0;
            app->m_blitter->getcolor(i, &r, &g, &b);
            app->m_blitter->setcolor(i, std::min(r, levels), std::min(g, levels),
                                     std::min(b, levels));
        }
    }

    QTemporaryDir folder;
    fakeregistry store;
    qtdesktop desk;
    std::unique_ptr<countingapp> app;
    std::unique_ptr<idlepump> pump;
    paintcounter painted;
};

TEST_F(idletest, WithNothingLoadedTheIdleHandlerIsNeverCalled) {
    start("");
    loop(300);
    EXPECT_EQ(app->idles, 0);
    EXPECT_EQ(counts.framestarts, 0);
    EXPECT_EQ(counts.blits, 0);
    EXPECT_FALSE(pump->active());
}

// Stopped, the fade takes its steps (one picture each) until a step would
// lower nothing; then nothing is called or drawn, while exposure and
// resizing still repaint the window from the last picture.
TEST_F(idletest, StoppedAndFadedNothingIsDrawnUntilTheWindowIsExposed) {
    startfixture();
    ASSERT_TRUE(loopuntil([] { return counts.blits >= 3; })) << "no frames while running";
    trigger(id_emu_stop);
    ASSERT_FALSE(app->m_running);
    dimpalette(3);
    int blits = counts.blits;
    ASSERT_TRUE(loopuntil([this] { return !pump->active(); })) << "the fade never ended";
    EXPECT_EQ(counts.blits - blits, 3) << "one picture per step of the fade";
    EXPECT_FALSE(app->m_host->m_fading);

    const drawcounts faded = counts;
    int idles = app->idles;
    loop(300);
    EXPECT_EQ(app->idles, idles);
    EXPECT_EQ(counts.framestarts, faded.framestarts);
    EXPECT_EQ(counts.blits, faded.blits);
    EXPECT_EQ(counts.paints, faded.paints);

    const struct {
        const char *what;
        void (*act)(CMainFrame *);
    } cases[] = {
        {"exposed",
         [](CMainFrame *f) {
             f->hide();
             f->show();
         }},
        {"resized", [](CMainFrame *f) { f->setclientsize(384, 384); }},
    };
    for (const auto &c : cases) {
        int paints = counts.paints;
        c.act(desk.frame());
        EXPECT_TRUE(loopuntil([paints] { return counts.paints > paints; }, 2000)) << c.what;
        loop(100);
        EXPECT_EQ(app->idles, idles) << c.what;
        EXPECT_EQ(counts.blits, faded.blits) << c.what;
    }

    // A start wakes it again.
    trigger(id_emu_start);
    EXPECT_TRUE(loopuntil([&] { return counts.blits > faded.blits + 2; })) << "no frames";
}

// While a modal window is open the idle handler is not called; when the
// last one closes, emulation goes on by itself.
TEST_F(idletest, AModalWindowPausesTheIdleHandlerUntilItCloses) {
    startfixture();
    ASSERT_TRUE(loopuntil([] { return counts.blits >= 2; }));
    const struct {
        const char *what;
        void (*open)(qtdesktop &);
    } cases[] = {
        {"dialog",
         [](qtdesktop &d) {
             QDialog dialog(d.frame());
             QTimer::singleShot(300, &dialog, &QDialog::accept);
             dialog.exec();
         }},
        {"box", [](qtdesktop &d) { d.messagebox("a box", "caption", mb_ok); }},
    };
    for (const auto &c : cases) {
        int during = -1, opened = -1;
        // Closes the box this desktop shows, as a click would.
        QTimer boxwatch;
        QObject::connect(&boxwatch, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) return;
            if (opened < 0) opened = app->idles;
            during = app->idles;
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                if (boxwatch.property("ticks").toInt() >= 10) box->done(0);
            boxwatch.setProperty("ticks", boxwatch.property("ticks").toInt() + 1);
        });
        boxwatch.start(30);
        c.open(desk);
        boxwatch.stop();
        EXPECT_GE(opened, 0) << c.what << ": never saw it open";
        EXPECT_EQ(during, opened) << c.what << ": the idle handler ran while it was open";
        int after = app->idles;
        EXPECT_TRUE(loopuntil([&] { return app->idles > after + 2; }, 2000))
            << c.what << ": emulation did not go on";
        EXPECT_TRUE(app->m_running);
    }
}

} // namespace

// The input display over the picture's top right corner: the inputs held in
// the main frame, then a playback's in place of them, at the font and scale
// of the run; its key and its menu item show and hide it.
TEST_F(idletest, TheInputDisplayShowsTheHeldInputsAndThenAPlaybacks) {
    startfixture();
    CMainFrame *frame = desk.frame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QWindow *window = frame->windowHandle();
    ASSERT_TRUE(loopuntil([] { return counts.blits >= 2; }));
    // The top right quarter of the picture as the window shows it.
    auto corner = [frame] {
        QImage image = frame->view()->grab().toImage();
        return image.copy(image.width() / 2, 0, image.width() / 2, image.height() / 2);
    };
    const QImage plain = corner();
    ASSERT_EQ(settings::inputdisplay, 0);

    QTest::keyClick(window, Qt::Key_F10); // its default key
    EXPECT_EQ(settings::inputdisplay, 1);
    EXPECT_TRUE(frame->command(id_view_inputdisplay)->isChecked());
    QTest::keyPress(window, Qt::Key_Right);
    QTest::keyPress(window, Qt::Key_Space);
    const unsigned rightbutton = 1u << 7 | 1u << 8; // right1 and button1
    ASSERT_TRUE(loopuntil([this, rightbutton] { return app->m_heldinputs == rightbutton; }));
    EXPECT_EQ(inputdisplaytext(app->m_heldinputs), "right button");
    int blits = counts.blits;
    ASSERT_TRUE(loopuntil([blits] { return counts.blits > blits + 1; }));
    const QImage held = corner();
    EXPECT_NE(held, plain) << "the held inputs are shown";
    // Whole, not cut short: the picture has room for the line at every scale.
    const videorect place = {0, 0, 256, 256};
    QPoint at;
    const QImage &line = frame->view()->inputsimage(place, 1, &at);
    ASSERT_FALSE(line.isNull());
    EXPECT_GE(at.x(), 128);
    EXPECT_LE(at.x() + line.width(), 256);
    QTest::keyRelease(window, Qt::Key_Right);
    QTest::keyRelease(window, Qt::Key_Space);

    // A playback's inputs in place of the keys, which no longer count.
    const std::string recording = folder.path().toStdString() + "/left.keys";
    const std::string text = "# vemra recording of btime from a hard reset\n"
                             "# first=0 frames=100000 crc=00000000\n"
                             "# buttons coina=back,coinb=rightshoulder,start1=start,"
                             "start2=leftshoulder,up1=dpup,down1=dpdown,left1=dpleft,"
                             "right1=dpright,button1=a\n"
                             "# pad dpleft@0-99999,back@3-99999\n"
                             "left1@0-99999,coina@3-99999\n";
    std::string error;
    ASSERT_EQ(writewholefile(recording, text.data(), text.size(), &error), 0) << error;
    ASSERT_EQ(playrecording(*app, recording), 0);
    QTest::keyPress(window, Qt::Key_Right);
    const unsigned leftcoin = 1u << 6 | 1u << 0; // left1 and coina
    ASSERT_TRUE(loopuntil([this, leftcoin] { return app->m_heldinputs == leftcoin; }));
    blits = counts.blits;
    ASSERT_TRUE(loopuntil([blits] { return counts.blits > blits + 1; }));
    EXPECT_EQ(app->m_heldinputs, leftcoin);
    const QImage played = corner();
    EXPECT_NE(played, plain);
    EXPECT_NE(played, held) << "the playback's inputs, not the keys";
    QTest::keyRelease(window, Qt::Key_Right);

    // The menu item hides it again.
    trigger(id_view_inputdisplay);
    EXPECT_EQ(settings::inputdisplay, 0);
    blits = counts.blits;
    ASSERT_TRUE(loopuntil([blits] { return counts.blits > blits + 1; }));
    EXPECT_EQ(corner(), plain);
}
