// The call stack of a CPU: the return addresses that a JSR or an interrupt
// left on its stack page, found by reading the page from the stack pointer
// up, innermost first, each named by the label at or before it.
//
//     for (const stackframe &f : callstack(&maincpu, debugtools.labels))
//         show(f.text);     // "waitvblank+4  interrupted (p 24)" ...
//
// The stack holds no record of what pushed each byte, so a word counts as a
// JSR's return address when the instruction two bytes before where it
// points is a JSR, and three bytes count as an interrupt's when the first is
// a status byte (bit 5 set) and the address after it lies in code; any other
// byte is data a routine pushed, and is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/cpu6502.h"
#include "debug/debugtools.h"

struct stackframe {
    uint16_t at = 0;        // the stack address of the frame's lowest byte
    bool interrupt = false; // pushed by an interrupt (or a BRK), else by a JSR
    uint16_t returnto = 0;  // where RTS or RTI goes on
    uint16_t code = 0;      // the JSR, or the instruction the interrupt came before
    uint8_t p = 0;          // an interrupt's pushed status
    std::string text;       // "mainloop+2  jsr waitvblank" or "waitvblank+4  interrupted"
};

// The frames of cpu's stack, innermost first; none while no set is loaded.
std::vector<stackframe> callstack(cpu6502 *cpu, const labelset &labels);

// An address by the nearest label at or below it, within $400, passing
// over local ones (@name): "name+N", "name", or "$C23E" when none is near.
std::string nearlabel(const labelset &labels, uint16_t address);
