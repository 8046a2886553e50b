// A 64 KiB memory behind recording handlers, shared by the CPU and
// disassembler tests; the tests' own description of the instruction set and
// the reference model come from model/.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpu6502.h"
#include "testsupport/cpumodel/reference.h"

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

std::ostream &operator<<(std::ostream &out, const regs &r);
regs getregs(const cpu6502 &cpu);
void setregs(cpu6502 &cpu, const regs &r);

// Writes bytes from address on, wrapping at 0xFFFF.
void poke(std::vector<uint8_t> &mem, uint16_t address, std::initializer_list<uint8_t> bytes);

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
