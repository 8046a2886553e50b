/*
 * Implements the fakes and helpers the host tests share. The blitter counts its calls and keeps
 * palette and frame in plain arrays, while the factory from fakeui notes each object it makes in
 * the global madebyui, where tests find it. madebyui holds plain pointers and deletes nothing.
 */
#include "hostfixtures.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

int fakeblitter::init(int, int, int, windowhandle w) {
    inits++;
    window = w;
    return initresult;
}

void fakeblitter::setcolor(int index, uint8_t r, uint8_t g, uint8_t b) {
    setcolors++;
    // The call is counted first, so an index outside 0 to 255 still shows in setcolors but leaves
    // the palette alone.
    if (index < 0 || index > 255) return;
    palette[index][0] = r;
    palette[index][1] = g;
    palette[index][2] = b;
}

void fakeblitter::getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) {
    getcolors++;
    *r = palette[index][0];
    *g = palette[index][1];
    *b = palette[index][2];
}

uint8_t *fakeblitter::framestart() {
    framestarts++;
    return nullframe ? nullptr : framebuffer.data();
}

tempdir::tempdir() {
    char pattern[] = "/tmp/vemrahostXXXXXX";
    const char *made = mkdtemp(pattern);
    // If no folder could be made the path stays empty, and the destructor then removes nothing.
    dir = made ? made : "";
}

tempdir::~tempdir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

std::vector<zipitem> setentries(const romset *set, uint8_t base) {
    // The tag is cut to a byte: base 0x10 gives image 4 the tag 0x14.
    std::vector<zipitem> items =
        setimages(set, [base](int image, unsigned) { return uint8_t(base + image); });
    for (zipitem &item : items)
        item.deflate = true;
    return items;
}

uilog madebyui;

uifactory fakeui() {
    uifactory ui = {};
    ui.makeblitter = [](int kind) -> blitter * {
        madebyui.blitterkinds.push_back(kind);
        madebyui.blitter = new fakeblitter;
        return madebyui.blitter;
    };
    ui.makemessages = [](CVemraApp &) -> messagesview * {
        madebyui.messages = new fakemessages;
        return madebyui.messages;
    };
    ui.makedebugger = [](CVemraApp &) -> debuggerview * {
        madebyui.debugger = new fakedebugger;
        return madebyui.debugger;
    };
    return ui;
}

std::string sessionmenu(const fakedesktop &desk) {
    const unsigned ids[6] = {id_emu_start,     id_emu_stop,      id_emu_reset,
                             id_emu_hardreset, id_view_debugger, id_view_dipswitches};
    std::string states;
    for (unsigned id : ids)
        states += desk.isenabled(id) ? 'E' : '-';
    return states;
}
