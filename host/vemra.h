// The emulation host: the application object CVemraApp with start-up and the
// command line, the machine session, the frame scheduler and the romset
// loader. It reaches the platform only through the desktop and registry
// seams, and the windows of the user interface through uifactory.
//
//     CVemraApp app(desk, store, ui);        // log emptied, settings loaded
//     if (app.InitInstance(cmdline)) {       // window, blitter, first load
//         while (running) app.OnIdle(0);     // one frame or fade step per call;
//     }                                      // false: wait for desktop.wakeidle
//     app.ExitInstance();
//     // destruction: blitter shut down, settings saved, session closed
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cpu/cpu6502.h"
#include "games/games.h"
#include "host/settings.h"
#include "host/speed.h"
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
    id_view_input = 32786,
    id_window_1x = 32781,
    id_window_2x = 32782,
    id_window_3x = 32783,
    id_window_4x = 32784,
    id_app_about = 57664,
    // Screenshots, save states and their slots, recordings.
    id_file_savescreenshot = 32900,
    id_emu_savestate = 32901,
    id_emu_loadstate = 32902,
    id_emu_recordinputs = 32903,
    id_emu_stoprecording = 32904,
    id_emu_playrecording = 32905,
    id_emu_stopplayback = 32906,
    id_emu_savestateas = 32907,
    id_emu_loadstatefrom = 32908,
    id_emu_slot0 = 32910, // slot N is id_emu_slot0 + N, N from 0 to 9
    // Fullscreen and the picture's shape.
    id_view_fullscreen = 32930,
    id_picture_stretch = 32931, // the shapes in pictureshape order
    id_picture_keepaspect = 32932,
    id_picture_integer = 32933,
    // Beyond menu 128: the debugger's memory window and breakpoint list.
    id_view_memory = 32940,
    id_view_breakpoints = 32941,
    // The video viewer.
    id_view_video = 32942,
    // Fast forward, slow motion, frame advance (emulation > speed) and the
    // input display.
    id_speed_fastforward = 32950,
    id_speed_slowmotion = 32951,
    id_speed_frameadvance = 32952,
    id_speed_fast0 = 32953, // the fastforwardrates in order, 4 of them
    id_speed_slow0 = 32957, // the slowmotionrates in order, 2 of them
    id_view_inputdisplay = 32960,
};

enum : int { stateslots = 10 };

struct inputrecorder;
struct inputplayer;
struct hostinternal; // host/internal.h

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
    // A breakpoint or watchpoint stopped CPU cpu (0 main, 1 sound).
    virtual void showstop(int cpu) {
        (void)cpu;
        refreshview();
    }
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
    void (*runinput)(CVemraApp &app) = nullptr;
    void (*rundips)(CVemraApp &app) = nullptr; // for the library's dipsettings
    // Open (or raise) the modeless memory window and breakpoint list.
    void (*runmemory)(CVemraApp &app) = nullptr;
    void (*runbreakpoints)(CVemraApp &app) = nullptr;
    // After every load, once the set's pages are mapped: the debugger takes
    // the set's labels and stored breakpoints.
    void (*setloaded)(CVemraApp &app) = nullptr;
    // Open (or raise) the video viewer.
    void (*runvideo)(CVemraApp &app) = nullptr;
};

// The frame the scheduler runs: framelines scanlines, the picture shown and
// the vertical blank begun at scanline vblankline, framerate frames a second.
enum : uint32_t { framelines = 272, vblankline = 240, framerate = 57 };

// Program-wide session state; it lives for the whole run.
extern uint8_t *mainmem, *soundmem, *opcodemem, *gfxrom, *bgtiles, *bgmap;
// The bytes of each region, in the order of the line above.
extern const size_t regionsizes[6];
extern cpu6502 maincpu, soundcpu;
extern uint8_t port0, port1, port2, port3;
// The variable hides the type name: write the type as `struct gameinfo`.
extern struct gameinfo gameinfo;
extern const romset *currentromset;
extern bool emuloaded;
// The CRC-32 of the loaded set's ROM images (romchecksum), taken at the load.
extern uint32_t currentromcrc;

// The single application object, set by its construction.
extern CVemraApp *theapp;

// Passes a palette write of the games library on to the current blitter.
void hostsetcolor(int index, uint8_t r, uint8_t g, uint8_t b);
// The colours the games library last set, 0x00RRGGBB, unfaded.
extern uint32_t shownpalette[256];
// The games library's dipsettings: the user interface's DIP switch dialog.
void hostdipdialog();
// The host's error box: caption "error", the critical icon.
void errorbox(desktop &desk, const char *text);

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

    // Frame scheduler. idlestep returns false when it has nothing more to
    // do (stopped, and the fade is over) until wakeidle: the colours or the
    // session changed.
    void runframe();
    // The frame loop under runframe, for the debugger's runs of the
    // machine: runs on from where the frame stands to its end (-1), or to a
    // stop of the debugger's checks between two instructions (the CPU's
    // number, 0 main or 1 sound), from which the next call goes on exactly
    // as if it had never stopped; -2: a bad opcode or a failed framestart,
    // said and stopped as runframe does.
    int runtostop();
    bool idlestep(long count);
    void wakeidle();

    // Menu commands, by id (all of menu 128 arrive here).
    void oncommand(unsigned id);
    void toggledebugger();
    void togglemessages();

    keycodes keys();

    // The frame buffer of the last frame shown, while the blitter that drew
    // it is still the current one; else null.
    const uint8_t *shownframe() const { return m_shownby == m_blitter ? m_shownframe : nullptr; }
    void setshownframe(const uint8_t *framebuffer) {
        m_shownframe = framebuffer;
        m_shownby = m_blitter;
    }

    // The fields come in groups by who owns them. The nine key codes keep
    // the names the settings store writes them under; every other field
    // carries m_. What the host keeps
    // for itself alone (the command-line words, the fade, the debugger's cut
    // slice, the speeds' pacing, a state's DIP switches) is in m_host, whose
    // record only host/, debug/ and the tests see (host/internal.h).

    // ---- inputs: the key codes and pad buttons of the nine inputs ----
    uint8_t coina, coinb, start1, start2, up1, down1, left1, right1, button1;
    // The pad button of each of the nine inputs, in the same order
    // (padbutton values; pad_none: no button).
    uint8_t m_padbuttons[9];
    // Read once a frame beside the keys; null: no pads.
    gamepads *m_pads = nullptr;
    // The inputs the last frame sampled (a key script's mask: the keys or a
    // playback's), which the input display shows.
    unsigned m_heldinputs = 0;

    // ---- machine and timing: the session and the frame scheduler ----
    uint32_t m_maincycles, m_soundcycles;
    int64_t m_lastframe, m_ticksperframe, m_perffreq, m_now;
    uint32_t m_framecount;
    uint16_t m_scanline;
    char m_romsdir[512];
    char m_romsetname[32];
    uint8_t m_running;
    // Frames paced in this run whatever framelimit says (--limit-fps), and
    // whether the player has been told how to pace an unthrottled set.
    bool m_limitfps = false, m_toldunthrottled = false;
    // The speeds (host/speed.h): fast forward, slow motion, frame advance.
    speedstate m_speed;

    // ---- windows and the front end's services ----
    messagesview *m_messages;
    debuggerview *m_debugger;
    blitter *m_blitter;
    desktop &m_desktop;
    registry &m_registry;
    uifactory m_ui;
    // The user's folders, set by the front end: XDG data home and the
    // pictures folder for screenshots (empty: the commands say so).
    std::string m_datahome, m_pictures;

    // ---- capture: states, recordings and playbacks ----
    int m_stateslot = 0;
    inputrecorder *m_recorder = nullptr; // while recording
    inputplayer *m_player = nullptr;     // while playing a recording
    // Ends a recording and a playback; the session calls it when the machine
    // is reset or closed. Recording sits above the session (it asks for hard
    // resets), so the session reaches it only through this hook; why is
    // what ends them ("reset", "close", ...), said on the picture.
    void (*m_endcapture)(CVemraApp &app, const char *why) = nullptr;

    // ---- the host's own ----
    const std::unique_ptr<hostinternal> m_host;

  private:
    const uint8_t *m_shownframe = nullptr;
    const blitter *m_shownby = nullptr;
};

// The same box for an application's command, its text logged too.
void errorbox(CVemraApp &app, const std::string &text);
