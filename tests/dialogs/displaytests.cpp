// F1 pressed on the X server stops a break whose target is never reached:
// the break runs inside the button's click, without the event loop, and sees
// the key through the Qt key tracker's view of the server's keymap.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

#include "host/log.h"
#include "machine.h"
#include "trackedkeys.h"
#include "ui/dialogs/debugwindows.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

bool activate(QWidget &window) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (QGuiApplication::applicationState() == Qt::ApplicationActive && window.isActiveWindow())
            return true;
        window.activateWindow();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return false;
}

TEST(debuggerdisplay, F1StopsABreakThatNeverReachesItsTarget) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    trackedkeys desk;
    fakeregistry store;
    uifactory ui{};
    ui.makedebugger = makedebuggerwindow;
    CVemraApp app(desk, store, ui);
    fakemachine machine;

    fakemachine::longloop();

    app.toggledebugger();
    auto *window = dynamic_cast<CDebuggerDlg *>(app.m_debugger);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(activate(*window));
    window->findChild<QLineEdit *>("1012")->setText("$c100");

    // Held for a while, so that the keymap is read while the key is down.
    QProcess f1;
    f1.start("sh", {"-c", "sleep 0.3; xdotool keydown F1; sleep 0.3; xdotool keyup F1"});
    ASSERT_TRUE(f1.waitForStarted(5000));
    window->findChild<QPushButton *>("1016")->click();
    f1.waitForFinished(10000);

    EXPECT_NE(maincpu.pc, 0xC100);
    EXPECT_GE(desk.keyqueries.size(), 1000u);
    char expected[64];
    snprintf(expected, sizeof expected, "break at %04X (wanted C100) ", maincpu.pc);
    EXPECT_EQ(messagelog.back(), expected);
    EXPECT_EQ(app.m_debugger, window);
}

// The input and DIP switch dialogs as the X server shows them: what is on
// the screen where each window is, is the window's own picture. With
// VEMRA_SCREENSHOTS set to a folder, the pictures are also written there
// (the README's docs/inputdialog.png and docs/dipdialog.png).
void expectonscreen(QWidget &window, const char *file) {
    window.show();
    ASSERT_TRUE(activate(window));
    QImage drawn;
    QImage shown;
    QElapsedTimer clock;
    clock.start();
    int differing = -1;
    // The server shows the window once it has drawn it; give it a moment.
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
        shown = window.screen()
                    ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
        if (shown.size() == drawn.size()) {
            differing = 0;
            for (int y = 0; y < drawn.height(); y++)
                for (int x = 0; x < drawn.width(); x++)
                    differing += drawn.pixel(x, y) != shown.pixel(x, y);
            if (differing == 0) break;
        }
        QThread::msleep(50);
    }
    EXPECT_EQ(differing, 0) << file;
    // Not a blank window: text and controls in more than two colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            colours.insert(shown.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << file;
    QByteArray folder = qgetenv("VEMRA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(shown.save(QString(folder) + "/" + file)) << file;
    }
}

TEST(controlsdisplay, InputAndDipDialogsInARealWindow) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    fakedesktop desk;
    fakeregistry store;
    CVemraApp app(desk, store, uifactory{});
    fakepads pads;
    app.m_pads = &pads;
    {
        CInputDlg input(app);
        expectonscreen(input, "inputdialog.png");
    }
    // btime as the games library has it after a load with no stored switches.
    struct gameinfo info = {};
    info.romset = getromsets()[0];
    setgameinfo(&info);
    loaddips(nullptr);
    {
        CDipDlg dips(app, *getdipbanks());
        expectonscreen(dips, "dipdialog.png");
    }
    app.m_pads = nullptr;
}

// The debugger's memory window and breakpoint list as the X server shows
// them (the README's docs/memorywindow.png and docs/breakpointlist.png come
// from a run with the test romset), and F1 ending a step out of a routine
// that never returns, pressed on the server while the strip's run goes on.
// A picture to draw into and nothing shown.
class bufferblitter : public blitter {
  public:
    int init(int, int, int, windowhandle) override { return 32; }
    void shutdown() override {}
    void setcolor(int, uint8_t, uint8_t, uint8_t) override {}
    void getcolor(int, uint8_t *r, uint8_t *g, uint8_t *b) override { *r = *g = *b = 0; }
    void updaterect() override {}
    uint8_t *framestart() override { return frame.data(); }
    void blit() override {}
    void savepalette(palettecopy **out) override { *out = nullptr; }
    void restorepalette(const palettecopy *) override {}
    std::vector<uint8_t> frame = std::vector<uint8_t>(256 * 256);
};

TEST(debuggerdisplay, ToolWindowsAndF1EndingAStepOut) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    trackedkeys desk;
    fakeregistry store;
    uifactory ui{};
    ui.makedebugger = makedebuggerwindow;
    ui.makeblitter = [](int) -> blitter * { return new bufferblitter; };
    CVemraApp app(desk, store, ui);
    fakemachine machine;
    // Step out runs the whole machine, scanline by scanline, and draws its
    // picture: nothing here, as the stand-in set has no graphics of its own.
    app.m_maincycles = 96;
    app.m_soundcycles = 32;
    const romset *const loaded = currentromset;
    static romset drawless = *currentromset;
    drawless.render = [](uint8_t *) {};
    currentromset = &drawless;
    debugtools = debugsession();
    fakemachine::longloop();
    {
        CMemoryDlg memory(app);
        expectonscreen(memory, "memorywindow.png");
    }
    {
        CBreakpointsDlg list(app);
        ASSERT_TRUE(list.addentry("main exec $C100"));
        ASSERT_TRUE(list.addentry("main write $0200-$02FF if a == $20 count 3 off"));
        expectonscreen(list, "breakpointlist.png");
        debugtools.list.clear();
        applybreakpoints(debugtools, &maincpu, &soundcpu);
    }

    app.toggledebugger();
    auto *window = dynamic_cast<CDebuggerDlg *>(app.m_debugger);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(activate(*window));
    QProcess f1;
    f1.start("sh", {"-c", "sleep 0.3; xdotool keydown F1; sleep 0.3; xdotool keyup F1"});
    ASSERT_TRUE(f1.waitForStarted(5000));
    const size_t queries = desk.keyqueries.size();
    window->findChild<QPushButton *>("stepout")->click();
    f1.waitForFinished(10000);
    EXPECT_GE(desk.keyqueries.size() - queries, 100u) << "it ran until F1, asked once a frame";
    EXPECT_NE(maincpu.pc, 0xC100);
    EXPECT_EQ(app.m_debugger, window);
    debugtools = debugsession();
    currentromset = loaded;
}

} // namespace
