// The logic behind the debugger window, the ROM viewer and the settings
// dialog, free of any window system: the Qt dialogs only move texts between
// these records and their controls.
//
//     debugger d;                                  // fields "1", "$c000", "$c000"
//     setmachine(d, &maincpu, &soundcpu, currentromset);
//     d.currentcpu = 0;
//     selectview(d, desk);
//     buildview(d);                                // d.m_regtext, d.m_lines, d.m_selected
//     d.m_stepcount = "10";                        // typed into the step field
//     if (stepcommand(d, desk)) show(d);           // ran and rebuilt the view
//
// The debugger is bound, once, to the romset loaded when it was opened. When
// that romset is closed or replaced its regions are freed, so from then on it
// reads no memory and runs nothing: the listing says "no romset loaded".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/cpu6502.h"
#include "games/games.h"

class CVemraApp;
class desktop;

// ---- debugger ----

struct debugger {
    cpu6502 *m_cpu = nullptr; // the CPU shown and driven: one of the next two
    cpu6502 *m_maincpu = nullptr;
    cpu6502 *m_soundcpu = nullptr;
    const romset *m_romset = nullptr; // only its clocks are used
    uint16_t m_viewaddr = 0;          // first line of the listing
    // Cycles into the video frame as the debugger counts them, and where
    // vertical blank and the frame end fall for each CPU.
    uint32_t m_maincount = 0, m_soundcount = 0;
    uint32_t m_mainvblank = 0, m_mainframe = 0;
    uint32_t m_soundvblank = 0, m_soundframe = 0;
    uint8_t currentcpu = 0xFF; // 0 main, 1 sound; 0xFF until the window is set up

    // The texts of the step, jump and break fields and the register panel.
    std::string m_stepcount = "1";
    std::string m_jumpaddr = "$c000";
    std::string m_regtext;
    std::string m_breakaddr = "$c000";

    // The 18-line listing built by buildview and the index of the line at pc
    // (-1: none leads to it).
    std::vector<std::string> m_lines;
    int m_selected = -1;
    // Each line's address and whether an exec breakpoint is set there.
    std::vector<uint16_t> m_lineaddrs;
    std::vector<bool> m_marks;

    // What the window was bound to when it opened: the loaded set's regions.
    // Null mainmem: nothing was loaded then.
    const uint8_t *m_mainmem = nullptr;
    const uint8_t *m_soundmem = nullptr;
    const uint8_t *m_opcodemem = nullptr;
};

enum { listinglines = 18 };
extern const char nomachinetext[]; // the listing's one line once the set is gone

// Binds the CPUs and the romset that is loaded now, derives the four frame
// thresholds from the clocks and starts both counts at 0.
void setmachine(debugger &d, cpu6502 *main, cpu6502 *sound, const romset *set);
// True while the romset bound by setmachine is still the loaded one.
bool machineloaded(const debugger &d);

// Binds m_cpu to the tab in currentcpu (a bad value is reported and becomes
// 0), makes it the core's current CPU and moves the view to its pc.
void selectview(debugger &d, desktop &desk);
// The tab change: currentcpu = index (low byte), selectview, buildview.
void selecttab(debugger &d, int index, desktop &desk);

// The refresh's data part: the register panel text and the listing.
void buildview(debugger &d);
std::string flagstring(uint8_t p);
int linenumber(const debugger &d);

// A field's text as the number commands read it: "$" or "0x"/"0X" as the
// very first characters select base 16, then strtol's rules, saturating to
// the signed 32-bit range. False for an empty text (the command does nothing).
bool readfield(const std::string &text, int32_t *value);
// The jump and break fields: a label of the debugger's tools (a word that
// starts with a letter, '.', '_' or '@', as parseaddress reads it), else
// readfield's number.
bool readaddressfield(const std::string &text, int32_t *value);

// Counts the cycles c of a successful cpurun into the selected CPU's frame;
// the main CPU's count drives the vertical-blank bit of port3.
void framebookkeeping(debugger &d, uint32_t c);

// The commands of the window. Each returns true when it rebuilt the view
// (buildview), which the window then shows; false when it did nothing visible.
// Runs at least the step field's cycles; a bad opcode or F1
// (desk.keystate(vk_f1), queried after each instruction that leaves cycles
// to run) ends it early.
bool stepcommand(debugger &d, desktop &desk);
// Stops at the target, just after an instruction that covered it, on a bad
// opcode, or when desk.keystate(vk_f1) reports F1 (queried once per
// instruction). Both bracket their run with desk.beginrun and desk.endrun.
bool breakcommand(debugger &d, desktop &desk);
bool jumpcommand(debugger &d);
// Step over: a JSR (or BRK) runs until it has returned, with every interrupt
// that comes in between; any other instruction runs as a step does, with an
// interrupt that comes first. Step out: runs until the current routine's
// RTS or RTI. Run to: until pc is the target (runtoline: the listing line's
// address). All of them end early on a hit, a bad opcode or F1.
bool stepovercommand(debugger &d, desktop &desk);
bool stepoutcommand(debugger &d, desktop &desk);
bool runtocommand(debugger &d, uint16_t target, desktop &desk);
bool runtolinecommand(debugger &d, int line, desktop &desk);
// One whole frame of the machine, both CPUs and the picture, as the
// scheduler runs it (to the end of a frame cut short).
bool framecommand(debugger &d, CVemraApp &app);
bool viewupcommand(debugger &d);
bool viewdowncommand(debugger &d);
bool resetcommand(debugger &d);
void irqcommand(debugger &d);
void nmicommand(debugger &d);

// ---- ROM viewer ----

enum { folderimage = 0, chipimage = 1 };

struct romtreeitem {
    std::string text;
    int image; // folderimage or chipimage
    std::vector<romtreeitem> children;
};

// Each set with its ROM files; a clone also holds an item of its parent with
// the parent's files whose offsets the clone does not replace. The top level
// is sorted alphabetically, children keep the table's order.
std::vector<romtreeitem> buildromtree(const romset *const *sets);

// ---- settings dialog ----

// The entries of the blitter box; the index is the blitter setting.
extern const char *const blitternames[2];

// Confirming the dialog: comboindex is the selected entry (-1: none),
// limitfps the check box (0 or 1). A different choice switches the blitter.
void settingsok(CVemraApp &app, int comboindex, int limitfps);
// The rewind check box: on keeps the last minute from now on, off forgets it.
void rewindsetting(CVemraApp &app, bool on);
// Replaces app.m_blitter by a new one of kind sel, carrying the palette over.
void switchblitter(CVemraApp &app, uint8_t sel);

// ---- input dialog ----

// The nine inputs as the dialog names them, in the order of the key codes,
// then rewind (held to run the game backwards), the dialog's rows.
enum : int { inputrows = 10, rewindrow = 9 };
extern const char *const inputtitles[inputrows];

// What the input dialog edits: a copy of the nine key codes and pad
// buttons and rewind's, and the capture in progress. Nothing reaches the
// application until applyinput (the dialog's OK).
struct inputbindings {
    uint8_t keys[inputrows] = {};
    uint8_t pads[inputrows] = {};
    int capture = -1;         // the input waiting for a key or button; -1: none
    bool capturepad = false;  // waiting for a pad button, not a key
    uint32_t padbaseline = 0; // pad buttons already held when the capture began
    std::string note;         // the dialog's note line
};

// The bindings the application has now.
inputbindings readinput(const CVemraApp &app);
// Starts waiting for a key (or a pad button) for input (a row, 0-9).
void startcapture(inputbindings &b, int input, bool pad);
// A key pressed while waiting (virtual-key code; 0 for a key that has none,
// named by keyname). Escape ends the capture and changes nothing; a key that
// has no code is refused and the capture goes on; a key bound to another
// input moves here and leaves that one without a key. True when a key was bound.
bool capturekey(inputbindings &b, int vkey, const std::string &keyname);
// The pads as held now (padheld), while waiting for a button: the first
// button pressed since the capture began is bound, moved from another input
// as keys are. True when a button was bound.
bool capturepadbutton(inputbindings &b, uint32_t held);
// Ends a capture without a change.
void cancelcapture(inputbindings &b);
// The keys and pad buttons of a first run.
void defaultinput(inputbindings &b);
// OK: the application takes the bindings; they are stored with the other
// settings (the 17 values and the pad group) by the next savesettings.
void applyinput(CVemraApp &app, const inputbindings &b);

// A key's name as the dialog shows it ("F1", "up arrow", "A"); "none" for 0.
std::string keyname(int vkey);

// The dialog's line about the pads connected now (gamepads::connected).
std::string padlisttext(const std::vector<std::string> &names);
// A pad button asked for with no pad connected (or the last one unplugged
// during the capture): nothing waits, and the note says why.
void nopadcapture(inputbindings &b);

// ---- DIP switch dialog ----

// The dialog's OK for the loaded set: the switches the board reads take the
// values given (the others keep theirs), the board reads them from now on,
// and the DIP store writes both banks.
void dipsok(CVemraApp &app, const dipbanks &banks, const uint8_t values[2]);

// ---- shortcuts ----

// The menu commands' keyboard shortcuts. keys is the combination as Qt reads
// it ("Ctrl+O"); vkey the key itself without its modifiers. Start and stop
// share their keys: only the one enabled takes them, so they act as one
// pause key. While a set runs, a combination whose key and modifiers are all
// bound to game inputs is the game's (gamekey); every other one stays a
// shortcut, so binding Q leaves Ctrl+Q to end the program.
struct shortcut {
    unsigned id;
    const char *keys;
    int vkey;
};
extern const shortcut shortcuts[];
extern const int shortcutcount;
// The shortcut keys of the command a key is the shortcut key of ("P"), or null.
const shortcut *shortcutofkey(int vkey);

// Modifiers held with a key, as bits.
enum : unsigned { mod_shift = 1, mod_ctrl = 2, mod_alt = 4, mod_meta = 8 };
// The modifiers of a shortcut's combination ("Ctrl+Shift+R": ctrl and shift).
unsigned shortcutmodifiers(const shortcut &s);
// A press of vkey with these modifiers held is the game's: vkey is one of the
// nine keys and every modifier held is one of them too. Pause never is: it
// stays the pause key, whatever P is.
bool gamekey(const uint8_t keys[9], int vkey, unsigned modifiers);
// The input dialog's word on the shortcuts of a key just bound, with all
// nine keys as they are now: those the game takes from now on while a set
// runs, and those with this key that stay shortcuts. Empty when the key is
// in no shortcut.
std::string shortcutnote(const uint8_t keys[9], int vkey);
