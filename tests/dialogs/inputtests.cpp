// The input dialog's logic: capturing keys and pad buttons, conflicts,
// defaults, cancelling, and what OK leaves for the settings store.
#include <algorithm>
#include <gtest/gtest.h>

#include "host/settings.h"
#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "ui/logic/uilogic.h"

namespace {

const char settingspath[] = "Software\\Kelpmoor\\vemra\\settings";
const char padspath[] = "Software\\Kelpmoor\\vemra\\pads";
const uifactory noui = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

class inputtest : public ::testing::Test {
  protected:
    fakedesktop desk;
    fakeregistry store;
};

TEST_F(inputtest, CaptureBindsMovesRefusesAndCancels) {
    CVemraApp app(desk, store, noui);
    inputbindings b = readinput(app);
    const uint8_t keys[9] = {0x70, 0x71, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 0x20};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(b.keys[i], keys[i]) << i;

    // Each step: the input captured (-1: none started), the key, its name,
    // and what the nine keys, the capture and the note are after it.
    struct step {
        int input;
        int vkey;
        const char *name;
        bool bound;
        std::vector<uint8_t> keys;
        int capture;
        const char *note;
    };
    const step steps[] = {
        {8,
         'Z',
         "Z",
         true,
         {0x70, 0x71, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 'Z'},
         -1,
         "button is now Z"},
        // A key of another input moves, leaving that one with none.
        {0,
         0x71,
         "F2",
         true,
         {0x71, 0, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 'Z'},
         -1,
         "coin A is now F2, taken from coin B (which now has none)"},
        // A key without a code is refused; the capture goes on.
        {1,
         0,
         "\xc3\xa9",
         false,
         {0x71, 0, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 'Z'},
         1,
         "\xc3\xa9 has no virtual-key code and cannot be bound; press another key"},
        {-1,
         0x70,
         "F1",
         true,
         {0x71, 0x70, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 'Z'},
         -1,
         "coin B is now F1"},
        // Escape cancels the capture.
        {4, 0x1B, "Esc", false, {0x71, 0x70, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 'Z'}, -1, ""},
        // Its own key again changes nothing.
        {5,
         0x28,
         "Down",
         true,
         {0x71, 0x70, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 'Z'},
         -1,
         "down is now Down arrow"},
        // No capture: a key does nothing.
        {-1,
         'Q',
         "Q",
         false,
         {0x71, 0x70, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 'Z'},
         -1,
         "down is now Down arrow"},
    };
    for (const step &s : steps) {
        if (s.input >= 0) {
            startcapture(b, s.input, false);
            EXPECT_EQ(b.note,
                      std::string("press a key for ") + inputtitles[s.input] + " (escape cancels)");
        }
        EXPECT_EQ(capturekey(b, s.vkey, s.name), s.bound) << s.name;
        EXPECT_EQ(std::vector<uint8_t>(b.keys, b.keys + 9), s.keys) << s.name;
        EXPECT_EQ(b.capture, s.capture) << s.name;
        EXPECT_EQ(b.note, s.note) << s.name;
    }

    // Nothing reached the application before OK: Cancel changes nothing.
    EXPECT_EQ(app.coina, 0x70);
    EXPECT_EQ(app.button1, 0x20);
    applyinput(app, b);
    EXPECT_EQ(app.coina, 0x71);
    EXPECT_EQ(app.coinb, 0x70);
    EXPECT_EQ(app.button1, 'Z');
}

TEST_F(inputtest, PadButtonsAreCapturedFreshAndMovedLikeKeys) {
    CVemraApp app(desk, store, noui);
    inputbindings b = readinput(app);
    EXPECT_EQ(b.pads[8], pad_a);

    startcapture(b, 8, true);
    EXPECT_EQ(b.note, "press a pad button for button (escape cancels)");
    // Keys do not bind while a button is awaited; a button held from before
    // the capture began does not count until pressed again.
    EXPECT_FALSE(capturekey(b, 'X', "X"));
    EXPECT_FALSE(capturepadbutton(b, padbit(pad_b)));
    EXPECT_FALSE(capturepadbutton(b, padbit(pad_b)));
    EXPECT_FALSE(capturepadbutton(b, 0));
    EXPECT_EQ(b.capture, 8);
    EXPECT_TRUE(capturepadbutton(b, padbit(pad_b)));
    EXPECT_EQ(b.pads[8], pad_b);
    // B was frame advance's by default.
    EXPECT_EQ(b.note, "button is now B (right), taken from frame advance (which now has none)");

    // Start is start 1's: taken for coin A it leaves start 1 without one.
    startcapture(b, 0, true);
    EXPECT_FALSE(capturepadbutton(b, 0));
    EXPECT_TRUE(capturepadbutton(b, padbit(pad_start)));
    EXPECT_EQ(b.pads[0], pad_start);
    EXPECT_EQ(b.pads[2], pad_none);
    EXPECT_EQ(b.note, "coin A is now Start, taken from start 1 (which now has none)");

    // Escape cancels a pad capture too.
    startcapture(b, 3, true);
    EXPECT_FALSE(capturekey(b, 0x1B, "Esc"));
    EXPECT_FALSE(capturepadbutton(b, padbit(pad_y)));
    EXPECT_EQ(b.pads[3], pad_leftshoulder);
    // So does the last pad unplugged, saying why.
    startcapture(b, 3, true);
    nopadcapture(b);
    EXPECT_EQ(b.capture, -1);
    EXPECT_FALSE(capturepadbutton(b, padbit(pad_y)));
    EXPECT_EQ(b.pads[3], pad_leftshoulder);
    EXPECT_EQ(b.note, "no gamepad connected: connect one, then \"set pad button\"");

    // Defaults bring back the first run's keys and buttons.
    b.keys[4] = 'W';
    defaultinput(b);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(b.keys[i], defaultkeys[i]);
        EXPECT_EQ(b.pads[i], defaultpadbuttons[i]);
    }
}

TEST_F(inputtest, BindingsPersistInTheSame17ValuesAndThePadGroup) {
    {
        CVemraApp app(desk, store, noui);
        inputbindings b = readinput(app);
        startcapture(b, 4, false);
        capturekey(b, 'W', "W");
        startcapture(b, 6, true);
        capturepadbutton(b, 0);
        capturepadbutton(b, padbit(pad_x));
        applyinput(app, b);
        // The end of the program saves them.
    }
    // The 17, the picture shape, the slot, rewind's two, the maximised
    // window and the speeds' seven: bindings add no value of their own.
    EXPECT_EQ(store.keys[settingspath].size(), 29u);
    EXPECT_EQ(store.value(settingspath, "up1"), "87");
    EXPECT_EQ(store.value(settingspath, "coina"), "112");
    EXPECT_EQ(store.value(padspath, "left1"), "x");
    EXPECT_EQ(store.value(padspath, "up1"), "dpup");

    CVemraApp again(desk, store, noui);
    EXPECT_EQ(again.up1, 'W');
    EXPECT_EQ(again.m_padbuttons[6], pad_x);
    inputbindings b = readinput(again);
    EXPECT_EQ(b.keys[4], 'W');
    EXPECT_EQ(b.pads[6], pad_x);
}

TEST(inputnames, KeysAndButtonsAreNamedAsTheDialogShowsThem) {
    const std::pair<int, const char *> keys[] = {
        {0x70, "F1"}, {0x87, "F24"}, {0x26, "Up arrow"}, {0x20, "Space"},    {'A', "A"},
        {'7', "7"},   {0xDE, "'"},   {0, "none"},        {0xFF, "Key 0xFF"}, {0x13, "Pause"}};
    for (const auto &k : keys)
        EXPECT_EQ(keyname(k.first), k.second);
    EXPECT_STREQ(padbuttonname(pad_a), "a");
    EXPECT_STREQ(padbuttonname(pad_dpright), "dpright");
    EXPECT_STREQ(padbuttonname(pad_none), "none");
    // The dialog's names are the players'; the stored ones stay SDL's.
    const std::pair<int, const char *> titles[] = {
        {pad_a, "A (bottom)"},        {pad_y, "Y (top)"},
        {pad_back, "Back"},           {pad_leftshoulder, "Left shoulder"},
        {pad_dpright, "D-pad right"}, {pad_leftstick, "Left stick (press)"},
        {pad_none, "none"},           {padbuttoncount, "none"},
    };
    for (const auto &t : titles)
        EXPECT_STREQ(padbuttontitle(t.first), t.second);
    for (int b = 0; b < padbuttoncount; b++)
        EXPECT_EQ(padbuttonbyname(padbuttonname(b)), b);

    EXPECT_EQ(padlisttext({}), "no gamepad connected");
    EXPECT_EQ(padlisttext({"Pad"}), "gamepad: Pad");
    EXPECT_EQ(padlisttext({"Pad", "Stick"}), "gamepads: Pad, Stick");
}

TEST(shortcuts, NoneIsADefaultGameKeyOrTwoCommandsKeys) {
    ASSERT_GT(shortcutcount, 0);
    for (int i = 0; i < shortcutcount; i++) {
        const shortcut &s = shortcuts[i];
        for (uint8_t key : defaultkeys)
            EXPECT_NE(s.vkey, key) << s.keys;
        // Only start and stop share keys (one of them is enabled at a time).
        for (int j = i + 1; j < shortcutcount; j++) {
            if (std::string(s.keys) != shortcuts[j].keys) continue;
            EXPECT_EQ(s.id, id_emu_start) << s.keys;
            EXPECT_EQ(shortcuts[j].id, id_emu_stop) << s.keys;
        }
    }
    EXPECT_EQ(shortcutofkey('P')->id, id_emu_start);
    EXPECT_EQ(shortcutofkey(0x13)->id, id_emu_start);
    EXPECT_EQ(shortcutofkey('Z'), nullptr);
}

// Only the exact key goes to the game: a modifier held with it keeps the
// shortcut, unless that modifier is a game key itself; Pause never goes.
TEST(shortcuts, AGameKeyIsTheKeyWithNoModifierButItsOwn) {
    const uint8_t bound[9] = {'Q', 0x71, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 0x13};
    uint8_t withctrl[9];
    std::copy(bound, bound + 9, withctrl);
    withctrl[1] = 0x11; // coin B on Ctrl
    const struct {
        const uint8_t *keys;
        int vkey;
        unsigned modifiers;
        bool game;
    } cases[] = {
        {bound, 'Q', 0, true},
        {bound, 'Q', mod_ctrl, false},
        {bound, 'Q', mod_shift, false},
        {bound, 'Q', mod_alt, false},
        {bound, 'Q', mod_meta, false},
        {bound, 0x26, mod_ctrl | mod_shift, false},
        {bound, 'Z', 0, false},
        {bound, 0, 0, false},
        {bound, 0x13, 0, false},
        {withctrl, 'Q', mod_ctrl, true},
        {withctrl, 'Q', mod_ctrl | mod_shift, false},
        {withctrl, 0x11, mod_ctrl, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gamekey(c.keys, c.vkey, c.modifiers), c.game)
            << std::hex << c.vkey << " " << c.modifiers
            << (c.keys == withctrl ? " ctrl bound" : "");
}

// The note of a key bound over a shortcut names every combination with it:
// those the game takes while a set runs, those that stay shortcuts.
TEST_F(inputtest, TheNoteOfAKeyNamesEachShortcutItTakesOrLeaves) {
    const struct {
        int input, vkey;
        const char *name;
        bool bound;
        const char *note;
    } cases[] = {
        {5, 'P', "P", true,
         "down is now P; while a set runs the key is no longer the shortcut P; Ctrl+Shift+P stays "
         "a "
         "shortcut"},
        {0, 'R', "R", true, "coin A is now R; Ctrl+R, Ctrl+Shift+R stay shortcuts"},
        {0, 'Q', "Q", true, "coin A is now Q; Ctrl+Q stays a shortcut"},
        {7, 0x78, "F9", true,
         "right is now F9; while a set runs the key is no longer the shortcut F9; Shift+F9 stays a "
         "shortcut"},
        // With F9 bound, a bound Shift makes Shift+F9 the game's too.
        {8, 0x10, "Shift", true,
         "button is now Shift; while a set runs the key is no longer the shortcut Shift+F9"},
        {6, 0x7A, "F11", true,
         "left is now F11; while a set runs the key is no longer the shortcut F11"},
        {4, 0x0D, "Return", true, "up is now Enter; Alt+Enter, Alt+Return stay shortcuts"},
        {3, '5', "5", true, "start 2 is now 5; Ctrl+5 stays a shortcut"},
        {2, 'Z', "Z", true, "start 1 is now Z"},
        // Pause stays the pause key: with P bound too nothing would pause.
        {1, 0x13, "Pause", false,
         "Pause stays the key that starts and stops emulation; press another key"},
    };
    CVemraApp app(desk, store, noui);
    inputbindings b = readinput(app);
    for (const auto &c : cases) {
        startcapture(b, c.input, false);
        EXPECT_EQ(capturekey(b, c.vkey, c.name), c.bound) << c.name;
        EXPECT_EQ(b.note, c.note) << c.name;
        EXPECT_EQ(b.keys[c.input] == c.vkey, c.bound) << c.name;
        cancelcapture(b);
    }
}

} // namespace

namespace {

TEST(inputlogic, RewindIsARowOfItsOwnWhoseKeyMovesLikeAnInputs) {
    inputbindings b;
    defaultinput(b);
    EXPECT_EQ(std::string(inputtitles[rewindrow]), "rewind");
    EXPECT_EQ(b.keys[rewindrow], 0x08);
    EXPECT_EQ(b.pads[rewindrow], pad_leftstick);
    // Backspace for button 1: rewind has no key then.
    startcapture(b, 8, false);
    EXPECT_TRUE(capturekey(b, 0x08, "Backspace"));
    EXPECT_EQ(b.keys[8], 0x08);
    EXPECT_EQ(b.keys[rewindrow], 0);
    EXPECT_EQ(b.note, "button is now Backspace, taken from rewind (which now has none)");
    startcapture(b, rewindrow, false);
    EXPECT_TRUE(capturekey(b, 0x2E, "delete"));
    EXPECT_EQ(b.keys[rewindrow], 0x2E);
}

// The speeds' and the input display's keys and buttons: no default game
// key, pad button or shortcut has them, and they move as the others do.
TEST(inputlogic, TheSpeedsHaveRowsWhoseDefaultsNoOtherInputOrShortcutHas) {
    inputbindings b;
    defaultinput(b);
    const char *const titles[speedinputs] = {"fast forward", "slow motion", "frame advance",
                                             "input display"};
    for (int i = 0; i < speedinputs; i++) {
        SCOPED_TRACE(titles[i]);
        const int row = speedrow + i;
        EXPECT_EQ(std::string(inputtitles[row]), titles[i]);
        for (int j = 0; j < inputrows; j++) {
            if (j == row) continue;
            EXPECT_NE(b.keys[j], b.keys[row]) << inputtitles[j];
            EXPECT_NE(b.pads[j], b.pads[row]) << inputtitles[j];
        }
        for (int s = 0; s < shortcutcount; s++)
            EXPECT_NE(shortcuts[s].vkey, b.keys[row]) << shortcuts[s].keys;
        EXPECT_NE(b.keys[row], 0x1B) << "escape leaves fullscreen";
    }
    EXPECT_EQ(keyname(b.keys[speedrow]), "Tab");
    // Tab for the button: fast forward has no key then.
    startcapture(b, 8, false);
    EXPECT_TRUE(capturekey(b, 0x09, "Tab"));
    EXPECT_EQ(b.keys[speedrow], 0);
    EXPECT_EQ(b.note, "button is now Tab, taken from fast forward (which now has none)");
    // A shortcut's key, bound plain, takes only the plain shortcut.
    startcapture(b, speedrow, false);
    EXPECT_TRUE(capturekey(b, 0x78, "F9"));
    EXPECT_EQ(b.note, "fast forward is now F9; while a set runs the key is no longer the shortcut "
                      "F9; Shift+F9 stays a shortcut");
}

TEST(inputlogic, TheInputDisplayNamesTheDirectionsThenTheButtonsHeld) {
    const struct {
        unsigned held; // a key script's mask
        const char *text;
    } cases[] = {
        {0, "-"},
        {1u << 7, "right"},
        {1u << 4 | 1u << 6, "up left"},
        {1u << 5 | 1u << 7 | 1u << 8, "down right button"},
        {1u << 0 | 1u << 1 | 1u << 2 | 1u << 3, "coin A coin B start 1 start 2"},
        {0x1FF, "up down left right button coin A coin B start 1 start 2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inputdisplaytext(c.held), c.text) << c.held;
}

} // namespace
