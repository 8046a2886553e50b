// Key tracking from Qt key events, on the offscreen platform (no X server:
// only the events count).
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/qt/keytracker.h"

namespace {

TEST(virtualkey, MapsTheDefaultKeysAndTheCommonOnes) {
    const struct {
        int qtkey, vkey;
    } cases[] = {
        // The nine default keys: coins, starts, joystick, button.
        {Qt::Key_F1, 0x70},
        {Qt::Key_F2, 0x71},
        {Qt::Key_F3, 0x72},
        {Qt::Key_F4, 0x73},
        {Qt::Key_Up, 0x26},
        {Qt::Key_Down, 0x28},
        {Qt::Key_Left, 0x25},
        {Qt::Key_Right, 0x27},
        {Qt::Key_Space, 0x20},
        {Qt::Key_F12, 0x7B},
        {Qt::Key_A, 0x41},
        {Qt::Key_Z, 0x5A},
        {Qt::Key_0, 0x30},
        {Qt::Key_9, 0x39},
        {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},
        {Qt::Key_Escape, 0x1B},
        {Qt::Key_Shift, 0x10},
        {Qt::Key_Control, 0x11},
        {Qt::Key_Alt, 0x12},
        {Qt::Key_Tab, 0x09},
        // Punctuation has its ASCII code in Qt, which is another key as a
        // virtual key: the apostrophe is not VK_RIGHT.
        {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_Comma, 0xBC},
        {Qt::Key_Exclam, 0},
        {Qt::Key_unknown, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(virtualkey(c.qtkey), c.vkey) << std::hex << c.qtkey;
}

TEST(keysymvirtualkey, MapsXKeysyms) {
    const struct {
        uint32_t keysym;
        int vkey;
    } cases[] = {
        {0xffbe, 0x70}, {0xffc9, 0x7B}, {0xff51, 0x25}, {0xff52, 0x26}, {0xff53, 0x27},
        {0xff54, 0x28}, {0x0020, 0x20}, {'a', 0x41},    {'Q', 0x51},    {'7', 0x37},
        {0xffe2, 0x10}, {0xff0d, 0x0D}, {0x0021, 0},    {0x1234, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keysymvirtualkey(c.keysym), c.vkey) << std::hex << c.keysym;
}

class keytrackertest : public ::testing::Test {
  protected:
    // Events reach a window as the platform delivers them.
    void key(QEvent::Type type, int qtkey, bool autorepeat = false, quint32 scancode = 0) {
        QKeyEvent event(type, qtkey, Qt::NoModifier, scancode, 0, 0, QString(), autorepeat);
        QCoreApplication::sendEvent(&window, &event);
    }
    void press(int qtkey, quint32 scancode = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, qtkey, modifiers, scancode, 0, 0, QString());
        QCoreApplication::sendEvent(&window, &event);
    }
    void release(int qtkey, quint32 scancode = 0) {
        key(QEvent::KeyRelease, qtkey, false, scancode);
    }

    QWindow window;
    keytracker keys;
};

const int down = 0x8000, pressed = 1;

TEST_F(keytrackertest, AHeldKeyIsDownAndCountsAsPressedOnce) {
    press(Qt::Key_Space);
    EXPECT_EQ(keys.keystate(0x20), down | pressed);
    EXPECT_EQ(keys.keystate(0x20), down);
    release(Qt::Key_Space);
    EXPECT_EQ(keys.keystate(0x20), 0);
    EXPECT_EQ(keys.keystate(0x25), 0) << "another key";
}

TEST_F(keytrackertest, ATapBetweenTwoQueriesIsSeenByTheNextOne) {
    press(Qt::Key_F1);
    release(Qt::Key_F1);
    EXPECT_EQ(keys.keystate(0x70), pressed);
    EXPECT_EQ(keys.keystate(0x70), 0);
}

TEST_F(keytrackertest, AutoRepeatIsNoPress) {
    key(QEvent::KeyPress, Qt::Key_Up, true);
    EXPECT_EQ(keys.keystate(0x26), 0);

    press(Qt::Key_Up);
    EXPECT_EQ(keys.keystate(0x26), down | pressed);
    // The repeat's release and press pair neither releases nor presses it.
    key(QEvent::KeyRelease, Qt::Key_Up, true);
    key(QEvent::KeyPress, Qt::Key_Up, true);
    EXPECT_EQ(keys.keystate(0x26), down);
    release(Qt::Key_Up);
    EXPECT_EQ(keys.keystate(0x26), 0);
}

TEST_F(keytrackertest, LosingFocusReleasesEveryKey) {
    press(Qt::Key_Left);
    press(Qt::Key_F2, 68);
    EXPECT_EQ(keys.keystate(0x25), down | pressed);
    // The releases go to whatever window has the focus now.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(keys.keystate(0x25), 0);
    EXPECT_EQ(keys.keystate(0x71), pressed) << "pressed before the focus went";
    EXPECT_EQ(keys.keystate(0x71), 0);
}

TEST_F(keytrackertest, AReleaseMatchesItsPressByKeycode) {
    // Shift pressed in between: the release names the shifted symbol.
    press(Qt::Key_1, 10);
    release(Qt::Key_Exclam, 10);
    EXPECT_EQ(keys.keystate(0x31), pressed);
    EXPECT_EQ(keys.keystate(0x31), 0);
}

TEST_F(keytrackertest, AKeyOnTwoKeycodesStaysDownUntilBothAreUp) {
    press(Qt::Key_Shift, 50);
    press(Qt::Key_Shift, 62);
    release(Qt::Key_Shift, 50);
    EXPECT_EQ(keys.keystate(0x10), down | pressed);
    release(Qt::Key_Shift, 62);
    EXPECT_EQ(keys.keystate(0x10), 0);
}

TEST_F(keytrackertest, CodesOutsideTheTableAreNeverPressed) {
    press(Qt::Key_Space);
    EXPECT_EQ(keys.keystate(0), 0);
    EXPECT_EQ(keys.keystate(-1), 0);
    EXPECT_EQ(keys.keystate(256), 0);
    EXPECT_EQ(keys.keystate(0x20), down | pressed);
}

// Behind a gate, a press counts only while the gate's window has the
// keyboard and takes that key with its modifiers; a query while it has not
// answers up and forgets what was pressed; a polling run takes every key.
TEST_F(keytrackertest, BehindAGateOnlyTheKeysItTakesCount) {
    bool haskeyboard = true;
    keys.setgate([&] { return haskeyboard; },
                 [](int vkey, Qt::KeyboardModifiers modifiers) {
                     return vkey == 0x51 && modifiers == Qt::NoModifier; // Q alone
                 });
    press(Qt::Key_Q);
    release(Qt::Key_Q);
    EXPECT_EQ(keys.keystate(0x51), pressed);
    press(Qt::Key_Q, 0, Qt::ControlModifier);
    release(Qt::Key_Q);
    EXPECT_EQ(keys.keystate(0x51), 0) << "Ctrl+Q is no game key";
    press(Qt::Key_Space);
    release(Qt::Key_Space);
    EXPECT_EQ(keys.keystate(0x20), 0) << "a key it does not take is no press, later either";

    // Pressed, then a menu takes the keyboard: up, and the press forgotten.
    press(Qt::Key_Q);
    haskeyboard = false;
    EXPECT_EQ(keys.keystate(0x51), 0);
    release(Qt::Key_Q);
    haskeyboard = true;
    EXPECT_EQ(keys.keystate(0x51), 0);
    // Pressed elsewhere: nothing when the window has the keyboard again.
    haskeyboard = false;
    press(Qt::Key_Q);
    release(Qt::Key_Q);
    haskeyboard = true;
    EXPECT_EQ(keys.keystate(0x51), 0);

    // A run that polls keys (the debugger's break) takes them all.
    haskeyboard = false;
    keys.beginpoll();
    press(Qt::Key_F1);
    EXPECT_EQ(keys.keystate(0x70), down | pressed);
    release(Qt::Key_F1);
    keys.endpoll();
}

} // namespace
