// A machine for the games library as the host would set it up: every region
// allocated at exactly its size (so a sanitizer sees any access past it), a
// main CPU context, the four port bytes, and a gameinfo whose services record
// what the library asks of the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "games/games.h"

struct colour {
    int index;
    uint8_t r, g, b;
};

// What the library called back, and the program counters it is shown.
struct hostrecord {
    std::vector<std::string> log; // formatted messages, in order
    std::vector<colour> colours;  // setcolor calls, in order
    uint16_t pc = 0;              // curpc()
    uint16_t next = 0;            // nextpc()
};
extern hostrecord host;

struct machine {
    std::vector<uint8_t> mainmem, soundmem, opcodemem, gfxrom, bgtiles, bgmap;
    cpu6502 maincpu{}, soundcpu{};
    uint8_t port0 = 0xFF, port1 = 0xFF, port2 = 0xFF, port3 = 0x80;
    gameinfo info{};

    explicit machine(const romset *set);
};

// Loads a set the way the host does: regions, setgameinfo, loaddips, init.
class boardtest : public ::testing::Test {
  protected:
    void SetUp() override { load("btime"); }
    void load(const std::string &name, regkey *dips = nullptr);

    // The loaded set's handlers.
    uint8_t read(unsigned address) { return set->mainread(address); }
    void write(unsigned address, uint8_t value) { set->mainwrite(address, value); }
    uint8_t soundread(unsigned address) { return set->soundread(address); }
    void soundwrite(unsigned address, uint8_t value) { set->soundwrite(address, value); }

    // Latches are reached through the main CPU's writes, as a game sets them.
    void latches(uint8_t screenflip, uint8_t bgctrl) {
        write(0x4002, screenflip);
        write(0x4004, bgctrl);
    }

    const romset *set = nullptr;
    std::unique_ptr<machine> m;
};
