/*
 * Translates between button numbers and their texts, and folds the left stick into the d-pad bits.
 * Both tables are indexed by button number, so their order must follow the padbutton enum.
 */
#include "platform/gamepad.h"

#include <cstring>

const char *const padbuttonnames[padbuttoncount] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
};

namespace {

// The face buttons by where they sit, since pads print other letters on them.
const char *const padbuttontitles[padbuttoncount] = {
    "A (bottom)",
    "B (right)",
    "X (left)",
    "Y (top)",
    "Back",
    "Guide",
    "Start",
    "Left stick (press)",
    "Right stick (press)",
    "Left shoulder",
    "Right shoulder",
    "D-pad up",
    "D-pad down",
    "D-pad left",
    "D-pad right",
};

} // namespace

// The match is exact, case included, and name must not be null. "none" is in no table entry, so it
// comes back as pad_none.
int padbuttonbyname(const char *name) {
    for (int i = 0; i < padbuttoncount; i++)
        if (std::strcmp(name, padbuttonnames[i]) == 0) return i;
    return pad_none;
}

const char *padbuttonname(int button) {
    return button >= 0 && button < padbuttoncount ? padbuttonnames[button] : "none";
}

const char *padbuttontitle(int button) {
    return button >= 0 && button < padbuttoncount ? padbuttontitles[button] : "none";
}

uint32_t padheld(const padstate &pad) {
    uint32_t held = pad.buttons;
    // The comparisons are strict: leftx -8000 adds nothing, -8001 adds left. SDL's y axis grows
    // downwards, so a negative lefty is up.
    if (pad.leftx < -paddeadzone) held |= padbit(pad_dpleft);
    if (pad.leftx > paddeadzone) held |= padbit(pad_dpright);
    if (pad.lefty < -paddeadzone) held |= padbit(pad_dpup);
    if (pad.lefty > paddeadzone) held |= padbit(pad_dpdown);
    return held;
}
