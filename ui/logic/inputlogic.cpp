/*
 * Edits key and pad bindings on a copy and writes them back only on request. readinput fills the
 * copy, startcapture marks the row that waits, capturekey or capturepadbutton binds what arrives,
 * and applyinput stores the result. A row index means the same input everywhere: 0 to 8 are the
 * game's, 9 is rewind, and the speed inputs start at 10. capture holds the waiting row, or -1 when
 * nothing waits, and the two capture functions ignore input in that state.
 */
#include <cstdio>

#include "host/settings.h"
#include "host/vemra.h"
#include "platform/gamepad.h"
#include "ui/logic/uilogic.h"

// Indexed by row, so the order has to match the one in which readinput and applyinput walk the
// bindings.
const char *const inputtitles[inputrows] = {
    "coin A", "coin B", "start 1", "start 2",      "up",          "down",          "left",
    "right",  "button", "rewind",  "fast forward", "slow motion", "frame advance", "input display"};

namespace {

const int vk_escape = 0x1B, vk_pause = 0x13;

struct keytitle {
    int vkey;
    const char *name;
};

// Keys outside the letters, digits and function keys, by their codes.
const keytitle keytitles[] = {
    {0x08, "Backspace"},   {0x09, "Tab"},        {0x0D, "Enter"},      {0x10, "Shift"},
    {0x11, "Ctrl"},        {0x12, "Alt"},        {0x13, "Pause"},      {0x14, "Caps Lock"},
    {0x1B, "Escape"},      {0x20, "Space"},      {0x21, "Page Up"},    {0x22, "Page Down"},
    {0x23, "End"},         {0x24, "Home"},       {0x25, "Left arrow"}, {0x26, "Up arrow"},
    {0x27, "Right arrow"}, {0x28, "Down arrow"}, {0x2C, "Print"},      {0x2D, "Insert"},
    {0x2E, "Delete"},      {0x5B, "Meta"},       {0x90, "Num Lock"},   {0x91, "Scroll Lock"},
    {0xBA, ";"},           {0xBB, "="},          {0xBC, ","},          {0xBD, "-"},
    {0xBE, "."},           {0xBF, "/"},          {0xC0, "`"},          {0xDB, "["},
    {0xDC, "\\"},          {0xDD, "]"},          {0xDE, "'"},
};

// Binds value to input in one of the two tables, taking it from any other
// input that had it; returns that input, or -1.
int bind(uint8_t *table, int input, uint8_t value, uint8_t none) {
    // The row itself is skipped, so binding a key again to the input that has it reports -1, not a
    // move. If several other rows held the value, all are emptied and the last one is returned.
    int from = -1;
    for (int i = 0; i < inputrows; i++) {
        if (i != input && table[i] == value) {
            table[i] = none;
            from = i;
        }
    }
    table[input] = value;
    return from;
}

void boundnote(inputbindings &b, int input, const std::string &name, int from) {
    b.note = std::string(inputtitles[input]) + " is now " + name;
    if (from >= 0)
        b.note += std::string(", taken from ") + inputtitles[from] + " (which now has none)";
}

} // namespace

inputbindings readinput(const CVemraApp &app) {
    inputbindings b;
    // The order ties each field to its title in inputtitles; a swap here would show one input's
    // key beside another's name.
    const uint8_t *keys[9] = {&app.coina, &app.coinb, &app.start1, &app.start2, &app.up1,
                              &app.down1, &app.left1, &app.right1, &app.button1};
    for (int i = 0; i < 9; i++) {
        b.keys[i] = *keys[i];
        b.pads[i] = app.m_padbuttons[i];
    }
    b.keys[rewindrow] = settings::rewindkey;
    b.pads[rewindrow] = settings::rewindpad;
    for (int i = 0; i < speedinputs; i++) {
        b.keys[speedrow + i] = *speedkeys[i];
        b.pads[speedrow + i] = *speedpads[i];
    }
    return b;
}

void startcapture(inputbindings &b, int input, bool pad) {
    // A row outside the table is ignored and leaves a capture already in progress as it is.
    if (input < 0 || input >= inputrows) return;
    b.capture = input;
    b.capturepad = pad;
    b.padbaseline = ~0u; // taken from the first poll of the capture
    b.note = pad ? std::string("press a pad button for ") + inputtitles[input] + " (escape cancels)"
                 : std::string("press a key for ") + inputtitles[input] + " (escape cancels)";
}

void cancelcapture(inputbindings &b) {
    // With nothing waiting the note is kept, so a late cancel does not wipe the message about a
    // finished binding.
    if (b.capture < 0) return;
    b.capture = -1;
    b.note.clear();
}

bool capturekey(inputbindings &b, int vkey, const std::string &name) {
    if (b.capture < 0) return false;
    // Tested before the pad check below, so that escape ends a wait for a pad button too.
    if (vkey == vk_escape) {
        cancelcapture(b);
        return false;
    }
    // A pad button is waited for; the keyboard only cancels it.
    if (b.capturepad) return false;
    if (vkey <= 0 || vkey > 255) {
        b.note = name + " has no virtual-key code and cannot be bound; press another key";
        return false;
    }
    // With P bound too, nothing would pause while a set runs.
    if (vkey == vk_pause) {
        b.note = "Pause stays the key that starts and stops emulation; press another key";
        return false;
    }
    int input = b.capture;
    b.capture = -1;
    boundnote(b, input, keyname(vkey), bind(b.keys, input, (uint8_t)vkey, 0));
    // Rewind's and the speeds' keys are the game's alone, never with a
    // modifier, whatever the game's keys are.
    const uint8_t alone[9] = {(uint8_t)vkey};
    // gamekey sees either the nine game keys or only this one. With D bound to rewind, Ctrl+D is
    // reported as staying a shortcut even if Ctrl is a game key, because the one-key table has no
    // Ctrl.
    const std::string shortcuts = shortcutnote(input >= rewindrow ? alone : b.keys, vkey);
    if (!shortcuts.empty()) b.note += "; " + shortcuts;
    return true;
}

bool capturepadbutton(inputbindings &b, uint32_t held) {
    if (b.capture < 0 || !b.capturepad) return false;
    // All ones marks a capture not polled yet. If the first poll has buttons 0 and 1 down, the
    // baseline is 3 and nothing is fresh; letting go of button 1 makes it 1, and pressing that
    // button again leaves 3 & ~1 = 2, which binds button 1.
    if (b.padbaseline == ~0u) b.padbaseline = held;
    // A button held when the capture began counts once it is let go and pressed.
    b.padbaseline &= held;
    uint32_t fresh = held & ~b.padbaseline;
    // Of several buttons newly pressed in the same poll, the lowest number wins. Button 0 is a
    // real button, so an emptied pad row holds pad_none where a key row holds 0.
    for (int button = 0; button < padbuttoncount; button++) {
        if (!(fresh & padbit(button))) continue;
        int input = b.capture;
        b.capture = -1;
        boundnote(b, input, padbuttontitle(button), bind(b.pads, input, (uint8_t)button, pad_none));
        return true;
    }
    return false;
}

void defaultinput(inputbindings &b) {
    for (int i = 0; i < 9; i++) {
        b.keys[i] = defaultkeys[i];
        b.pads[i] = defaultpadbuttons[i];
    }
    b.keys[rewindrow] = 0x08; // backspace
    b.pads[rewindrow] = pad_leftstick;
    for (int i = 0; i < speedinputs; i++) {
        b.keys[speedrow + i] = defaultspeedkeys[i];
        b.pads[speedrow + i] = defaultspeedpads[i];
    }
    b.capture = -1;
    b.note = "the default keys and pad buttons";
}

void applyinput(CVemraApp &app, const inputbindings &b) {
    // The key codes are written through pointers that keys() hands out, so they land in the
    // application although codes is a local.
    keycodes codes = app.keys();
    for (int i = 0; i < 9; i++) {
        *codes.codes[i] = b.keys[i];
        app.m_padbuttons[i] = b.pads[i];
    }
    settings::rewindkey = b.keys[rewindrow];
    settings::rewindpad = b.pads[rewindrow];
    for (int i = 0; i < speedinputs; i++) {
        *speedkeys[i] = b.keys[speedrow + i];
        *speedpads[i] = b.pads[speedrow + i];
    }
}

std::string keyname(int vkey) {
    if (vkey <= 0 || vkey > 255) return "none";
    if ((vkey >= 'A' && vkey <= 'Z') || (vkey >= '0' && vkey <= '9'))
        return std::string(1, (char)vkey);
    // Function keys are consecutive: 0x70 is F1 and 0x87 is F24.
    if (vkey >= 0x70 && vkey <= 0x87) return "F" + std::to_string(vkey - 0x70 + 1);
    for (const keytitle &k : keytitles)
        if (k.vkey == vkey) return k.name;
    char text[16];
    snprintf(text, sizeof text, "Key 0x%02X", vkey);
    return text;
}

std::string padlisttext(const std::vector<std::string> &names) {
    if (names.empty()) return "no gamepad connected";
    std::string text = names.size() == 1 ? "gamepad: " : "gamepads: ";
    for (size_t i = 0; i < names.size(); i++)
        text += (i ? ", " : "") + names[i];
    return text;
}

void nopadcapture(inputbindings &b) {
    // Does not go through cancelcapture, which would do nothing when no capture is running; the
    // note has to appear in that case as well.
    b.capture = -1;
    b.note = "no gamepad connected: connect one, then \"set pad button\"";
}

std::string inputdisplaytext(unsigned held) {
    // Bits of a key script's mask (inputnames), in the order they are shown.
    static const struct {
        int bit;
        const char *name;
    } shown[] = {{4, "up"},     {5, "down"},   {6, "left"},    {7, "right"},  {8, "button"},
                 {0, "coin A"}, {1, "coin B"}, {2, "start 1"}, {3, "start 2"}};
    std::string text;
    // The table's order decides the text, not the bit order: a mask of 0x111 has bits 0, 4 and 8
    // and reads "up button coin A".
    for (const auto &s : shown)
        if (held >> s.bit & 1) text += (text.empty() ? "" : " ") + std::string(s.name);
    return text.empty() ? "-" : text;
}
