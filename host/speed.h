// Fast forward, slow motion and frame advance: the idle handler's other
// speeds. Fast forward runs the game at a multiple of the board's pace (or as
// fast as it goes) and shows at most 60 pictures a second (no more than a
// 60 Hz screen shows), the frames between them emulated and drawn into a
// buffer of the host's but not shown; slow motion paces frames at 1/2 or 1/4
// of it; frame advance runs exactly one frame while emulation is stopped.
// Each is held on its key or pad button (settings), and fast forward and slow
// motion also stay on while their menu item is ticked. The frames are the
// ones a run at the board's pace gives, so a recording made meanwhile
// replays to its CRC.
//
//     int speed = speedof(app);                   // idlestep, while running
//     if (speed != speed_normal) speedframe(app, speed);
//     else { normalspeed(app); app.runframe(); }
//     frameadvancepoll(app);                      // UI, stopped, while held
#pragma once

#include <cstdint>
#include <vector>

class CVemraApp;

enum speedmode : int { speed_normal, speed_fast, speed_slow };

// What the scheduler keeps for the speeds between idle calls.
struct speedstate {
    bool fastforward = false, slowmotion = false; // ticked in the menu
    int mode = speed_normal;                      // the speed of the last frame run
    // The frames fast forward draws without showing them; while the last
    // frame drawn is there (shownframe), the blitter has not been given it.
    std::vector<uint8_t> skipped; // made at the first frame skipped
    int64_t presentedat = 0;      // counter at the last picture shown
    uint32_t presents = 0;        // pictures shown since start-up (the tests' counter)
    uint32_t notedframe = 0;      // the frame and counter of the last speed note
    int64_t notedat = 0;
    bool advanceheld = false; // frame advance: held since its last frame,
    int64_t advancenext = 0;  // and when it repeats
};

// How long frame advance waits, held, before it repeats, and its pace then.
enum : int { advancedelayms = 400, advancerepeatms = 125 };

// The speed the inputs ask for now: fast forward's key, button or tick wins
// over slow motion's.
int speedof(CVemraApp &app);
// One idle call of a frame at that speed (not speed_normal).
void speedframe(CVemraApp &app, int mode);
// Back at the board's pace: the last frame drawn is shown, if it was not.
void normalspeed(CVemraApp &app);
// The fast forward rates of the menu (0: as fast as it goes) and the slow
// motion ones (the divisor of the board's pace).
extern const uint8_t fastforwardrates[4];
extern const uint8_t slowmotionrates[2];
// The menu's speed items: the ticks as the settings and toggles say.
void speedcommands(CVemraApp &app);
// The speed commands of the emulation menu (toggles and rates); false for
// another id.
bool speedcommand(CVemraApp &app, unsigned id);

// Frame advance, polled by the front end while emulation is stopped: a
// press runs one frame at once, and held it runs another every
// advancerepeatms after advancedelayms. Returns whether it is held.
bool frameadvancepoll(CVemraApp &app);
// The frame advance key was pressed (the front end's key event): one frame
// now, the next after advancedelayms while it is held.
void frameadvancepress(CVemraApp &app);
// Exactly one frame while a set is loaded and stopped (and the debugger is
// closed): both CPUs, the keys held now sampled, the picture shown in the
// game's colours (a fade stops). Returns false when there was none to run.
bool frameadvance(CVemraApp &app);
