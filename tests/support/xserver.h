// An X server of a test's own: Xvfb on a display number it picks itself
// (-displayfd), so tests may run side by side, optionally with openbox as
// its window manager (frames with unequal borders, focus and placement as on
// a desktop). Gone with the object.
//
//     xserver server("1280x1024x24", true);
//     if (server.display().empty()) fail();   // ":N" once it accepts clients
#pragma once

#include <string>
#include <sys/types.h>

class xserver {
  public:
    // screen is Xvfb's WIDTHxHEIGHTxDEPTH; with windowmanager, openbox runs on
    // it and has taken over the screen before the constructor returns.
    explicit xserver(const char *screen = "1280x1024x24", bool windowmanager = false);
    ~xserver();
    xserver(const xserver &) = delete;
    xserver &operator=(const xserver &) = delete;

    // Empty when the server (or its window manager) did not start.
    const std::string &display() const { return m_display; }

  private:
    bool startwindowmanager();

    pid_t m_server = 0, m_manager = 0;
    std::string m_display;
};
