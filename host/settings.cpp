/*
 * Holds the host's settings in global variables and moves them between memory and two registry
 * keys, one of decimal texts and one of pad button names. Loading and saving walk the same table,
 * rebuilt on each call, which ties a setting's name to the address of its variable and a default.
 * The codes and pad buttons of the nine inputs belong to the caller, who passes their addresses in
 * keycodes. Loading applies defaults before it reads, so a missing key or value leaves a default
 * in place. Saving writes whatever memory holds, so stored values survive only if they were loaded
 * first.
 */
#include "host/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/log.h"
#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "platform/registry.h"

namespace settings {
// These initial values hold until loadsettings runs, which then assigns the table's defaults or
// the stored values. A changed default therefore has to be changed in settingtable too.
uint8_t blitter = 0;
uint8_t sound = 0;
int32_t samplerate = 22050;
uint8_t framelimit = 0;
int32_t x = -1, y = -1;
int32_t w = 256, h = 256;
uint8_t picture = 0;
int32_t slot = 0;
uint8_t rewind = 1;
uint8_t rewindkey = 0x08;
// Unlike the settings in the table, the pad buttons keep these initial values after a load if the
// caller passes no padbuttons.
uint8_t rewindpad = pad_leftstick;
uint8_t maximized = 0;
// Tab, F6, F8 and F10: no game key's and no shortcut's.
uint8_t fastforwardkey = 0x09, slowmotionkey = 0x75, frameadvancekey = 0x77, inputdisplaykey = 0x79;
uint8_t fastforwardpad = pad_x, slowmotionpad = pad_y, frameadvancepad = pad_b,
        inputdisplaypad = pad_rightstick;
uint8_t fastforwardrate = 4, slowmotionrate = 2, inputdisplay = 0;
} // namespace settings

// Index i means the same input in this array, the pad array, both default arrays and the names, so
// a new entry has to go in the same place in all of them.
uint8_t *const speedkeys[speedinputs] = {&settings::fastforwardkey, &settings::slowmotionkey,
                                         &settings::frameadvancekey, &settings::inputdisplaykey};
uint8_t *const speedpads[speedinputs] = {&settings::fastforwardpad, &settings::slowmotionpad,
                                         &settings::frameadvancepad, &settings::inputdisplaypad};
const uint8_t defaultspeedkeys[speedinputs] = {0x09, 0x75, 0x77, 0x79};
const uint8_t defaultspeedpads[speedinputs] = {pad_x, pad_y, pad_b, pad_rightstick};
const char *const speedpadnames[speedinputs] = {"fastforward", "slowmotion", "frameadvance",
                                                "inputdisplay"};

const uint8_t defaultkeys[9] = {vk_f1,   vk_f2,   vk_f3,    vk_f4,   vk_up,
                                vk_down, vk_left, vk_right, vk_space};
const uint8_t defaultpadbuttons[9] = {pad_back,         pad_rightshoulder, pad_start,
                                      pad_leftshoulder, pad_dpup,          pad_dpdown,
                                      pad_dpleft,       pad_dpright,       pad_a};
const char *const inputsettingnames[9] = {"coina", "coinb", "start1", "start2", "up1",
                                          "down1", "left1", "right1", "button1"};

namespace {

const char settingskey[] = "Software\\Kelpmoor\\vemra\\settings";
const char padskey[] = "Software\\Kelpmoor\\vemra\\pads";

// One setting: either an 8-bit unsigned or a 32-bit signed place in memory.
struct setting {
    const char *name;
    // Exactly one of byte and word is set. Code tests byte first and follows word when byte is
    // null.
    uint8_t *byte;
    int32_t *word;
    long fallback;
};

// Has to equal the entries settingtable fills: 8 fixed, 9 inputs and 12 more. Both callers loop
// over the whole array, so an unfilled entry would be used with garbage pointers.
enum { settingcount = 29 };

// The 17 settings in the order they are read and written, then the others,
// each with a default that draws and plays as a file without it does.
void settingtable(const keycodes &keys, setting *table) {
    const setting fixed[8] = {
        {"blitter", &settings::blitter, nullptr, 0},
        {"sound", &settings::sound, nullptr, 0},
        {"samplerate", nullptr, &settings::samplerate, 22050},
        {"framelimit", &settings::framelimit, nullptr, 0},
        {"x", nullptr, &settings::x, -1},
        {"y", nullptr, &settings::y, -1},
        {"w", nullptr, &settings::w, 256},
        {"h", nullptr, &settings::h, 256},
    };
    for (int i = 0; i < 8; i++)
        table[i] = fixed[i];
    // Fills entries 8 to 16. The addresses come from the caller's keycodes, so a load writes
    // straight into the caller's key codes.
    for (int i = 0; i < 9; i++)
        table[8 + i] = {inputsettingnames[i], keys.codes[i], nullptr, defaultkeys[i]};
    table[17] = {"picture", &settings::picture, nullptr, 0};
    table[18] = {"slot", nullptr, &settings::slot, 0};
    table[19] = {"rewind", &settings::rewind, nullptr, 1};
    table[20] = {"rewindkey", &settings::rewindkey, nullptr, 0x08};
    table[21] = {"maximized", &settings::maximized, nullptr, 0};
    const char *const keynames[speedinputs] = {"fastforwardkey", "slowmotionkey", "frameadvancekey",
                                               "inputdisplaykey"};
    // Fills entries 22 to 25. A larger speedinputs would run into entry 26, so the indexes below
    // and settingcount have to move with it.
    for (int i = 0; i < speedinputs; i++)
        table[22 + i] = {keynames[i], speedkeys[i], nullptr, defaultspeedkeys[i]};
    table[26] = {"fastforwardrate", &settings::fastforwardrate, nullptr, 4};
    table[27] = {"slowmotionrate", &settings::slowmotionrate, nullptr, 2};
    table[28] = {"inputdisplay", &settings::inputdisplay, nullptr, 0};
}

// Stores a number cut to the setting's width.
void assign(const setting &s, long value) {
    // A byte setting keeps the low eight bits: a stored 300 becomes 44, and -1 becomes 255.
    if (s.byte)
        *s.byte = (uint8_t)value;
    else
        *s.word = (int32_t)value;
}

// Widened to long so that one "%ld" prints both kinds.
long current(const setting &s) { return s.byte ? (long)*s.byte : (long)*s.word; }

void writefailed(desktop &desk, const char *name) {
    // The fixed text takes 40 characters and the longest setting name 15, which with the
    // terminator makes 56 of the 64.
    char message[64];
    snprintf(message, sizeof message, "error trying to write key \"%s\" to registry", name);
    desk.messagebox(message, "error", mb_ok);
}

// The pad group: a file without it (written before pads were known) gives
// the defaults, as does a value that names no button.
// The nine inputs, then the rewind button and the speeds' buttons.
enum { padvalues = 10 + speedinputs };
const char *padvaluename(int i) {
    // Value 0 to 8 is an input, 9 the rewind button, 10 to 13 a speed button; 11, for example, is
    // speedpadnames[1], "slowmotion". padvalue splits the range the same way, so that name and
    // place agree.
    return i < 9 ? inputsettingnames[i] : i == 9 ? "rewind" : speedpadnames[i - 10];
}
// Where the button of value i is kept.
uint8_t *padvalue(uint8_t *buttons, int i) {
    return i < 9 ? &buttons[i] : i == 9 ? &settings::rewindpad : speedpads[i - 10];
}

void loadpadbuttons(registry &store, uint8_t *buttons) {
    // Defaults go in first, so the early return and each continue below can simply leave them
    // standing.
    for (int i = 0; i < 9; i++)
        buttons[i] = defaultpadbuttons[i];
    settings::rewindpad = pad_leftstick;
    for (int i = 0; i < speedinputs; i++)
        *speedpads[i] = defaultspeedpads[i];
    regkey *key = nullptr;
    if (store.openkey(padskey, &key) != 0) return;
    for (int i = 0; i < padvalues; i++) {
        char data[257];
        unsigned long size = 256;
        if (key->queryvalue(padvaluename(i), data, &size) != 0) continue;
        data[size < 256 ? size : 256] = 0;
        // pad_none has two meanings here: the stored text "none" is a choice to keep, while any
        // other text that gives pad_none is an unknown name and leaves the default.
        int button = strcmp(data, "none") == 0 ? pad_none : padbuttonbyname(data);
        if (button == pad_none && strcmp(data, "none") != 0) {
            logmsg("error loading pad button \"%s\": no button is called \"%.32s\"\n",
                   padvaluename(i), data);
            continue;
        }
        *padvalue(buttons, i) = (uint8_t)button;
    }
    key->close();
}

void savepadbuttons(registry &store, desktop &desk, const uint8_t *buttons) {
    regkey *key = nullptr;
    if (store.createkey(padskey, &key) != 0) {
        logmsg("error saving pad buttons\n");
        return;
    }
    for (int i = 0; i < padvalues; i++) {
        // buttons is const here, so the inputs are read directly. padvalue gets null because from
        // 9 upwards it doesn't touch that argument.
        const char *text = padbuttonname(i < 9 ? buttons[i] : *padvalue(nullptr, i));
        unsigned long size = (unsigned long)strlen(text) + 1;
        const char *name = padvaluename(i);
        // A value that fails brings up a message box, and the loop goes on with the remaining
        // ones.
        if (!storevalue(key, name, text, size)) writefailed(desk, name);
    }
    if (key->close() != 0) logmsg("error saving pad buttons\n");
}

} // namespace

void loadsettings(registry &store, const keycodes &keys) {
    // Done before the settings key is opened, so the pad buttons load even when that key doesn't
    // exist.
    if (keys.padbuttons) loadpadbuttons(store, keys.padbuttons);
    setting table[settingcount];
    settingtable(keys, table);

    regkey *key = nullptr;
    if (store.openkey(settingskey, &key) != 0) {
        for (const setting &s : table)
            assign(s, s.fallback);
        logmsg("error loading settings (maybe first time ran?  congratulation!)\n");
        return;
    }

    for (const setting &s : table) {
        assign(s, s.fallback);
        // One byte beyond the 256 the store may fill, so the text always ends.
        char data[257];
        unsigned long size = 256;
        if (key->queryvalue(s.name, data, &size) != 0) continue;
        data[size < 256 ? size : 256] = 0;
        // Reading stops at the first character that isn't part of a number: "60x" gives 60, and
        // text without a number gives 0, not the default.
        long value = strtol(data, nullptr, 10);
        // A client size that gives no usable window (none, or no number at
        // all) is the 1x size.
        if ((s.word == &settings::w || s.word == &settings::h) && (value <= 0 || value > INT32_MAX))
            value = s.fallback;
        assign(s, value);
    }
    key->close();
    logmsg("settings loaded\n");
}

void savesettings(registry &store, desktop &desk, const keycodes &keys) {
    setting table[settingcount];
    settingtable(keys, table);

    regkey *key = nullptr;
    if (store.createkey(settingskey, &key) != 0) {
        logmsg("error saving settings\n");
        return;
    }

    for (const setting &s : table) {
        // The longest text is "-2147483648", 12 bytes with its terminator.
        char text[16];
        int length = snprintf(text, sizeof text, "%ld", current(s));
        unsigned long size = (unsigned long)length + 1;
        if (!storevalue(key, s.name, text, size)) writefailed(desk, s.name);
    }
    // The store may write the values only when the key closes.
    bool written = key->close() == 0;
    // The result of the settings key is already taken, so the last log line speaks for that key
    // alone; savepadbuttons logs its own failures.
    if (keys.padbuttons) savepadbuttons(store, desk, keys.padbuttons);
    logmsg(written ? "settings saved\n" : "error saving settings\n");
}
