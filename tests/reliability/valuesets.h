// The two value sets the saver writes in turn: every one of the 17 settings
// and the six DIP values differs between them, so each value in a file tells
// which save it came from.
#pragma once

#include "testsupport/settingsfile.h"

inline const loadedstate &valueseta() {
    static const loadedstate a = {
        {0, 1, 11025, 1, 10, 20, 300, 400, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49},
        {{11, 22}, {12, 23}, {13, 24}}};
    return a;
}

inline const loadedstate &valuesetb() {
    static const loadedstate b = {
        {1, 2, 44100, 0, -1, -7, 512, 448, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59},
        {{33, 44}, {34, 45}, {35, 46}}};
    return b;
}

// Value names in the order one save writes them.
inline const char *const savedorder[23] = {
    "settings/blitter", "settings/sound",   "settings/samplerate", "settings/framelimit",
    "settings/x",       "settings/y",       "settings/w",          "settings/h",
    "settings/coina",   "settings/coinb",   "settings/start1",     "settings/start2",
    "settings/up1",     "settings/down1",   "settings/left1",      "settings/right1",
    "settings/button1", "dips/btime_dip1",  "dips/btime_dip2",     "dips/btime2_dip1",
    "dips/btime2_dip2", "dips/btimem_dip1", "dips/btimem_dip2"};

// The text each set saves under savedorder[i].
inline long savedvalue(const loadedstate &s, int i) {
    return i < 17 ? s.values[i] : s.dips[(i - 17) / 2][(i - 17) % 2];
}
