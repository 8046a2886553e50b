// The emulation host: the application object CVemraApp with start-up and the
// command line, the machine session, the frame scheduler and the romset
// loader. It reaches the platform only through the desktop and registry
// seams, and the windows of the user interface through uifactory.
//
//     CVemraApp app(desk, store, ui);        // log emptied, settings loaded
//     if (app.InitInstance(cmdline)) {       // window, blitter, first load
//         while (running) app.OnIdle(0);     // one frame per idle call
//     }
//     app.ExitInstance();
//     // destruction: blitter shut down, settings saved, session closed
#pragma once

#include <cstdint>

#include "cpu/cpu6502.h"
#include "games/games.h"
#include "host/settings.h"
#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "platform/registry.h"
#include "video/blitter.h"

class CVemraApp;

// Menu command ids of menu 128.
enum : unsigned {
    id_file_open = 57601,
    id_file_close = 57602,
    id_file_savesettings = 32785,
    id_app_exit = 57665,
    id_emu_start = 32775,
    id_emu_stop = 32776,
    id_emu_reset = 32777,
    id_emu_hardreset = 32780,
    id_view_romviewer = 32771,
    id_view_debugger = 32772,
    id_view_settings = 32773,
    id_view_messages = 32774,
    id_view_dipswitches = 32778,
    id_window_1x = 32781,
    id_window_2x = 32782,
    id_window_3x = 32783,
    id_window_4x = 32784,
    id_app_about = 57664,
};

// The modeless windows as the application sees them.
class messagesview {
  public:
    virtual ~messagesview() = default;
    virtual void addline(const char *text) = 0;
};

class debuggerview {
  public:
    virtual ~debuggerview() = default;
    virtual void refreshview() = 0;
};

// What the user interface provides to the application: blitters by kind, the
// two modeless windows and the three modal dialogs. A null entry is a window
// this build does not have (the command then does nothing).
struct uifactory {
    blitter *(*makeblitter)(int kind);             // 0 GDI, 1 DirectDraw
    messagesview *(*makemessages)(CVemraApp &app); // created and shown
    debuggerview *(*makedebugger)(CVemraApp &app); // created and shown
    void (*runsettings)(CVemraApp &app);
    void (*runromviewer)(CVemraApp &app);
    void (*runabout)(CVemraApp &app);
};

// Program-wide session state; it lives for the whole run.
extern uint8_t *mainmem, *soundmem, *opcodemem, *gfxrom, *bgtiles, *bgmap;
extern cpu6502 maincpu, soundcpu;
extern uint8_t port0, port1, port2, port3;
// The variable hides the type name: write the type as `struct gameinfo`.
extern struct gameinfo gameinfo;
extern const romset *currentromset;
extern bool emuloaded;

// The single application object, set by its construction.
extern CVemraApp *theapp;

// Passes a palette write of the games library on to the current blitter.
void hostsetcolor(int index, uint8_t r, uint8_t g, uint8_t b);

class CVemraApp {
  public:
    CVemraApp(desktop &desk, registry &store, const uifactory &ui);
    virtual ~CVemraApp();
    CVemraApp(const CVemraApp &) = delete;
    CVemraApp &operator=(const CVemraApp &) = delete;

    // cmdline is the text after the program's name.
    virtual bool InitInstance(const char *cmdline);
    virtual bool OnIdle(long count);
    virtual int ExitInstance();

    // Machine session.
    int findromset(const char *name);
    int initemu(const char *directory, const char *name);
    void closeemu(bool updatewindow);
    void resetemu();
    void startemu();
    void stopemu();
    void loadandstart(const char *directory, const char *name);

    // Frame scheduler.
    void runframe();
    bool idlestep(long count);

    // Menu commands, by id (all of menu 128 arrive here).
    void oncommand(unsigned id);
    void toggledebugger();
    void togglemessages();

    keycodes keys();

    uint8_t coina, coinb, start1, start2, up1, down1, left1, right1, button1;
    // The pad button of each of the nine inputs, in the same order
    // (padbutton values; pad_none: no button).
    uint8_t m_padbuttons[9];
    uint32_t m_maincycles, m_soundcycles;
    int64_t m_lastframe, m_ticksperframe, m_perffreq, m_now;
    uint32_t m_framecount;
    uint16_t m_scanline;
    int m_argc;
    char *m_argv[64];
    char m_romsdir[512];
    char m_romsetname[32];
    uint8_t m_running;
    messagesview *m_messages;
    debuggerview *m_debugger;
    blitter *m_blitter;

    desktop &m_desktop;
    registry &m_registry;
    uifactory m_ui;
    // Read once a frame beside the keys; null: no pads.
    gamepads *m_pads = nullptr;
};
