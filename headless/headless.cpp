/*
 * Feeds scripted input to the app and collects what it says, with no window. The pad's poll and
 * the desktop's keystate both take a cursor's mask for the frame being emulated and turn its set
 * bits into buttons, stick positions or held keys. Message boxes are kept in boxes and printed if
 * there is a stream. The factory makes a memblitter for whatever kind is asked, which is what
 * memblitterof's unchecked cast rests on.
 */
#include "headless/headless.h"

namespace {

blitter *makememblitter(int kind) {
    (void)kind;
    return new memblitter;
}

} // namespace

padstate scriptpads::poll() {
    padstate pad;
    unsigned held = m_script.mask(*m_frame);
    for (int i = 0; i < padscriptcount; i++) {
        if (!(held >> i & 1)) continue;
        const char *name = padscriptnames[i];
        int button = padbuttonbyname(name);
        if (button != pad_none) {
            pad.buttons |= padbit(button);
            continue;
        }
        // The stick pushed fully: leftx-, leftx+, lefty-, lefty+.
        int16_t &axis = name[4] == 'x' ? pad.leftx : pad.lefty;
        // In "leftx-" name[4] is 'x' and name[5] is '-', giving leftx = -32768. If both directions
        // are held, the later one in padscriptnames wins.
        axis = name[5] == '-' ? -32768 : 32767;
    }
    return pad;
}

void headlessdesktop::setkeys(const keyscript &script, const keycodes &codes) {
    m_script = keyscriptcursor(script);
    m_codes = codes;
}

void headlessdesktop::messagebox(const char *text, const char *caption, unsigned flags) {
    (void)flags;
    std::string line = std::string(caption) + ": " + text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    boxes.push_back(line);
    if (m_out) fprintf(m_out, "%s\n", line.c_str());
}

int headlessdesktop::keystate(int vkey) {
    // Two inputs may share a key; either one held makes it down.
    unsigned held = m_script.mask(framefrom ? *framefrom : frame);
    for (int i = 0; i < inputcount; i++) {
        const uint8_t *code = m_codes.codes[i];
        if (code && *code == vkey && (held >> i & 1)) return 1;
    }
    return 0;
}

uifactory headlessui() { return {makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr}; }

memblitter &memblitterof(CVemraApp &app) { return *static_cast<memblitter *>(app.m_blitter); }
