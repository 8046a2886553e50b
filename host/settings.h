// The 17 settings kept between runs in the registry key
// "Software\Kelpmoor\vemra\settings", each a REG_SZ decimal text. They are
// read once at start-up, live in memory for the whole run and are written at
// every normal end and by "&save settings".
#pragma once

#include <cstdint>

class registry;
class desktop;

namespace settings {
extern uint8_t blitter;    // 0 GDI blitter, 1 DirectDraw blitter
extern uint8_t sound;      // only stored
extern int32_t samplerate; // only stored
extern uint8_t framelimit; // non-zero: pace frames to 57 per second
extern int32_t x, y;       // main window position; -1: the system places it
extern int32_t w, h;       // client-area size
// Beyond the 17: the picture shape chosen in the view menu, 0 for none (a
// window stretches, fullscreen keeps the aspect), else 1 + a pictureshape.
extern uint8_t picture;
// The state slot chosen last (0-9), whether the last minute is kept for
// rewinding (non-zero: yes) and the key (a virtual-key code) and pad button
// (padbutton; in the pad group as "rewind"; the left stick's click by default) held to rewind.
extern int32_t slot;
extern uint8_t rewind, rewindkey, rewindpad;
// Non-zero: the window was maximised when it was stored; x, y, w and h are
// then its place and client size from before it was maximised.
extern uint8_t maximized;
// The keys (virtual-key codes) and pad buttons (in the pad group by the
// names of speedpadnames) of fast forward, slow motion and frame advance,
// held, and of the input display, which a press shows or hides; fast
// forward's rate (a multiple of the board's pace, 0: as fast as it goes),
// slow motion's (the divisor: 2 or 4), and whether the input display is shown.
extern uint8_t fastforwardkey, slowmotionkey, frameadvancekey, inputdisplaykey;
extern uint8_t fastforwardpad, slowmotionpad, frameadvancepad, inputdisplaypad;
extern uint8_t fastforwardrate, slowmotionrate, inputdisplay;
} // namespace settings

// The four keys and buttons above in that order: the setting of each key and
// pad button, its default key and button, and its name in the pad group.
enum : int { speedinputs = 4 };
extern uint8_t *const speedkeys[speedinputs];
extern uint8_t *const speedpads[speedinputs];
extern const uint8_t defaultspeedkeys[speedinputs];
extern const uint8_t defaultspeedpads[speedinputs];
extern const char *const speedpadnames[speedinputs];

// The nine key codes, in table order: coina, coinb, start1, start2, up1,
// down1, left1, right1, button1 (the members of CVemraApp), and the pad
// button of each input in the same order (padbutton values), which live in a
// group of their own, "Software\Kelpmoor\vemra\pads", as button names.
struct keycodes {
    uint8_t *codes[9];
    uint8_t *padbuttons = nullptr; // nine entries; null: no pad group kept
};

// The defaults of the nine keys and pad buttons, in table order.
extern const uint8_t defaultkeys[9];
extern const uint8_t defaultpadbuttons[9];
// The setting names of the nine inputs, in table order.
extern const char *const inputsettingnames[9];

void loadsettings(registry &store, const keycodes &keys);
void savesettings(registry &store, desktop &desk, const keycodes &keys);
