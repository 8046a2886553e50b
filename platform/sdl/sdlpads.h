// The gamepad seam over SDL2's game-controller API. SDL is started with the
// game-controller subsystem only (no video, no audio, no signal handlers), so
// the window, the keyboard and the process's signals stay Qt's.
//
//     sdlpads pads(notify);        // notify gets "gamepad connected: NAME" lines
//     app.m_pads = &pads;          // polled once a frame by the scheduler
//
// The pads present at start are taken in and logged by the constructor ("no
// gamepad found" when there is none); pads may come and go at any time, and
// each poll takes in what was plugged in or out since the last one. A
// joystick SDL has no game-controller mapping for (an arcade-stick encoder)
// is taken with a plain one: its first hat and first two axes are the d-pad
// and the left stick, its buttons count by number (button 0 as the south
// face button, up to the right shoulder). Without SDL joystick support on the
// system the object holds no pad and every poll reports nothing held.
#pragma once

#include <string>
#include <vector>

#include "platform/gamepad.h"

struct _SDL_GameController;
struct _SDL_Joystick;

class sdlpads : public gamepads {
  public:
    // notify receives each log line (without a line break); it may be null.
    explicit sdlpads(void (*notify)(const char *text));
    ~sdlpads() override;
    sdlpads(const sdlpads &) = delete;
    sdlpads &operator=(const sdlpads &) = delete;

    // False when SDL's game-controller subsystem could not be started.
    bool available() const { return m_started; }
    // The pads open now.
    int count() const { return (int)m_pads.size(); }

    padstate poll() override;
    std::vector<std::string> connected() const override;

  private:
    struct pad {
        _SDL_GameController *controller; // null for a joystick on the plain mapping
        _SDL_Joystick *joystick;         // the controller's own, or the plain one
        int instance;                    // SDL's joystick instance id
        std::string name;
    };

    void add(int deviceindex);
    void remove(int instance);
    uint32_t held(const pad &p, int *x, int *y) const;
    void say(const char *format, const char *name);

    void (*m_notify)(const char *text);
    bool m_started = false;
    std::vector<pad> m_pads;
};
