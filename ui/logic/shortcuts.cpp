/*
 * Holds the menu's shortcut table and decides who gets a press when its key is also bound to a
 * game input. gamekey settles a single combination; shortcutnote puts each entry that uses a newly
 * bound key through it and words what is lost and what stays. An entry stores its modifiers only
 * in its text, from which shortcutmodifiers reads them, so their spelling must match the prefixes
 * in modifierkeys.
 */
#include <string>
#include <vector>

#include "host/vemra.h"
#include "ui/logic/uilogic.h"

// None is a default game key (F1-F4, the arrows, space); Escape, which
// leaves fullscreen, is the one key that can never be bound.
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
    // Alt with either Enter key; the main one is named first, as players
    // name it.
    {id_view_fullscreen, "F11", 0x7A},
    {id_view_fullscreen, "Alt+Enter", 0x0D},
    {id_view_fullscreen, "Alt+Return", 0x0D},
};
const int shortcutcount = sizeof shortcuts / sizeof *shortcuts;

// Modifiers are not compared and the first entry in table order wins: 'P' finds the plain "P" of
// the start command, never "Ctrl+Shift+P".
const shortcut *shortcutofkey(int vkey) {
    for (const shortcut &s : shortcuts)
        if (s.vkey == vkey) return &s;
    return nullptr;
}

namespace {

const int vk_pause = 0x13;

const struct {
    unsigned bit;
    const char *name;
    int vkey;
} modifierkeys[] = {
    {mod_shift, "Shift+", 0x10},
    {mod_ctrl, "Ctrl+", 0x11},
    {mod_alt, "Alt+", 0x12},
    {mod_meta, "Meta+", 0x5B},
};

bool bound(const uint8_t keys[9], int vkey) {
    for (int i = 0; i < 9; i++)
        if (keys[i] == vkey) return true;
    return false;
}

std::string joined(const std::vector<std::string> &texts) {
    std::string out;
    for (const std::string &t : texts)
        out += (out.empty() ? "" : ", ") + t;
    return out;
}

} // namespace

unsigned shortcutmodifiers(const shortcut &s) {
    unsigned modifiers = 0;
    std::string keys = s.keys;
    // Passes repeat until no prefix is removed, so modifiers may stand in any order.
    // "Ctrl+Shift+R" loses "Ctrl+" in the first pass and "Shift+" in the second, giving 2 | 1 = 3.
    for (bool more = true; more;) {
        more = false;
        for (const auto &m : modifierkeys) {
            const std::string name = m.name;
            if (keys.compare(0, name.size(), name) == 0 && keys.size() > name.size()) {
                modifiers |= m.bit;
                keys.erase(0, name.size());
                more = true;
            }
        }
    }
    return modifiers;
}

bool gamekey(const uint8_t keys[9], int vkey, unsigned modifiers) {
    // Rows without a key hold 0, so a vkey of 0 has to be refused before bound would match one of
    // them.
    if (vkey <= 0 || vkey > 255 || vkey == vk_pause || !bound(keys, vkey)) return false;
    for (const auto &m : modifierkeys)
        if ((modifiers & m.bit) && !bound(keys, m.vkey)) return false;
    return true;
}

std::string shortcutnote(const uint8_t keys[9], int vkey) {
    std::vector<std::string> taken, kept;
    for (const shortcut &s : shortcuts) {
        const unsigned modifiers = shortcutmodifiers(s);
        bool withkey = s.vkey == vkey;
        for (const auto &m : modifierkeys)
            if ((modifiers & m.bit) && m.vkey == vkey) withkey = true;
        if (!withkey) continue;
        const bool game = gamekey(keys, s.vkey, modifiers);
        // A bound modifier changes nothing for a combination whose key is free.
        if (!game && s.vkey != vkey) continue;
        std::vector<std::string> &list = game ? taken : kept;
        // Start and stop both list "P", which should be named once. Binding P with Ctrl unbound
        // gives "while a set runs the key is no longer the shortcut P; Ctrl+Shift+P stays a
        // shortcut".
        bool seen = false;
        for (const std::string &t : list)
            seen = seen || t == s.keys;
        if (!seen) list.push_back(s.keys);
    }
    std::string note;
    if (!taken.empty())
        note = std::string("while a set runs the key is no longer the shortcut") +
               (taken.size() > 1 ? "s " : " ") + joined(taken);
    if (!kept.empty())
        note += (note.empty() ? "" : "; ") + joined(kept) + (kept.size() > 1 ? " stay" : " stays") +
                (kept.size() > 1 ? " shortcuts" : " a shortcut");
    return note;
}
