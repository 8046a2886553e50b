// The board's handlers under the real 6502 core, wired as the host wires
// them: the CPU's own curpc and nextpc drive the opcode decoding.
#include <gtest/gtest.h>

#include "cpu/cpu6502.h"
#include "tests/games/board.h"

namespace {

class withcpu : public boardtest {
  protected:
    void start(unsigned pc) {
        m->info.curpc = curpc;
        m->info.nextpc = nextpc;
        m->maincpu.opread = set->mainread;
        m->maincpu.read = set->mainread;
        m->maincpu.write = set->mainwrite;
        m->mainmem[0xFFFC] = uint8_t(pc);
        m->mainmem[0xFFFD] = uint8_t(pc >> 8);
        m->opcodemem = m->mainmem; // the host's copy after loading
        selectcpu(&m->maincpu);
        cpureset();
    }
    void step(int instructions) {
        for (int i = 0; i < instructions; i++)
            ASSERT_EQ(cpurun(1) & 0x80000000u, 0u) << "unimplemented opcode at " << m->maincpu.pc;
    }
};

// 0x6C (JMP indirect) as stored decodes to 0xE8 (INX): the CPU runs INX only
// where a write made it decode the byte.
TEST_F(withcpu, writesDecodeTheNextOpcodeAndCallTargets) {
    const uint8_t program[] = {
        0xA9, 0x00,       // C100 LDA #$00
        0x85, 0x10,       // C102 STA $10: continues at C104, which decodes
        0x6C,             // C104 INX once decoded
        0x20, 0x0C, 0xD1, // C105 JSR $D10C: its stack writes decode the target
        0xEA,             // C108 NOP
    };
    for (unsigned i = 0; i < sizeof program; i++)
        m->mainmem[0xC100 + i] = program[i];
    m->mainmem[0xD10C] = 0x6C; // INX once decoded
    m->mainmem[0xD10D] = 0x60; // RTS
    start(0xC100);
    step(6); // LDA, STA, INX, JSR, INX, RTS
    EXPECT_EQ(m->maincpu.x, 2);
    EXPECT_EQ(m->maincpu.pc, 0xC108);
    EXPECT_EQ(m->opcodemem[0xC104], 0xE8);
    EXPECT_EQ(m->opcodemem[0xD10C], 0xE8);
    EXPECT_EQ(m->mainmem[0xC104], 0x6C); // data reads still see the ROM byte
    EXPECT_TRUE(host.log.empty());
}

// The page mapping serves RAM and ROM directly; the mirror, the ports and
// the palette reach the handlers.
TEST_F(withcpu, readsAndWritesThroughTheMap) {
    const uint8_t program[] = {
        0xA9, 0x77,       // C000 LDA #$77
        0x8D, 0x01, 0x18, // C002 STA $1801 (video RAM 0x1020)
        0xAE, 0x20, 0x10, // C005 LDX $1020
        0xAD, 0x03, 0x40, // C008 LDA $4003
        0x8D, 0x05, 0x0C, // C00B STA $0C05: palette entry 5
    };
    for (unsigned i = 0; i < sizeof program; i++)
        m->mainmem[0xC000 + i] = program[i];
    m->port3 = 0x80;
    start(0xC000);
    step(5);
    EXPECT_EQ(m->maincpu.x, 0x77);
    EXPECT_EQ(m->maincpu.a, 0xBF); // vertical blank bit and dip1 0x3F
    ASSERT_EQ(host.colours.size(), 1u);
    EXPECT_EQ(host.colours[0].index, 5);
    EXPECT_EQ(m->mainmem[0x0C05], 0x40);
    EXPECT_TRUE(host.log.empty());
}

} // namespace
