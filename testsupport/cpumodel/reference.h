// A small reference model of the 6502 written from the instruction
// descriptions, with none of the core's shortcuts: one instruction at a time
// from a plain memory, every access logged in order. The CPU tests check the
// core against it instruction by instruction; the broad-mix benchmark and its
// test run whole programs on it to know the state the core must reach.
#pragma once

#include <cstdint>
#include <vector>

#include "testsupport/cpumodel/isa.h"

struct busaccess {
    char kind; // 'o' opcode fetch, 'r' read, 'w' write, through the handlers
    uint16_t address;
    uint8_t value;
    bool operator==(const busaccess &other) const {
        return kind == other.kind && address == other.address && value == other.value;
    }
};

struct regs {
    uint8_t a, x, y, s, p;
    uint16_t pc;
    bool operator==(const regs &other) const {
        return a == other.a && x == other.x && y == other.y && s == other.s && p == other.p &&
               pc == other.pc;
    }
};

// One instruction: its accesses go to log, writes are only logged.
struct reference {
    const std::vector<uint8_t> &mem;
    regs r;
    std::vector<busaccess> log;
    uint32_t cycles = 0;

    uint8_t read(unsigned address) {
        address &= 0xFFFF;
        log.push_back({'r', uint16_t(address), mem[address]});
        return mem[address];
    }
    void write(unsigned address, uint8_t value) { log.push_back({'w', uint16_t(address), value}); }
    uint8_t operand() { return read(r.pc++); }
    bool flag(uint8_t mask) const { return r.p & mask; }
    void setflag(uint8_t mask, bool on) { r.p = on ? (r.p | mask) : (r.p & ~mask); }
    void setnz(uint8_t v) {
        setflag(0x80, v & 0x80);
        setflag(0x02, v == 0);
    }
    void push(uint8_t v) { write(0x100 + r.s--, v); }
    uint8_t pull() { return read(0x100 + ++r.s); }

    // False, with nothing done, on an opcode the model has no rule for.
    bool step();
};

// A whole machine on the model: 64 KiB of plain RAM that takes every write.
struct referencemachine {
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x10000);
    regs r{};
    uint64_t cycles = 0;
    // The last instruction's accesses and cycles.
    std::vector<busaccess> log;
    uint32_t stepcycles = 0;

    // The state cpureset leaves: registers cleared, s 0xFF, p 0x24, pc from 0xFFFC.
    void reset();
    // One instruction with its writes applied; false on an unimplemented opcode.
    bool step();
};
