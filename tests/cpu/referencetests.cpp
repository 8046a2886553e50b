// Random single instructions of every implemented opcode against the small
// reference model: registers, memory, cycles and, through the handlers, every
// access in order.
#include <cstring>
#include <random>
#include <string>

#include "tests/cpu/harness.h"

namespace {

// Each round runs one instruction on the reference, then the same one through cpurun, and compares
// the results. Memory equals the pristine image at the start of every round, so undoing the known
// writes must bring it back exactly.
class randomised : public bothpaths {};

TEST_P(randomised, EveryOpcodeAgreesWithTheReference) {
    // The seed is fixed for each parameter, so a failure repeats on the next run.
    std::mt19937 random(0x6502 + GetParam());
    auto byte = [&] { return uint8_t(random()); };
    std::vector<uint8_t> pristine(0x10000);
    for (uint8_t &b : pristine)
        b = byte();
    m.mem = pristine;
    const uint16_t edgepcs[] = {0xFFFD, 0xFFFE, 0xFFFF, 0x00FE, 0x07FF, 0x01FF};
    const uint8_t edgebytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};

    for (int op = 0; op < 256; op++) {
        if (!isa(op).implemented) continue;
        for (int n = 0; n < 300; n++) {
            regs in = {byte(), byte(), byte(), byte(), byte(), uint16_t(random())};
            // Rounds with n % 8 of 0, 6 or 7 keep the plain random state.
            if (n % 8 == 1) in.pc = edgepcs[random() % 6];
            if (n % 8 == 2) in.s = edgebytes[random() % 6];
            if (n % 8 == 3) in.x = in.y = edgebytes[random() % 6];
            // The casts wrap at 64K: pc 0xFFFF takes its operands from 0x0000 and 0x0001.
            const uint16_t touched[] = {in.pc, uint16_t(in.pc + 1), uint16_t(in.pc + 2)};
            m.mem[in.pc] = op;
            if (n % 8 == 4) m.mem[touched[1]] = edgebytes[random() % 6];
            // A high operand byte of 0xFF lets indexing run past the top of memory: 0xFFC0 + 0x50
            // is 0x0010.
            if (n % 8 == 5) m.mem[touched[2]] = 0xFF;
            SCOPED_TRACE(testing::Message()
                         << "opcode " << std::hex << op << " " << in << " operands "
                         << int(m.mem[touched[1]]) << " " << int(m.mem[touched[2]]));

            reference expected{m.mem, in, {}};
            ASSERT_TRUE(expected.step());
            std::vector<busaccess> writes;
            for (const busaccess &e : expected.log)
                if (e.kind == 'w') writes.push_back(e);

            setregs(m.cpu, in);
            // A random start also covers wrapping, where 0xFFFFFFFE plus 4 cycles gives 2 on both
            // sides of the check.
            m.cpu.cycles = random();
            uint32_t cyclesbefore = m.cpu.cycles;
            m.log.clear();
            uint32_t used = cpurun(1);

            ASSERT_EQ(used, expected.cycles);
            ASSERT_EQ(m.cpu.cycles, cyclesbefore + used);
            ASSERT_EQ(getregs(m.cpu), expected.r);
            ASSERT_EQ(curop, op);
            ASSERT_EQ(curpc(), in.pc);
            // With the parameter true, no access may reach a handler.
            if (GetParam()) {
                ASSERT_TRUE(m.log.empty());
            } else {
                ASSERT_EQ(m.log, expected.log);
            }
            // the last write to an address is what stays there
            for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
                bool later = false;
                // Walking back from the end up to w visits just the writes made after it.
                for (auto v = writes.rbegin(); v != w; ++v)
                    later |= v->address == w->address;
                if (!later) {
                    ASSERT_EQ(m.mem[w->address], w->value) << *w;
                }
            }
            for (const busaccess &w : writes)
                m.mem[w.address] = pristine[w.address];
            // The planted opcode and operands are not in the write log, so they are restored
            // separately.
            for (uint16_t address : touched)
                m.mem[address] = pristine[address];
            ASSERT_TRUE(m.mem == pristine) << "a write the reference did not make";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(cpu, randomised, testing::Bool(), pathname);

} // namespace
