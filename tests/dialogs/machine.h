// A stand-in for a loaded romset: the host's regions allocated as a load
// would, both CPUs wired to handlers over mainmem and soundmem, and btime as
// the current set. The handlers count every access made while no region
// exists, which a closed set must never see.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "host/vemra.h"

struct fakemachine {
    fakemachine() { fresh(); }
    ~fakemachine() { close(); }
    fakemachine(const fakemachine &) = delete;
    fakemachine &operator=(const fakemachine &) = delete;

    // Bytes at an address of the main or the sound CPU.
    static void poke(uint8_t *mem, uint16_t address, std::initializer_list<uint8_t> bytes);
    static void vector(uint8_t *mem, uint16_t address, uint16_t target);
    // A main CPU program from the reset vector, reset: nested countdowns that
    // reach 0xC100 only after about 10^9 cycles.
    static void longloop();

    // New regions with btime loaded, both CPUs wired and zero.
    static void fresh();
    // What closeemu does to the regions; a new load allocates new ones.
    static void close();
    static void load(const romset *set);

    static int strayaccesses;
};
