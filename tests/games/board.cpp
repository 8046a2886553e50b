/*
 * Builds a machine for the games library and records what the library asks of its host. The
 * callbacks carry no context pointer, so they share the global host, which load() clears for each
 * set.
 */
#include "tests/games/board.h"

#include <cstdarg>
#include <cstdio>

hostrecord host;

namespace {

void recordcolour(int index, uint8_t r, uint8_t g, uint8_t b) {
    host.colours.push_back({index, r, g, b});
}

uint16_t recordedpc() { return host.pc; }

uint16_t recordednext() { return host.next; }

void recordlog(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    host.log.push_back(text);
}

} // namespace

machine::machine(const romset *set)
    : mainmem(mainmemsize), soundmem(soundmemsize), opcodemem(opcodememsize), gfxrom(gfxromsize),
      bgtiles(bgtilessize), bgmap(bgmapsize) {
    info.maincpu = &maincpu;
    info.soundcpu = &soundcpu;
    info.romset = set;
    // The library gets raw pointers into this object's vectors, so the vectors must not be
    // resized, nor the machine copied or moved, while it is in use.
    info.mainmem = mainmem.data();
    info.soundmem = soundmem.data();
    info.opcodemem = opcodemem.data();
    info.gfxrom = gfxrom.data();
    info.bgtiles = bgtiles.data();
    info.bgmap = bgmap.data();
    info.port0 = &port0;
    info.port1 = &port1;
    info.port2 = &port2;
    info.port3 = &port3;
    info.setcolor = recordcolour;
    info.curpc = recordedpc;
    info.nextpc = recordednext;
    info.logmsg = recordlog;
}

void boardtest::load(const std::string &name, regkey *dips) {
    set = setnamed(name.c_str());
    ASSERT_NE(set, nullptr) << name;
    m = std::make_unique<machine>(set);
    // Cleared before setgameinfo(), so messages and colours from loaddips() and init() are kept
    // for the test.
    host = hostrecord();
    setgameinfo(&m->info);
    loaddips(dips);
    set->init();
}
