// A 64 KiB memory behind recording handlers, and the test's own description
// of the instruction set, shared by the CPU and disassembler tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu6502.h"

struct busaccess {
    char kind; // 'o' opcode fetch, 'r' read, 'w' write, through the handlers
    uint16_t address;
    uint8_t value;
    bool operator==(const busaccess &other) const {
        return kind == other.kind && address == other.address && value == other.value;
    }
};
std::ostream &operator<<(std::ostream &out, const busaccess &access);

// The handlers serve the memory of the attached machine. Mapped, all 96 page
// entries point into that same memory and no handler may be called at all.
struct testmachine {
    cpu6502 cpu{};
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x10000);
    std::vector<busaccess> log;
    void (*onaccess)() = nullptr; // called inside every handler call
};

void attach(testmachine &machine, bool mapped);
uint8_t testopread(unsigned address);
uint8_t testread(unsigned address);
void testwrite(unsigned address, uint8_t value);

struct regs {
    uint8_t a, x, y, s, p;
    uint16_t pc;
    bool operator==(const regs &other) const {
        return a == other.a && x == other.x && y == other.y && s == other.s && p == other.p &&
               pc == other.pc;
    }
};
std::ostream &operator<<(std::ostream &out, const regs &r);
regs getregs(const cpu6502 &cpu);
void setregs(cpu6502 &cpu, const regs &r);

// Writes bytes from address on, wrapping at 0xFFFF.
void poke(std::vector<uint8_t> &mem, uint16_t address, std::initializer_list<uint8_t> bytes);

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

// Both access paths: false runs every access through the handlers, true maps all pages.
class bothpaths : public ::testing::TestWithParam<bool> {
  protected:
    testmachine m;
    void SetUp() override { attach(m, GetParam()); }
    // The accesses the handlers saw; mapped, there must be none.
    void expectlog(const std::vector<busaccess> &expected) {
        if (GetParam())
            EXPECT_TRUE(m.log.empty());
        else
            EXPECT_EQ(m.log, expected);
    }
};
std::string pathname(const ::testing::TestParamInfo<bool> &info);
