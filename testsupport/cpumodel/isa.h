// The tests' own description of the 6502 instruction set, written from the
// instruction descriptions and kept apart from the core's tables: mnemonic,
// mode and base cycles of every documented opcode.
#pragma once

#include <cstdint>

// Modes of the instruction-set table; imp holds implied and accumulator.
enum opmode { imm, zp, zpx, zpy, abso, abx, aby, izx, izy, imp, rel, ind, modecount };
enum opkind { reads, stores, modifies, other };

struct opinfo {
    bool implemented;
    const char *mnemonic; // lower case
    opmode mode;
    uint8_t cycles;
    opkind kind;
    bool pagecross; // takes a cycle more when the indexed address crosses a page
};
const opinfo &isa(uint8_t op);
int opcodeof(const char *mnemonic, opmode mode); // -1 when there is none
unsigned modelength(opmode mode);
