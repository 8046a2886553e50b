// The desktop services the host's logic needs from the windowing platform:
// message boxes, the main frame's title and menu states, key state, the
// high-resolution counter and a sleep on it, the idle hook's wake-up, the
// file dialog and the program paths, plus the few main-frame operations of
// start-up. The logic calls only these; the Qt
// front end implements them (platform/qt), tests use a fake (platform/fake).
#pragma once

#include <cstddef>
#include <cstdint>

// Message box flags: an OK button and either no icon or the error icon.
enum : unsigned { mb_ok = 0x00, mb_iconerror = 0x10 };

// An opaque window handle, as the blitters receive it in init.
typedef void *windowhandle;

// Virtual-key codes used by the program.
enum : int {
    vk_space = 0x20,
    vk_left = 0x25,
    vk_up = 0x26,
    vk_right = 0x27,
    vk_down = 0x28,
    vk_f1 = 0x70,
    vk_f2 = 0x71,
    vk_f3 = 0x72,
    vk_f4 = 0x73,
};

class desktop {
  public:
    virtual ~desktop() = default;

    // Modal box with no owner window; returns when dismissed.
    virtual void messagebox(const char *text, const char *caption, unsigned flags) = 0;

    // Main frame title and menu command states, addressed by command id.
    virtual void settitle(const char *text) = 0;
    virtual void enablecommand(unsigned id, bool enabled) = 0;
    virtual void checkcommand(unsigned id, bool checked) = 0;
    // A short note drawn over the picture for about two seconds ("state 3
    // saved"); a newer note replaces the one shown. Front ends without a
    // picture ignore it.
    virtual void shownote(const char *text) { (void)text; }

    // Non-zero when the key is down now or was pressed since the previous
    // query of that key (virtual-key codes).
    virtual int keystate(int vkey) = 0;
    // A run of the debugger that polls keys without returning to the event
    // loop begins and ends. Meanwhile keystate keeps the window system's
    // events coming, so keys pressed during the run count, and nothing else
    // the user does reaches the program; the idle hook waits.
    virtual void beginrun() {}
    virtual void endrun() {}

    // Monotonic counter: ticks per second, and the current tick count.
    virtual int64_t perffrequency() = 0;
    virtual int64_t perfcounter() = 0;
    // Sleeps until the counter reads about until, or returns at once when it
    // already does. A wake-up comes a little late, never early; a caller
    // that needs the exact moment sleeps short of it and reads the counter.
    virtual void sleepuntil(int64_t until) = 0;

    // The idle handler has work again (a start, a stop, colours to fade):
    // the front end calls OnIdle again until it returns false.
    virtual void wakeidle() = 0;

    // File-open dialog owned by the main frame, starting in initialdir.
    // filters holds pairs of description and pattern, ended by a null entry.
    // Returns false when the user cancels; otherwise the chosen path (which
    // exists) is in result, cut to size - 1 characters and NUL-terminated.
    virtual bool openfile(const char *title, const char *const *filters, const char *initialdir,
                          char *result, size_t size) = 0;

    // Program paths; each returns false when the result does not fit size.
    virtual bool modulefilename(char *result, size_t size) = 0;
    virtual bool currentdirectory(char *result, size_t size) = 0;
    virtual bool fullpathname(const char *path, char *result, size_t size) = 0;

    // Main frame of start-up: create it (menu 128, icon 128, automatic menu
    // enabling off), move it, give its client area an exact size (which also
    // stores w and h), show it. mainwindow() is the handle blitters draw into,
    // null until the frame exists.
    virtual void createmainframe() = 0;
    virtual void movemainframe(int x, int y) = 0;
    virtual void setclientsize(int cx, int cy) = 0;
    virtual void showmainframe() = 0;
    virtual windowhandle mainwindow() = 0;
    // The client size a window size command of size x size gets: as large as
    // the screen's available area holds with the frame around it. Without a
    // screen to ask, size itself.
    virtual int fitclientsize(int size) { return size; }
};

// The program-wide desktop that code outside the host reaches for message
// boxes (the games library shows its DIP write error through it). The program
// sets it once at start; platformmessagebox forwards to it and does nothing
// while none is set.
void setplatformdesktop(desktop *d);
desktop *platformdesktop();
extern "C" __attribute__((visibility("default"))) void
platformmessagebox(const char *text, const char *caption, unsigned flags);
