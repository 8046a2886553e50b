#include "host/vemra.h"
#include "ui/logic/uilogic.h"

// None is a default game key (F1-F4, the arrows, space) or a key the window
// keeps for itself (F11, Alt+Enter, Escape).
const shortcut shortcuts[] = {
    {id_file_open, "Ctrl+O", 'O'},
    {id_app_exit, "Ctrl+Q", 'Q'},
    {id_emu_start, "Pause", 0x13},
    {id_emu_start, "P", 'P'},
    {id_emu_stop, "Pause", 0x13},
    {id_emu_stop, "P", 'P'},
    {id_emu_reset, "F9", 0x78},
    {id_emu_hardreset, "Shift+F9", 0x78},
    {id_view_debugger, "Ctrl+D", 'D'},
    {id_file_savescreenshot, "F12", 0x7B},
    {id_emu_savestate, "F5", 0x74},
    {id_emu_loadstate, "F7", 0x76},
    {id_emu_recordinputs, "Ctrl+R", 'R'},
    {id_emu_stoprecording, "Ctrl+Shift+R", 'R'},
    {id_emu_playrecording, "Ctrl+Shift+P", 'P'},
    // Slot N is Ctrl+N.
    {id_emu_slot0 + 0, "Ctrl+0", '0'},
    {id_emu_slot0 + 1, "Ctrl+1", '1'},
    {id_emu_slot0 + 2, "Ctrl+2", '2'},
    {id_emu_slot0 + 3, "Ctrl+3", '3'},
    {id_emu_slot0 + 4, "Ctrl+4", '4'},
    {id_emu_slot0 + 5, "Ctrl+5", '5'},
    {id_emu_slot0 + 6, "Ctrl+6", '6'},
    {id_emu_slot0 + 7, "Ctrl+7", '7'},
    {id_emu_slot0 + 8, "Ctrl+8", '8'},
    {id_emu_slot0 + 9, "Ctrl+9", '9'},
};
const int shortcutcount = sizeof shortcuts / sizeof *shortcuts;

const shortcut *shortcutofkey(int vkey) {
    for (const shortcut &s : shortcuts)
        if (s.vkey == vkey) return &s;
    return nullptr;
}
