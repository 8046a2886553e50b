// The X server's keyboard state, which the debugger's break loop relies on:
// a key pressed while the event loop does not run is seen at once, through
// the keymap, as long as a window of the program is active.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/qt/keytracker.h"

namespace {

bool xdotool(const QStringList &arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// Until the window is active, running the event loop; false after 10 s.
bool activate(QWidget &window) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (QGuiApplication::applicationState() == Qt::ApplicationActive) return true;
        window.activateWindow();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return false;
}

TEST(keymap, AKeyPressedWhileTheEventLoopWaitsIsSeenAtOnce) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    QWidget window;
    window.setWindowTitle("vemra keymap test");
    window.show();
    ASSERT_TRUE(activate(window));

    keytracker keys;
    const int f9 = 0x78; // none of the program's keys, so no other window reacts to it
    EXPECT_EQ(keys.keystate(f9), 0);
    // XTEST presses the key in the server; the event that follows is not
    // delivered, since nothing here runs the event loop.
    ASSERT_TRUE(xdotool({"keydown", "F9"}));
    QThread::msleep(5);
    int held = keys.keystate(f9);
    ASSERT_TRUE(xdotool({"keyup", "F9"}));
    QThread::msleep(5);
    int after = keys.keystate(f9);
    EXPECT_NE(held & 0x8000, 0);
    EXPECT_EQ(after & 0x8000, 0);

    // The press and release events arrive once the event loop runs again; the
    // press they carry was reported above and must not count a second time
    // (a coin tapped once would otherwise give two credits).
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(keys.keystate(f9), 0);
}

} // namespace
