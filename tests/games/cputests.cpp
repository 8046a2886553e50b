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
            ASSERT_EQ(cpurun(1) & cpustopped, 0u) << "unimplemented opcode at " << m->maincpu.pc;
    }
};

// 0x6C (JMP indirect) as stored decodes to 0xE8 (INX): the CPU runs INX only
// where a write made it decode the byte.
TEST_F(withcpu, WritesDecodeTheNextOpcodeAndCallTargets) {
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
TEST_F(withcpu, ReadsAndWritesThroughTheMap) {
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

// The sound CPU's program ROM is direct, and everything else it does goes
// through soundread and soundwrite: the run gives the same values, cycles and
// log lines as with no page entries at all, every access through the handlers.
TEST_F(withcpu, TheSoundCpuRunsAsIfEveryAccessReachedItsHandlers) {
    const uint8_t program[] = {
        0xA9, 0x5A,       // F000 LDA #$5A
        0x85, 0x10,       // F002 STA $10       RAM
        0xA5, 0x10,       // F004 LDA $10
        0xAD, 0x00, 0xA0, // F006 LDA $A000     the latch
        0x85, 0x11,       // F009 STA $11
        0xAD, 0x00, 0x04, // F00B LDA $0400     unmapped, in RAM's page
        0x85, 0x12,       // F00E STA $12
        0xAD, 0xFF, 0x07, // F010 LDA $07FF     unmapped, in RAM's page
        0xAD, 0x00, 0xF8, // F013 LDA $F800     ROM, the other page
        0x85, 0x13,       // F016 STA $13
        0x8D, 0x00, 0x20, // F018 STA $2000     ignored
        0x8D, 0x00, 0x04, // F01B STA $0400     bad write
        0x8D, 0x00, 0xF0, // F01E STA $F000     bad write, the ROM keeps its byte
        0x4C, 0xFD, 0xF7, // F021 JMP $F7FD
    };
    const uint8_t pageend[] = {
        0xAD, 0x10, 0x00, // F7FD LDA $0010     the last bytes of page 30
        0xEE, 0x10, 0x00, // F800 INC $0010
        0x4C, 0x00, 0x10, // F803 JMP $1000     fetches 0 (BRK) from unmapped space
    };
    const uint8_t ram[] = {
        0xAD, 0x01, 0xF0, // 0300 LDA $F001     code in RAM reading ROM
        0x02,             // 0303 stops
    };
    struct outcome {
        uint32_t used;
        uint8_t a, x, y, s, p;
        uint16_t pc;
        std::vector<uint8_t> soundmem;
        std::vector<std::string> log;
    };
    auto run = [&](bool pages) {
        load("btime");
        std::copy(std::begin(program), std::end(program), m->soundmem.begin() + 0xF000);
        std::copy(std::begin(pageend), std::end(pageend), m->soundmem.begin() + 0xF7FD);
        std::copy(std::begin(ram), std::end(ram), m->soundmem.begin() + 0x0300);
        const uint8_t vectors[] = {0x00, 0xF0, 0x00, 0xF0, 0x00, 0x03}; // BRK goes to 0x0300
        std::copy(std::begin(vectors), std::end(vectors), m->soundmem.begin() + 0xFFFA);
        m->info.curpc = curpc;
        m->info.nextpc = nextpc;
        cpu6502 &cpu = m->soundcpu;
        cpu.opread = cpu.read = set->soundread;
        cpu.write = set->soundwrite;
        if (!pages)
            for (int n = 0; n < 32; n++)
                cpu.oppage[n] = cpu.readpage[n] = cpu.writepage[n] = nullptr;
        write(0x4003, 0x3C); // the latch
        host.log.clear();
        selectcpu(&cpu);
        cpureset();
        outcome o;
        o.used = cpurun(1000);
        o.a = cpu.a, o.x = cpu.x, o.y = cpu.y, o.s = cpu.s, o.p = cpu.p, o.pc = cpu.pc;
        o.soundmem = m->soundmem;
        o.log = host.log;
        return o;
    };
    outcome direct = run(true), handled = run(false);
    EXPECT_EQ(direct.used, handled.used);
    EXPECT_EQ(direct.used & cpustopped, cpustopped);
    EXPECT_EQ(direct.pc, 0x0303);
    EXPECT_EQ(direct.a, 0x5A); // the byte at F001
    EXPECT_EQ(std::vector<uint8_t>({direct.a, direct.x, direct.y, direct.s, direct.p}),
              std::vector<uint8_t>({handled.a, handled.x, handled.y, handled.s, handled.p}));
    EXPECT_EQ(direct.pc, handled.pc);
    EXPECT_TRUE(direct.soundmem == handled.soundmem);
    EXPECT_EQ(direct.soundmem[0x10], 0x5B);
    EXPECT_EQ(direct.soundmem[0x11], 0x3C);
    EXPECT_EQ(direct.soundmem[0x12], 0x00);
    EXPECT_EQ(direct.soundmem[0x13], 0xEE);
    EXPECT_EQ(direct.log, handled.log);
    EXPECT_EQ(direct.log, (std::vector<std::string>{
                              "sound: read from unmapped space at 0400",
                              "sound: read from unmapped space at 07FF",
                              "sound: bad write to 0400, value = EE (pc = F01B)\n",
                              "sound: bad write to F000, value = EE (pc = F01E)\n",
                              "sound: read from unmapped space at 1000",
                          }));
}

} // namespace
