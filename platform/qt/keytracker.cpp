#include "platform/qt/keytracker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

struct keypair {
    int from, vkey;
};

// Keys outside the letter, digit and function-key ranges. Qt gives
// punctuation its ASCII code, which as a virtual key would mean something else
// (Qt::Key_Apostrophe is 0x27, VK_RIGHT), so only what is listed maps.
const keypair qtkeys[] = {
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},         {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},       {Qt::Key_Enter, 0x0D},       {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},      {Qt::Key_Alt, 0x12},         {Qt::Key_AltGr, 0x12},
    {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},        {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},
    {Qt::Key_Meta, 0x5B},         {Qt::Key_NumLock, 0x90},     {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Equal, 0xBB},       {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
};

// The same keys as X keysyms (X11/keysymdef.h).
const keypair keysyms[] = {
    {0xff08, 0x08}, {0xff09, 0x09}, {0xfe20, 0x09}, {0xff0d, 0x0D}, {0xff8d, 0x0D}, {0xffe1, 0x10},
    {0xffe2, 0x10}, {0xffe3, 0x11}, {0xffe4, 0x11}, {0xffe9, 0x12}, {0xffea, 0x12}, {0xfe03, 0x12},
    {0xff13, 0x13}, {0xffe5, 0x14}, {0xff1b, 0x1B}, {0x0020, 0x20}, {0xff55, 0x21}, {0xff56, 0x22},
    {0xff57, 0x23}, {0xff50, 0x24}, {0xff51, 0x25}, {0xff52, 0x26}, {0xff53, 0x27}, {0xff54, 0x28},
    {0xff61, 0x2C}, {0xff63, 0x2D}, {0xffff, 0x2E}, {0xffeb, 0x5B}, {0xffec, 0x5B}, {0xff7f, 0x90},
    {0xff14, 0x91}, {0x003b, 0xBA}, {0x003d, 0xBB}, {0x002c, 0xBC}, {0x002d, 0xBD}, {0x002e, 0xBE},
    {0x002f, 0xBF}, {0x0060, 0xC0}, {0x005b, 0xDB}, {0x005c, 0xDC}, {0x005d, 0xDD}, {0x0027, 0xDE},
};

int lookup(const keypair *table, size_t count, int from) {
    for (size_t i = 0; i < count; i++)
        if (table[i].from == from) return table[i].vkey;
    return 0;
}

// What the user does that must not reach a window while a run polls keys.
bool userinput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

xcb_connection_t *x11connection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

int virtualkey(int qtkey) {
    if ((qtkey >= Qt::Key_A && qtkey <= Qt::Key_Z) || (qtkey >= Qt::Key_0 && qtkey <= Qt::Key_9))
        return qtkey;
    if (qtkey >= Qt::Key_F1 && qtkey <= Qt::Key_F24) return 0x70 + (qtkey - Qt::Key_F1);
    return lookup(qtkeys, sizeof qtkeys / sizeof *qtkeys, qtkey);
}

int keysymvirtualkey(uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return (int)keysym - 'a' + 'A';
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9')) return (int)keysym;
    if (keysym >= 0xffbe && keysym <= 0xffd5) return 0x70 + (int)(keysym - 0xffbe); // F1..F24
    return lookup(keysyms, sizeof keysyms / sizeof *keysyms, (int)keysym);
}

// The X server's keyboard: which keycodes carry each virtual key (from the
// keyboard mapping, read once) and the last keymap read.
struct keytracker::x11keymap {
    xcb_connection_t *connection;
    uint8_t codes[256][4] = {}; // keycodes per virtual key, 0 ends the list
    uint8_t vkey[256] = {};     // virtual key per keycode
    uint8_t keys[32] = {};      // keymap bits by keycode
    std::chrono::steady_clock::time_point refreshed{};

    explicit x11keymap(xcb_connection_t *connection) : connection(connection) { readmapping(); }

    void readmapping() {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        if (!setup || setup->max_keycode < setup->min_keycode) return;
        int first = setup->min_keycode, count = setup->max_keycode - first + 1;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, (xcb_keycode_t)first, (uint8_t)count),
            nullptr);
        if (!reply) return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        int persym = reply->keysyms_per_keycode;
        int total = xcb_get_keyboard_mapping_keysyms_length(reply);
        for (int i = 0; i < count && (i + 1) * persym <= total; i++) {
            int code = first + i;
            // The first column with a virtual key is the key's own; the
            // others (shifted, other groups) still mark it as carrying theirs.
            for (int column = 0; column < persym; column++) {
                int vk = keysymvirtualkey(syms[i * persym + column]);
                if (!vk) continue;
                if (!vkey[code]) vkey[code] = (uint8_t)vk;
                addcode(vk, code);
            }
        }
        free(reply);
    }

    void addcode(int vk, int code) {
        for (uint8_t &slot : codes[vk]) {
            if (slot == code) return;
            if (!slot) {
                slot = (uint8_t)code;
                return;
            }
        }
    }

    bool down(int vk) {
        if (!codes[vk][0]) return false;
        auto now = std::chrono::steady_clock::now();
        if (now - refreshed >= std::chrono::milliseconds(1)) {
            refreshed = now;
            xcb_query_keymap_reply_t *reply =
                xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
            if (reply) {
                memcpy(keys, reply->keys, sizeof keys);
                free(reply);
            } else {
                memset(keys, 0, sizeof keys);
            }
        }
        for (uint8_t code : codes[vk]) {
            if (!code) break;
            if (keys[code >> 3] & (1 << (code & 7))) return true;
        }
        return false;
    }
};

keytracker::keytracker(QObject *parent) : QObject(parent) {
    if (xcb_connection_t *connection = x11connection())
        m_x11 = std::make_unique<x11keymap>(connection);
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive) releaseall();
                });
}

keytracker::~keytracker() = default;

int keytracker::keystate(int vkey) {
    if (m_polling) pollevents();
    if (vkey <= 0 || vkey > 255) return 0;
    bool was = m_pressed[vkey];
    m_pressed[vkey] = 0;
    const bool gated = m_haskeyboard && !m_polling;
    // A menu or another window has the keyboard: what was pressed before it
    // took it is forgotten, and nothing is down for the gate's window.
    if (gated && !m_haskeyboard()) return 0;
    bool down = m_plain[vkey] || m_held[vkey];
    // The server's state is global: only the program's own active window may
    // see it, and behind a gate only a polling run, which takes every window's
    // keys (outside it the events are up to date, and say which window).
    if (!down && !gated && m_x11 && qGuiApp &&
        qGuiApp->applicationState() == Qt::ApplicationActive && m_x11->down(vkey)) {
        down = true;
        m_serverseen[vkey] = 1;
    }
    return (down ? 0x8000 : 0) | (was ? 1 : 0);
}

void keytracker::beginpoll() {
    // The first events pass after a while: a short run never meets them.
    if (!m_polling++) m_polled = std::chrono::steady_clock::now();
}

void keytracker::endpoll() {
    if (m_polling) m_polling--;
}

void keytracker::pollevents() {
    auto now = std::chrono::steady_clock::now();
    if (m_inpoll || now - m_polled < std::chrono::milliseconds(5)) return;
    m_inpoll = true;
    QCoreApplication::processEvents();
    m_inpoll = false;
    m_polled = std::chrono::steady_clock::now();
}

void keytracker::setgate(std::function<bool()> haskeyboard,
                         std::function<bool(int, Qt::KeyboardModifiers)> takes) {
    m_haskeyboard = std::move(haskeyboard);
    m_takes = std::move(takes);
}

void keytracker::releaseall() {
    memset(m_serverseen, 0, sizeof m_serverseen);
    memset(m_plain, 0, sizeof m_plain);
    memset(m_held, 0, sizeof m_held);
    memset(m_bycode, 0, sizeof m_bycode);
}

void keytracker::press(int vkey, uint32_t scancode) {
    if (m_serverseen[vkey])
        m_serverseen[vkey] = 0;
    else
        m_pressed[vkey] = 1;
    if (scancode == 0 || scancode > 255) {
        m_plain[vkey] = 1;
    } else if (!m_bycode[scancode]) {
        m_bycode[scancode] = (uint8_t)vkey;
        m_held[vkey]++;
    }
}

void keytracker::release(int vkey, uint32_t scancode) {
    if (scancode > 0 && scancode <= 255 && m_bycode[scancode]) {
        int held = m_bycode[scancode];
        m_bycode[scancode] = 0;
        if (m_held[held]) m_held[held]--;
    }
    if (vkey) {
        m_plain[vkey] = 0;
        m_serverseen[vkey] = 0;
    }
}

bool keytracker::eventFilter(QObject *watched, QEvent *event) {
    if (m_polling) {
        // A key that is some window's shortcut is still delivered as a key.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
    }
    // A key event reaches its window first and then the widgets inside it:
    // counting it at the window sees each one once.
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !watched->isWindowType())
        return m_polling && userinput(event->type());
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat()) return m_polling > 0;
    uint32_t scancode = key->nativeScanCode();
    int vkey = virtualkey(key->key());
    // Keys Qt names by their shifted symbol ('!' for Shift+1) still carry
    // their keycode, whose own symbol gives the virtual key.
    if (!vkey && m_x11 && scancode > 0 && scancode <= 255) vkey = m_x11->vkey[scancode];
    if (event->type() == QEvent::KeyPress) {
        // Behind a gate a press that went elsewhere, or was no key of the
        // gate's window, is no press at all; a release always counts, so
        // that nothing sticks.
        const bool refused = m_haskeyboard && !m_polling &&
                             (!m_haskeyboard() || !m_takes || !m_takes(vkey, key->modifiers()));
        if (vkey && !refused) press(vkey, scancode);
    } else {
        release(vkey, scancode);
    }
    return m_polling > 0;
}
