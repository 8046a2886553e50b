// The gamepad seam: what the frame scheduler reads of the pads once a frame,
// beside the keys. The SDL front end implements it over SDL's game-controller
// API (platform/sdl), vemra-headless over a pad script, tests over fakes.
//
//     padstate pad = pads.poll();               // every pad, merged
//     if (pad.buttons & padbit(pad_dpright)) ...
//     if (pad.leftx < -paddeadzone) ...         // the stick pushed left
//
// Buttons are numbered as SDL's game-controller buttons (south face button
// first), so an implementation over SDL passes them through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum padbutton : int {
    pad_a,
    pad_b,
    pad_x,
    pad_y,
    pad_back,
    pad_guide,
    pad_start,
    pad_leftstick,
    pad_rightstick,
    pad_leftshoulder,
    pad_rightshoulder,
    pad_dpup,
    pad_dpdown,
    pad_dpleft,
    pad_dpright,
    padbuttoncount,
    pad_none = 0xFF, // an input bound to no button
};

constexpr uint32_t padbit(int button) { return 1u << button; }

// The names of the buttons (SDL's), by padbutton.
extern const char *const padbuttonnames[padbuttoncount];
// The button of a name, or pad_none.
int padbuttonbyname(const char *name);
// The name of a button; "none" for pad_none or any other value.
const char *padbuttonname(int button);
// What a player calls a button ("A (bottom)", "Back", "Left shoulder"), for
// the dialogs; the stored values keep padbuttonname's. "none" as above.
const char *padbuttontitle(int button);

// Stick positions are SDL's axis values, -32768 to 32767; a push counts as a
// direction only beyond the dead zone.
enum : int { paddeadzone = 8000 };

struct padstate {
    uint32_t buttons = 0; // padbit of each button held on any pad
    int16_t leftx = 0, lefty = 0;
};

// The buttons held, with the left stick beyond the dead zone counting as the
// d-pad direction it points to.
uint32_t padheld(const padstate &pad);

class gamepads {
  public:
    virtual ~gamepads() = default;
    // Every pad as it is now (pads plugged in or out since the last call are
    // taken in first); with no pad, nothing held.
    virtual padstate poll() = 0;
    // The names of the pads taken in by the last poll (or at start).
    virtual std::vector<std::string> connected() const { return {}; }
};
