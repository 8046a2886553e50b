// The logic behind the ROM viewer, the settings, input and DIP switch dialogs
// and the menu's shortcuts, free of any window system: the Qt dialogs only
// move texts between these records and their controls. The debugger's logic
// lives in debug/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/cpu6502.h"
#include "games/games.h"

class CVemraApp;
class desktop;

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
// then rewind (held to run the game backwards), then fast forward, slow
// motion and frame advance (held) and the input display (pressed: shown or
// hidden), in the order of speedkeys: the dialog's rows.
enum : int { inputrows = 14, rewindrow = 9, speedrow = 10 };
extern const char *const inputtitles[inputrows];

// What the input dialog edits: a copy of the nine key codes and pad
// buttons, rewind's and the speeds', and the capture in progress. Nothing reaches the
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

// The input display's line for the inputs of a frame (a key script's mask):
// the joystick's directions, then the buttons held ("up right button coin A");
// "-" when none is.
std::string inputdisplaytext(unsigned held);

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
