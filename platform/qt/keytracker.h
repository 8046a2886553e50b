// Key state for the desktop seam: Qt key events mapped to Windows virtual-key
// codes (the codes the settings store holds), each key pressed when it is down
// now or was pressed since the previous query of that key.
//
//     keytracker keys;                    // watches every window of the program
//     if (keys.keystate(vk_f1)) coin();   // between frames, after the event loop ran
//
// Auto-repeat events are not presses, and every key is released when the
// application loses focus, so no key sticks after switching windows. A query
// made while the event loop is not running (the debugger's break loop polls
// F1) also sees the X server's keyboard state, read with xcb_query_keymap on
// Qt's own connection at most about once a millisecond, while a window of the
// program is active. Without an X11 connection only the events count: such
// a run brackets itself with beginpoll and endpoll, and its queries then let
// the window system's events through every few milliseconds, so that key
// events arrive (and windows paint) while it runs. Meanwhile the user's input
// reaches no window and no window closes: only this tracker sees the keys.
//
// A program with a window of its own for the keys gives the tracker a gate:
// outside a polling run a press then counts only while the gate says that
// window has the keyboard and takes that key with those modifiers, a query
// while it has not answers "up" and forgets the presses, and the server's
// state is read only while polling.
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The virtual-key code of a Qt key (Qt::Key), 0 for keys without one.
int virtualkey(int qtkey);
// The virtual-key code of an X keysym, 0 for keysyms without one.
int keysymvirtualkey(uint32_t keysym);

class keytracker : public QObject {
    Q_OBJECT

  public:
    explicit keytracker(QObject *parent = nullptr);
    ~keytracker() override;

    // Non-zero when pressed: bit 15 set while down, bit 0 when it was pressed
    // since the previous query (as GetAsyncKeyState). Clears the latter.
    int keystate(int vkey);
    // Every key up; what was pressed since the last query still counts once.
    void releaseall();
    // A run that polls keys without returning to the event loop begins or
    // ends; runs may nest.
    void beginpoll();
    void endpoll();

    // haskeyboard: the keys' window has the keyboard now (no menu or dialog
    // is taking it); takes: a press of vkey with those modifiers held is one
    // of its keys.
    void setgate(std::function<bool()> haskeyboard,
                 std::function<bool(int vkey, Qt::KeyboardModifiers modifiers)> takes);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct x11keymap;

    void pollevents();
    void press(int vkey, uint32_t scancode);
    void release(int vkey, uint32_t scancode);

    // Held keys: those whose event carried an X keycode are counted per code,
    // so a release is matched to its press even when the modifiers changed the
    // Qt key in between (Shift+1 releases as '!'); events without a code (other
    // platforms, synthesised events) set plain.
    uint8_t m_plain[256] = {};
    uint8_t m_held[256] = {};
    uint8_t m_bycode[256] = {};
    uint8_t m_pressed[256] = {};
    // Down on the server before its event came: that press has been reported
    // already, so the event that follows must not count it a second time.
    uint8_t m_serverseen[256] = {};
    std::unique_ptr<x11keymap> m_x11;
    std::function<bool()> m_haskeyboard;
    std::function<bool(int, Qt::KeyboardModifiers)> m_takes;
    int m_polling = 0;
    bool m_inpoll = false;
    std::chrono::steady_clock::time_point m_polled{};
};
