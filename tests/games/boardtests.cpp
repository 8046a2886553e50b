// The btime board's memory maps, palette, latches, page mapping and the
// opcode decoding of its main CPU.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/games/board.h"

namespace {

// Drives the board's main and sound CPU handlers one access at a time and checks the outcome in
// four places: the returned byte, the memory images, the host's log and its colour calls. A main
// CPU write can also change the separate opcode image, depending on the pc and next pc that the
// host reports, so the decoding tests set both before writing. Log and colour lists accumulate,
// which is why loops clear them before each access. Expected log lines are compared whole, down to
// the trailing newline.
std::string hex4(unsigned v) {
    // A 16-bit address needs four digits and a NUL; snprintf would cut anything longer than seven
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

// The read messages carry no newline, unlike the write messages built below, and the exact
// comparison depends on that.
std::string unmappedmain(unsigned a) { return "main: read from unmapped space at " + hex4(a); }
std::string unmappedsound(unsigned a) { return "sound: read from unmapped space at " + hex4(a); }

std::string badwrite(const char *cpu, unsigned a, unsigned v, unsigned pc) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: bad write to %04X, value = %02X (pc = %04X)\n", cpu, a, v,
                  pc);
    return text;
}

using mainmap = boardtest;

TEST_F(mainmap, UnmappedReadsLogTheAddressAndGiveZero) {
    // The values sit on the edges of the unmapped ranges. 0x0C10 to 0x0FFF belongs here for reads
    // although writes there are stored.
    const unsigned addresses[] = {0x0800, 0x0BFF, 0x0C00, 0x0C05, 0x0C0F, 0x0C10, 0x0FFF,
                                  0x2000, 0x3FFF, 0x4005, 0x8000, 0xB000, 0xBFFF};
    for (unsigned a : addresses) {
        host.log.clear();
        // A planted non-zero byte shows that the 0 comes from the handler and not from memory that
        // happens to be empty.
        m->mainmem[a] = 0x99;
        EXPECT_EQ(read(a), 0) << hex4(a);
        EXPECT_EQ(host.log, std::vector<std::string>{unmappedmain(a)}) << hex4(a);
    }
}

TEST_F(mainmap, TransposedMirrorsReadVideoAndColourRam) {
    // 7 is odd, so the bytes within one 256-byte block all differ; i * 7 repeats from block to
    // block, and i >> 8 shifts each block by one to tell them apart.
    for (unsigned i = 0; i < 0x800; i++)
        m->mainmem[0x1000 + i] = uint8_t(i * 7 + (i >> 8));
    // A mirror swaps the low five bits of the offset with the next five. For 0x1843 the offset
    // 0x43 is 00010 00011, which becomes 00011 00010 = 0x62, hence 0x1062. 0x1800 mirrors 0x1000
    // and 0x1C00 mirrors 0x1400.
    const struct {
        unsigned mirror, direct;
    } cases[] = {
        {0x1801, 0x1020}, {0x1820, 0x1001}, {0x1800, 0x1000}, {0x1BFF, 0x13FF},
        {0x1843, 0x1062}, {0x1C01, 0x1420}, {0x1C20, 0x1401}, {0x1FFE, 0x17DF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.mirror), m->mainmem[c.direct]) << hex4(c.mirror);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(mainmap, PortsAndDipSwitches) {
    m->port0 = 0x12;
    m->port1 = 0x34;
    m->port2 = 0x56;
    EXPECT_EQ(read(0x4000), 0x12);
    EXPECT_EQ(read(0x4001), 0x34);
    EXPECT_EQ(read(0x4002), 0x56);

    // Defaults: dip1 0x3F, dip2 0x1F; 0x4003 ORs the vertical-blank bit in.
    m->port3 = 0x80;
    EXPECT_EQ(read(0x4003), 0xBF);
    m->port3 = 0x00;
    EXPECT_EQ(read(0x4003), 0x3F);
    EXPECT_EQ(read(0x4004), 0x1F);
    EXPECT_TRUE(host.log.empty());
}

// Writes that land in mainmem, each at exactly one place.
TEST_F(mainmap, StoredWrites) {
    // The mirror rows use the same swap as reads: 0x1FE0 has offset 11111 00000, which becomes
    // 00000 11111 = 0x1F, so the byte lands at 0x141F.
    const struct {
        unsigned address, stored;
    } cases[] = {
        {0x0000, 0x0000}, {0x03FF, 0x03FF}, {0x0400, 0x0400}, {0x07FF, 0x07FF},
        {0x0C10, 0x0C10}, {0x0FFF, 0x0FFF}, {0x1000, 0x1000}, {0x13FF, 0x13FF},
        {0x1400, 0x1400}, {0x17FF, 0x17FF}, {0x1801, 0x1020}, {0x1820, 0x1001},
        {0x1BFF, 0x13FF}, {0x1C01, 0x1420}, {0x1FE0, 0x141F}, {0x1FFF, 0x17FF},
    };
    for (const auto &c : cases) {
        // Comparing the whole image catches a second, stray store as well as a misplaced one.
        std::vector<uint8_t> before = m->mainmem;
        write(c.address, 0x77);
        before[c.stored] = 0x77;
        EXPECT_EQ(m->mainmem, before) << hex4(c.address);
        EXPECT_TRUE(host.log.empty()) << hex4(c.address);
    }
    // A mirror write reads back the same way, directly and through the mirror.
    write(0x1801, 0x42);
    EXPECT_EQ(m->mainmem[0x1020], 0x42);
    EXPECT_EQ(read(0x1801), 0x42);
}

TEST_F(mainmap, BadWritesLogAndChangeNothing) {
    // 0x4003 is left out because a write there sets the sound latch. 0xC000 and up is program ROM,
    // which counts as a bad write.
    const unsigned addresses[] = {0x0800, 0x0BFF, 0x2000, 0x3FFF, 0x4000, 0x4001,
                                  0x4005, 0x8000, 0xBFFF, 0xC000, 0xE123, 0xFFFF};
    host.pc = 0xC3A1;
    for (unsigned a : addresses) {
        host.log.clear();
        std::vector<uint8_t> before = m->mainmem;
        write(a, 0xA5);
        EXPECT_EQ(m->mainmem, before) << hex4(a);
        EXPECT_EQ(host.log, std::vector<std::string>{badwrite("main", a, 0xA5, 0xC3A1)});
    }
}

TEST_F(mainmap, WriteTo00b6IsLoggedAndStored) {
    m->maincpu.pc = 0xD2E4;
    host.pc = 0x1111; // the message shows the context's pc, not curpc
    write(0x00B6, 0x5A);
    EXPECT_EQ(m->mainmem[0x00B6], 0x5A);
    EXPECT_EQ(host.log, std::vector<std::string>{"write to $00b6, 5A, D2E4\n"});
}

TEST_F(mainmap, SoundLatchReachesTheSoundCpu) {
    write(0x4003, 0x5A);
    // Repeated reads give the same value, so reading does not clear the latch, and it answers
    // across 0xA000 to 0xAFFF.
    EXPECT_EQ(soundread(0xA000), 0x5A);
    EXPECT_EQ(soundread(0xA7FF), 0x5A);
    EXPECT_EQ(soundread(0xAFFF), 0x5A);
    EXPECT_TRUE(host.log.empty());
    // The latch is not the dip bank: 0x4003 still reads port3 and dip1.
    m->port3 = 0;
    EXPECT_EQ(read(0x4003), 0x3F);
}

TEST_F(mainmap, InitClearsTheSoundLatch) {
    // The latch has to be non-zero first, or the 0 below would prove nothing about init.
    write(0x4003, 0x5A);
    set->init();
    EXPECT_EQ(soundread(0xA000), 0);
}

TEST_F(mainmap, PaletteWeightsActOnTheComplement) {
    // In the complement, bits 0-2 weigh 33, 71 and 151 for red, bits 3-5 the same for green, and
    // bits 6-7 weigh 71 and 151 for blue, so blue peaks at 222. Value 0x3A has complement 0xC5,
    // bits 0, 2, 6 and 7: red 33 + 151 = 184, green 0, blue 71 + 151 = 222.
    const struct {
        uint8_t value;
        uint8_t r, g, b;
    } cases[] = {
        {0x00, 255, 255, 222}, {0xFF, 0, 0, 0},   {0xFE, 33, 0, 0},  {0xFD, 71, 0, 0},
        {0xFB, 151, 0, 0},     {0xF7, 0, 33, 0},  {0xEF, 0, 71, 0},  {0xDF, 0, 151, 0},
        {0xBF, 0, 0, 71},      {0x7F, 0, 0, 151}, {0xFC, 104, 0, 0}, {0x3A, 184, 0, 222},
    };
    for (unsigned index : {0u, 5u, 15u}) {
        for (const auto &c : cases) {
            host.colours.clear();
            unsigned a = 0x0C00 + index;
            write(a, c.value);
            ASSERT_EQ(host.colours.size(), 1u);
            EXPECT_EQ(host.colours[0].index, int(index));
            EXPECT_EQ(host.colours[0].r, c.r) << int(c.value);
            EXPECT_EQ(host.colours[0].g, c.g) << int(c.value);
            EXPECT_EQ(host.colours[0].b, c.b) << int(c.value);
            // Memory keeps the complement, so 0x3A leaves 0xC5. The cast is needed because ~ works
            // on a promoted int and would give a negative number.
            EXPECT_EQ(m->mainmem[a], uint8_t(~c.value));
        }
    }
    // The palette cannot be read back by the CPU.
    host.log.clear();
    EXPECT_EQ(read(0x0C05), 0);
    EXPECT_EQ(host.log, std::vector<std::string>{unmappedmain(0x0C05)});
    // 0x0C10 and up is plain memory, no palette entry.
    host.colours.clear();
    write(0x0C10, 0x00);
    EXPECT_TRUE(host.colours.empty());
}

struct pagecase {
    const char *set;
    unsigned romstart;
};

class pagemapping : public boardtest, public ::testing::WithParamInterface<pagecase> {};

// Only RAM, video and colour RAM and the program ROM are direct; every write
// reaches the handler. Of the sound CPU only the program ROM is direct.
TEST_P(pagemapping, DirectPagesAfterInit) {
    load(GetParam().set);
    // Pages are 0x800 bytes: 0xC000 gives first ROM page 24, and btimem's 0xB000 gives 22.
    unsigned romfirst = GetParam().romstart / 0x800;
    const cpu6502 &cpu = m->maincpu;
    for (unsigned n = 0; n < 32; n++) {
        SCOPED_TRACE(n);
        uint8_t *rom = n >= romfirst ? m->mainmem.data() + n * 0x800 : nullptr;
        uint8_t *op = n >= romfirst ? m->opcodemem.data() + n * 0x800 : nullptr;
        // Page 0 is RAM and page 2 is video and colour RAM. Page 1 holds unmapped space and the
        // palette, and page 3 the mirrors, so both need the handler.
        uint8_t *ram = (n == 0 || n == 2) ? m->mainmem.data() + n * 0x800 : nullptr;
        EXPECT_EQ(cpu.readpage[n], rom ? rom : ram);
        // Data reads and opcode fetches from ROM use different images, so a decoded opcode never
        // shows up in a data read.
        EXPECT_EQ(cpu.oppage[n], op);
        // A direct write page would bypass the logging, the mirrors and the decoding step that
        // follows each write.
        EXPECT_EQ(cpu.writepage[n], nullptr);
    }
    for (unsigned n = 0; n < 32; n++) {
        // Page 30 starts at 0xF000. Sound RAM fills only the first half of page 0, and a direct
        // page would hide the unmapped reads from 0x0400 on.
        uint8_t *soundrom = n >= 30 ? m->soundmem.data() + n * 0x800 : nullptr;
        EXPECT_EQ(m->soundcpu.readpage[n], soundrom);
        EXPECT_EQ(m->soundcpu.oppage[n], soundrom);
        EXPECT_EQ(m->soundcpu.writepage[n], nullptr);
    }
    // Program ROM is never written.
    host.log.clear();
    write(GetParam().romstart, 0x12);
    EXPECT_EQ(m->mainmem[GetParam().romstart], 0);
    EXPECT_EQ(host.log.size(), 1u);
}

// The set name becomes the test name suffix, so it must be unique and made of characters that
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(sets, pagemapping,
                         ::testing::Values(pagecase{"btime", 0xC000}, pagecase{"btime2", 0xC000},
                                           pagecase{"btimem", 0xB000}),
                         [](const auto &info) { return std::string(info.param.set); });

using soundmap = boardtest;

TEST_F(soundmap, Reads) {
    // Each 256-byte block gets its marker in its first and last byte, where all the addresses
    // below fall. The | 1 keeps the marker non-zero, so it cannot pass for an unmapped 0.
    for (unsigned a = 0; a < 0x10000; a += 0x100)
        m->soundmem[a] = m->soundmem[a + 0xFF] = uint8_t(a >> 8 | 1);
    write(0x4003, 0xC3);
    enum kind { memory, latch, unmapped };
    const struct {
        unsigned address;
        kind k;
    } cases[] = {
        {0x0000, memory},   {0x03FF, memory},   {0x0400, unmapped}, {0x1FFF, unmapped},
        {0x2000, unmapped}, {0x4000, unmapped}, {0x6FFF, unmapped}, {0x9FFF, unmapped},
        {0xA000, latch},    {0xA7FF, latch},    {0xAFFF, latch},    {0xB000, unmapped},
        {0xEFFF, unmapped}, {0xF000, memory},   {0xFFFF, memory},
    };
    for (const auto &c : cases) {
        host.log.clear();
        uint8_t got = soundread(c.address);
        switch (c.k) {
        case memory:
            EXPECT_EQ(got, m->soundmem[c.address]) << hex4(c.address);
            EXPECT_TRUE(host.log.empty());
            break;
        case latch:
            EXPECT_EQ(got, 0xC3) << hex4(c.address);
            EXPECT_TRUE(host.log.empty());
            break;
        case unmapped:
            EXPECT_EQ(got, 0) << hex4(c.address);
            EXPECT_EQ(host.log, std::vector<std::string>{unmappedsound(c.address)});
            break;
        }
    }
}

TEST_F(soundmap, Writes) {
    // An ignored write changes nothing and logs nothing, even where a read of the same address is
    // logged as unmapped, as at 0x2000.
    enum kind { stored, ignored, bad };
    const struct {
        unsigned address;
        kind k;
    } cases[] = {
        {0x0000, stored}, {0x03FF, stored},  {0x0400, bad},     {0x1000, bad},
        {0x1FFF, bad},    {0x2000, ignored}, {0x2345, ignored}, {0x2FFF, ignored},
        {0x3000, bad},    {0x4000, ignored}, {0x5000, bad},     {0x6FFF, ignored},
        {0x7000, bad},    {0x8000, ignored}, {0x9000, bad},     {0xA000, bad},
        {0xB000, bad},    {0xEFFF, bad},     {0xF000, bad},     {0xFFFF, bad},
    };
    host.pc = 0xF123;
    for (const auto &c : cases) {
        host.log.clear();
        std::vector<uint8_t> before = m->soundmem;
        soundwrite(c.address, 0x6B);
        // For ignored and bad writes the copy stays as it was, so the comparison then demands an
        // unchanged image.
        if (c.k == stored) before[c.address] = 0x6B;
        EXPECT_EQ(m->soundmem, before) << hex4(c.address);
        if (c.k == bad)
            EXPECT_EQ(host.log,
                      std::vector<std::string>{badwrite("sound", c.address, 0x6B, 0xF123)});
        else
            EXPECT_TRUE(host.log.empty()) << hex4(c.address);
    }
    // The sound latch is the main CPU's to write.
    EXPECT_EQ(soundread(0xA000), 0);
}

// The decoding step after main CPU writes. The program image starts as a
// copy of mainmem, as the host leaves it.
class decoding : public boardtest {
  protected:
    void SetUp() override {
        // The base goes first because the loop below fills the memory it sets up.
        boardtest::SetUp();
        // No byte is a call (0x20) unless a test makes it one.
        for (unsigned a = 0xC000; a < 0x10000; a++) {
            uint8_t byte = uint8_t(a * 13 + (a >> 8));
            m->mainmem[a] = byte == 0x20 ? 0x21 : byte;
        }
        // Both images start equal, so a later difference in opcodemem comes from the test itself
        // or from the decoding.
        m->opcodemem = m->mainmem;
    }
    // A write made by the instruction at pc that continues at next.
    void writeat(unsigned pc, unsigned next, unsigned address = 0x0010) {
        // The handler takes the instruction's place from the host, not from a running CPU. The
        // default target 0x0010 is plain RAM, which adds no effect of its own.
        host.pc = uint16_t(pc);
        host.next = uint16_t(next);
        write(address, 0x01);
    }
    // opcodemem equals its state before, apart from the bytes listed.
    void expectonly(const std::vector<uint8_t> &before, std::vector<unsigned> changed) {
        // Expected bytes are decoded from mainmem, so decoding an already decoded byte would fail
        // the comparison.
        std::vector<uint8_t> want = before;
        for (unsigned a : changed)
            want[a] = decodeopcodeof(m->mainmem[a]);
        EXPECT_EQ(m->opcodemem, want);
    }
    // States the bit order independently of the board's code. 0xA9 has bits 0, 3, 5 and 7 set;
    // they move to 0, 5, 6 and 2, giving 0x65.
    static uint8_t decodeopcodeof(uint8_t c) {
        // Result bit k comes from bit from[k] of c.
        const int from[8] = {0, 1, 7, 2, 4, 3, 5, 6};
        uint8_t r = 0;
        for (int k = 0; k < 8; k++)
            r |= ((c >> from[k]) & 1) << k;
        return r;
    }
};

TEST_F(decoding, ThePermutation) {
    // All eight single bits are here, which pins down the whole permutation. Bits 0, 1 and 4 stay
    // in place, so 0x13 maps to itself.
    const struct {
        uint8_t in, out;
    } cases[] = {
        {0x04, 0x08}, {0x80, 0x04}, {0xA9, 0x65}, {0x13, 0x13}, {0x01, 0x01}, {0x02, 0x02},
        {0x08, 0x20}, {0x10, 0x10}, {0x20, 0x40}, {0x40, 0x80}, {0xFF, 0xFF}, {0x00, 0x00},
    };
    for (const auto &c : cases) {
        // Only mainmem is set; opcodemem still holds the previous round's result, which must not
        // matter.
        m->mainmem[0xC104] = c.in;
        writeat(0xC102, 0xC104);
        EXPECT_EQ(m->opcodemem[0xC104], c.out) << int(c.in);
    }
}

TEST_F(decoding, TwoByteInstructionDecodesWhereItContinues) {
    m->mainmem[0xC104] = m->opcodemem[0xC104] = 0xA9;
    std::vector<uint8_t> before = m->opcodemem;
    writeat(0xC102, 0xC104);
    EXPECT_EQ(m->opcodemem[0xC104], 0x65);
    expectonly(before, {0xC104});
}

TEST_F(decoding, ContinuationWithoutBits2And8DecodesNothing) {
    // Both bits must be set, as in 0xC104. 0xC103 and 0xC100 have only bit 8, 0xC004 and 0xC0FF
    // only bit 2.
    for (unsigned next : {0xC103u, 0xC100u, 0xC004u, 0xC0FFu}) {
        std::vector<uint8_t> before = m->opcodemem;
        writeat(next - 3, next);
        EXPECT_EQ(m->opcodemem, before) << hex4(next);
    }
}

TEST_F(decoding, SubroutineCallDecodesItsTarget) {
    const unsigned p = 0xC101; // continues at 0xC104, which would decode
    m->opcodemem[p] = 0x20;
    // The operands are set in mainmem alone, low byte first: 0x0C and 0xD1 make 0xD10C, which also
    // has bits 2 and 8 set.
    m->mainmem[p + 1] = 0x0C;
    m->mainmem[p + 2] = 0xD1;
    m->mainmem[0xD10C] = 0xA9;
    std::vector<uint8_t> before = m->opcodemem;
    // 0x01FF is in the stack page, where a call pushes its return address.
    writeat(p, p + 3, 0x01FF);
    EXPECT_EQ(m->opcodemem[0xD10C], 0x65);
    // 0xC104 is not in the list: for a call the target is decoded instead of the continuation.
    expectonly(before, {0xD10C});
}

TEST_F(decoding, CallIsRecognisedInTheOpcodeImageOnly) {
    const unsigned p = 0xC101;
    m->mainmem[p] = 0x20; // a call only in mainmem is not a call
    m->opcodemem[p] = 0xEA;
    // The operands still point at 0xD10C, so taking this for a call would change that byte and
    // leave 0xC104 alone.
    m->mainmem[p + 1] = 0x0C;
    m->mainmem[p + 2] = 0xD1;
    std::vector<uint8_t> before = m->opcodemem;
    writeat(p, p + 3);
    expectonly(before, {0xC104});
}

TEST_F(decoding, CallOperandsWrapAtTheTopOfMemory) {
    // The opcode is the last byte of memory, so its operands come from 0x0000 and 0x0001, and the
    // next address, 0xFFFF + 3, wraps to 0x0002.
    m->opcodemem[0xFFFF] = 0x20;
    m->mainmem[0x0000] = 0x0C;
    m->mainmem[0x0001] = 0xD1;
    m->mainmem[0xD10C] = 0x80;
    std::vector<uint8_t> before = m->opcodemem;
    writeat(0xFFFF, 0x0002, 0x0100);
    expectonly(before, {0xD10C});
    EXPECT_EQ(m->opcodemem[0xD10C], 0x04);
}

TEST_F(decoding, ADecodedByteStaysDecodedAndComesFromMainmem) {
    m->mainmem[0xC104] = m->opcodemem[0xC104] = 0xA9;
    writeat(0xC102, 0xC104);
    // Each pass starts again from 0xA9 in mainmem. Decoding the result 0x65 once more would give
    // 0xC9.
    writeat(0xC102, 0xC104); // not decoded twice
    EXPECT_EQ(m->opcodemem[0xC104], 0x65);
    // 0xC203 has neither bit 2 nor bit 8 set, so this write decodes nothing.
    writeat(0xC200, 0xC203); // a later write elsewhere leaves it
    EXPECT_EQ(m->opcodemem[0xC104], 0x65);
}

// Every kind of write is followed by the step, also those with no effect.
TEST_F(decoding, AfterEveryKindOfWrite) {
    // Covers stored, logged, palette, mirrored, latch and ROM writes, so a handler branch that
    // returns before the decoding step is caught.
    const unsigned addresses[] = {0x0010, 0x00B6, 0x0800, 0x0C03, 0x0C20, 0x1010, 0x1820,
                                  0x1C20, 0x2000, 0x4002, 0x4003, 0x4004, 0xC000};
    for (unsigned a : addresses) {
        // Both images are reset each round, or the 0x04 left by the previous address would satisfy
        // the check.
        m->mainmem[0xC104] = m->opcodemem[0xC104] = 0x80;
        writeat(0xC102, 0xC104, a);
        EXPECT_EQ(m->opcodemem[0xC104], 0x04) << hex4(a);
    }
}

} // namespace
