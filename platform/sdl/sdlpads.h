// The gamepad seam over SDL2's game-controller API. SDL is started with the
// game-controller subsystem only (no video, no audio, no signal handlers), so
// the window, the keyboard and the process's signals stay Qt's.
//
//     sdlpads pads(notify);        // notify gets "gamepad connected: NAME" lines
//     app.m_pads = &pads;          // polled once a frame by the scheduler
//
// Pads may come and go at any time; each poll takes in what was plugged in or
// out since the last one. Without SDL joystick support on the system the
// object holds no pad and every poll reports nothing held.
#pragma once

#include <vector>

#include "platform/gamepad.h"

struct _SDL_GameController;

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

  private:
    struct pad {
        _SDL_GameController *controller;
        int instance; // SDL's joystick instance id
    };

    void add(int deviceindex);
    void remove(int instance);
    void say(const char *format, const char *name);

    void (*m_notify)(const char *text);
    bool m_started = false;
    std::vector<pad> m_pads;
};
