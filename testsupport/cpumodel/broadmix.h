// The broad mix (bench/cpu/broadmix.s) as the build assembled it, and the
// state one pass of it leaves on the reference model.
#pragma once

#include <cstdint>
#include <vector>

#include "testsupport/cpumodel/reference.h"

constexpr unsigned broadmixrom = 0xC000; // the image fills 0xC000-0xFFFF
constexpr unsigned broadmixram = 0x1000; // RAM is 0x0000-0x0FFF

// Zeros, then the program's image at broadmixrom.
void loadbroadmix(uint8_t *memory);
// Where a pass starts and ends: the reset vector's target.
uint16_t broadmixmain();

struct broadmixpass {
    const char *error = nullptr; // what went wrong on the model, else null
    std::vector<uint8_t> mem;    // memory and registers at the end of a pass
    regs r{};
    uint32_t cycles = 0; // of one pass
    uint64_t instructions = 0;
};

// The reference model from reset through two passes: the state at the end of
// the second, which must be exactly that at the end of the first.
broadmixpass broadmixreference();
