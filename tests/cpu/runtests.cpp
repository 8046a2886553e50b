// The run loop, interrupt service, reset and the services of the core.
#include "tests/cpu/harness.h"

namespace {

constexpr uint16_t start = 0x0300;
constexpr uint16_t nmitarget = 0x9000, irqtarget = 0xA000, resettarget = 0xC000;

void vectors(testmachine &m) {
    poke(m.mem, 0xFFFA,
         {nmitarget & 0xFF, nmitarget >> 8, resettarget & 0xFF, resettarget >> 8, irqtarget & 0xFF,
          irqtarget >> 8});
}

struct runcase {
    const char *name;
    uint32_t budget;
    uint8_t pending;
    uint8_t p;
    std::vector<uint8_t> program; // at start; the vectors' targets hold NOPs
    uint32_t result;
    uint16_t pc;
};

const runcase runcases[] = {
    {"budget 0 runs nothing", 0, 0, 0x20, {0xEA}, 0, start},
    {"budget 0 still services an nmi", 0, 1, 0x20, {0xEA}, 7, nmitarget},
    {"budget 1 runs one instruction", 1, 0, 0x20, {0xEA, 0xEA}, 2, start + 1},
    {"budget 1 with an nmi runs no instruction", 1, 1, 0x20, {0xEA}, 7, nmitarget},
    {"the budget is checked between instructions", 3, 0, 0x20, {0xEA, 0xEA, 0xEA}, 4, start + 2},
    {"a budget met exactly stops", 4, 0, 0x20, {0xEA, 0xEA, 0xEA}, 4, start + 2},
    {"an irq with i clear is serviced", 0, 2, 0x20, {0xEA}, 7, irqtarget},
    {"an irq with i set is dropped", 0, 2, 0x24, {0xEA}, 0, start},
    {"an nmi with an irq takes only the nmi", 0, 3, 0x20, {0xEA}, 7, nmitarget},
    {"an unimplemented opcode stops at once", 100, 0, 0x20, {0x02}, cpustopped, start},
    {"a stop after two instructions", 100, 0, 0x20, {0xEA, 0xEA, 0x02}, 0x80000004u, start + 2},
};

class run : public bothpaths {};

TEST_P(run, ObeysBudgetAndPendingRequests) {
    for (const runcase &c : runcases) {
        SCOPED_TRACE(c.name);
        std::fill(m.mem.begin(), m.mem.end(), 0xEA);
        vectors(m);
        for (size_t i = 0; i < c.program.size(); i++)
            m.mem[start + i] = c.program[i];
        setregs(m.cpu, {1, 2, 3, 0xFF, c.p, start});
        m.cpu.pending = c.pending;
        m.cpu.cycles = 1000;

        EXPECT_EQ(cpurun(c.budget), c.result);
        EXPECT_EQ(m.cpu.pc, c.pc);
        EXPECT_EQ(m.cpu.pending, 0);
        EXPECT_EQ(m.cpu.cycles, 1000 + (c.result & 0x7FFFFFFF));
        EXPECT_EQ(runcycles, c.result & 0x7FFFFFFF);
    }
}

TEST_P(run, AnUnimplementedOpcodeAfterANmiStopsWithSevenCycles) {
    vectors(m);
    m.mem[nmitarget] = 0x02;
    m.cpu.pc = start;
    cpunmi();
    EXPECT_EQ(cpurun(50), 0x80000007u);
    EXPECT_EQ(m.cpu.pc, nmitarget);
}

TEST_P(run, InterruptServicePushesPcAndPWithDAndBClear) {
    struct kind {
        void (*request)();
        uint16_t vector, target;
    };
    for (kind k : {kind{cpunmi, 0xFFFA, nmitarget}, kind{cpuirq, 0xFFFE, irqtarget}}) {
        attach(m, GetParam());
        m.log.clear();
        vectors(m);
        setregs(m.cpu, {1, 2, 3, 0xFF, 0x3B, 0x1234}); // B, D, Z, C set, I clear
        k.request();
        EXPECT_EQ(cpurun(0), 7u);
        EXPECT_EQ(getregs(m.cpu), (regs{1, 2, 3, 0xFC, 0x27, k.target}));
        EXPECT_EQ(m.mem[0x01FF], 0x12);
        EXPECT_EQ(m.mem[0x01FE], 0x34);
        EXPECT_EQ(m.mem[0x01FD], 0x23);
        expectlog({{'w', 0x01FF, 0x12},
                   {'w', 0x01FE, 0x34},
                   {'w', 0x01FD, 0x23},
                   {'r', k.vector, uint8_t(k.target)},
                   {'r', uint16_t(k.vector + 1), uint8_t(k.target >> 8)}});
    }
}

TEST_P(run, AnIrqRequestedWhileIIsSetIsLost) {
    vectors(m);
    std::fill(m.mem.begin() + start, m.mem.begin() + start + 16, 0xEA);
    setregs(m.cpu, {0, 0, 0, 0xFF, 0x24, start});
    cpuirq();
    EXPECT_EQ(cpurun(0), 0u);
    m.cpu.p = 0x20;
    EXPECT_EQ(cpurun(2), 2u);
    EXPECT_EQ(m.cpu.pc, start + 1);
}

TEST_P(run, AnInterruptAfterAStopReturnsToTheOpcode) {
    vectors(m);
    m.mem[start] = 0x02;
    m.mem[nmitarget] = 0xEA;
    m.mem[nmitarget + 1] = 0x40; // RTI
    setregs(m.cpu, {0, 0, 0, 0xFF, 0x20, start});
    EXPECT_EQ(cpurun(10), cpustopped);
    EXPECT_EQ(cpurun(10), cpustopped);
    cpunmi();
    EXPECT_EQ(cpurun(100), cpustopped | (7 + 2 + 6));
    EXPECT_EQ(m.mem[0x01FF], start >> 8);
    EXPECT_EQ(m.mem[0x01FE], start & 0xFF);
    EXPECT_EQ(m.cpu.pc, start);
}

TEST_P(run, EveryUndocumentedOpcodeStopsWithPcOnIt) {
    int undocumented = 0;
    for (int op = 0; op < 256; op++) {
        if (isa(op).implemented) continue;
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
        undocumented++;
        m.log.clear();
        m.mem[0x0400] = op;
        regs before = {0x12, 0x34, 0x56, 0x78, 0x9A, 0x0400};
        setregs(m.cpu, before);
        m.cpu.cycles = 5;
        std::vector<uint8_t> memory = m.mem;
        EXPECT_EQ(cpurun(50), cpustopped);
        EXPECT_EQ(cpurun(50), cpustopped);
        EXPECT_EQ(getregs(m.cpu), before);
        EXPECT_EQ(m.cpu.cycles, 5u);
        EXPECT_EQ(curop, op);
        EXPECT_EQ(curpc(), 0x0400);
        EXPECT_TRUE(memory == m.mem);
        expectlog({{'o', 0x0400, uint8_t(op)}, {'o', 0x0400, uint8_t(op)}});
    }
    EXPECT_EQ(undocumented, 105);
}

TEST_P(run, ResetLoadsTheVectorAndClearsTheRegisters) {
    vectors(m);
    setregs(m.cpu, {0x12, 0x34, 0x56, 0x78, 0xDB, 0x4321});
    m.cpu.pending = 3;
    m.cpu.cycles = 12345;
    cpu6502 before = m.cpu;
    cpureset();
    EXPECT_EQ(getregs(m.cpu), (regs{0, 0, 0, 0xFF, 0x24, resettarget}));
    EXPECT_EQ(m.cpu.pending, 0);
    EXPECT_EQ(m.cpu.cycles, 0u);
    EXPECT_EQ(m.cpu.read, before.read);
    EXPECT_EQ(m.cpu.write, before.write);
    EXPECT_EQ(m.cpu.opread, before.opread);
    for (int page = 0; page < 32; page++) {
        EXPECT_EQ(m.cpu.oppage[page], before.oppage[page]);
        EXPECT_EQ(m.cpu.readpage[page], before.readpage[page]);
        EXPECT_EQ(m.cpu.writepage[page], before.writepage[page]);
    }
    expectlog({{'r', 0xFFFC, resettarget & 0xFF}, {'r', 0xFFFD, resettarget >> 8}});
    // PHP right after reset pushes 0x24
    m.mem[resettarget] = 0x08;
    cpurun(1);
    EXPECT_EQ(m.mem[0x01FF], 0x24);
}

TEST_P(run, GetvectorReadsOnlyTheThreeVectors) {
    vectors(m);
    EXPECT_EQ(getvector(1), nmitarget);
    EXPECT_EQ(getvector(2), irqtarget);
    EXPECT_EQ(getvector(4), resettarget);
    for (int kind : {0, 3, 5, 6, 8, 0x81, 0xFF})
        EXPECT_EQ(getvector(kind), 0) << kind;
    expectlog({{'r', 0xFFFA, nmitarget & 0xFF},
               {'r', 0xFFFB, nmitarget >> 8},
               {'r', 0xFFFE, irqtarget & 0xFF},
               {'r', 0xFFFF, irqtarget >> 8},
               {'r', 0xFFFC, resettarget & 0xFF},
               {'r', 0xFFFD, resettarget >> 8}});
}

TEST_P(run, CyclesWrapModulo2To32) {
    std::fill(m.mem.begin() + start, m.mem.begin() + start + 4, 0xEA);
    m.cpu.pc = start;
    m.cpu.cycles = 0xFFFFFFFE;
    EXPECT_EQ(cpurun(4), 4u);
    EXPECT_EQ(m.cpu.cycles, 2u);
}

// cpurun keeps pc and the cycle count in two host registers that belong to
// its caller (r14 and r15 with GCC on x86-64). This calls it with known
// values in every register the calling convention says a callee keeps, and
// says whether they all came back.
#if defined(__x86_64__) && defined(__ELF__)
extern "C" int cpurunkeeping(uint32_t budget);
asm(R"(
        .text
        .p2align 4
        .type cpurunkeeping, @function
cpurunkeeping:
        push %rbx
        push %rbp
        push %r12
        push %r13
        push %r14
        push %r15
        sub $8, %rsp
        movabs $0x1111111111111111, %rbx
        movabs $0x2222222222222222, %rbp
        movabs $0x3333333333333333, %r12
        movabs $0x4444444444444444, %r13
        movabs $0x5555555555555555, %r14
        movabs $0x6666666666666666, %r15
        call _Z6cpurunj
        xor %eax, %eax
        movabs $0x1111111111111111, %rcx
        cmp %rcx, %rbx
        jne 1f
        movabs $0x2222222222222222, %rcx
        cmp %rcx, %rbp
        jne 1f
        movabs $0x3333333333333333, %rcx
        cmp %rcx, %r12
        jne 1f
        movabs $0x4444444444444444, %rcx
        cmp %rcx, %r13
        jne 1f
        movabs $0x5555555555555555, %rcx
        cmp %rcx, %r14
        jne 1f
        movabs $0x6666666666666666, %rcx
        cmp %rcx, %r15
        jne 1f
        mov $1, %eax
1:      add $8, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %rbp
        pop %rbx
        ret
        .size cpurunkeeping, .-cpurunkeeping
)");

// An NMI, a loop, a call and a stop, once through a plain call and once
// through the one above: the same registers, cycles and handler calls, the
// caller's registers kept, and each handler call sees the context's pc and
// runcycles as the instructions before it left them.
TEST_P(run, KeepsTheCallersRegistersAndShowsHandlersTheState) {
    static std::vector<std::pair<uint16_t, uint32_t>> seen; // pc, runcycles at each handler call
    const std::vector<uint8_t> program = {
        0xA2, 0x02,       // LDX #2
        0xAD, 0x00, 0x20, // LDA $2000
        0xCA,             // DEX
        0xD0, 0xFA,       // BNE to the LDA
        0x20, 0xF0, 0x03, // JSR $03F0
        0x02,             // stop
    };
    struct outcome {
        uint32_t cycles;
        regs r;
        std::vector<busaccess> log;
        std::vector<std::pair<uint16_t, uint32_t>> seen;
    };
    std::vector<outcome> outcomes;
    for (bool keeping : {false, true}) {
        attach(m, GetParam());
        std::fill(m.mem.begin(), m.mem.end(), 0xEA);
        vectors(m);
        for (size_t i = 0; i < program.size(); i++)
            m.mem[start + i] = program[i];
        m.mem[nmitarget] = 0x40;                       // RTI
        poke(m.mem, 0x03F0, {0xAD, 0x34, 0x12, 0x60}); // LDA $1234, RTS
        setregs(m.cpu, {0, 0, 0, 0xFF, 0x20, start});
        m.cpu.cycles = 0;
        m.log.clear();
        seen.clear();
        m.onaccess = [] { seen.push_back({curcpu->pc, runcycles}); };
        cpunmi();
        if (keeping)
            EXPECT_EQ(cpurunkeeping(1000), 1) << "a register the caller keeps changed";
        else
            EXPECT_EQ(cpurun(1000) & cpustopped, cpustopped);
        m.onaccess = nullptr;
        outcomes.push_back({m.cpu.cycles, getregs(m.cpu), m.log, seen});
    }
    EXPECT_EQ(outcomes[0].cycles, outcomes[1].cycles);
    EXPECT_EQ(outcomes[0].r, outcomes[1].r);
    EXPECT_EQ(outcomes[0].log, outcomes[1].log);
    EXPECT_EQ(outcomes[0].seen, outcomes[1].seen);
    EXPECT_EQ(outcomes[0].r.pc, start + 11);
    // NMI 7, RTI 6, LDX 2, two rounds of LDA 4, DEX 2, BNE (3, then 2), JSR 6, LDA 4, RTS 6.
    EXPECT_EQ(outcomes[0].cycles, 7u + 6 + 2 + (4 + 2 + 3) + (4 + 2 + 2) + 6 + 4 + 6);
    if (GetParam()) {
        EXPECT_TRUE(outcomes[0].seen.empty());
        return;
    }
    // The two reads of $2000, with pc past the operand, after NMI, RTI and
    // LDX and then after a round more; the read of $1234 in the subroutine.
    std::vector<std::pair<uint16_t, uint32_t>> reads;
    for (size_t i = 0; i < outcomes[0].log.size(); i++)
        if (outcomes[0].log[i].kind == 'r' &&
            (outcomes[0].log[i].address == 0x2000 || outcomes[0].log[i].address == 0x1234))
            reads.push_back(outcomes[0].seen[i]);
    const uint16_t past = start + 5;
    EXPECT_EQ(reads, (std::vector<std::pair<uint16_t, uint32_t>>{
                         {past, 15}, {past, 15 + 9}, {0x03F3, 15 + 9 + 8 + 6}}));
}
#endif

INSTANTIATE_TEST_SUITE_P(cpu, run, testing::Bool(), pathname);

// Which table each kind of access consults: INC 0x1234 with one table mapped at a time.
TEST(cpuaccesspaths, EachKindUseItsOwnTable) {
    struct tables {
        bool op, read, write;
        std::vector<busaccess> log;
    };
    const busaccess o = {'o', start, 0xEE}, r1 = {'r', start + 1, 0x34},
                    r2 = {'r', start + 2, 0x12}, rd = {'r', 0x1234, 0x41}, wr = {'w', 0x1234, 0x42};
    const tables cases[] = {
        {false, false, false, {o, r1, r2, rd, wr}},
        {true, false, false, {r1, r2, rd, wr}},
        {false, true, false, {o, wr}},
        {false, false, true, {o, r1, r2, rd}},
        {true, true, true, {}},
    };
    for (const tables &t : cases) {
        testmachine m;
        attach(m, false);
        for (int page = 0; page < 32; page++) {
            uint8_t *base = m.mem.data() + page * 0x800;
            m.cpu.oppage[page] = t.op ? base : nullptr;
            m.cpu.readpage[page] = t.read ? base : nullptr;
            m.cpu.writepage[page] = t.write ? base : nullptr;
        }
        poke(m.mem, start, {0xEE, 0x34, 0x12});
        m.mem[0x1234] = 0x41;
        m.cpu.pc = start;
        EXPECT_EQ(cpurun(1), 6u);
        EXPECT_EQ(m.mem[0x1234], 0x42);
        EXPECT_EQ(m.log, t.log) << "mapped op " << t.op << " read " << t.read << " write "
                                << t.write;
    }
}

// The main CPU of btime fetches opcodes from a decoded image and operands from
// the plain one; a page may also be read directly and written through write.
TEST(cpuaccesspaths, OpcodesAndOperandsComeFromTheirOwnTables) {
    testmachine m;
    attach(m, false);
    std::vector<uint8_t> decoded(0x800, 0xEA), plain(0x800, 0x00), rom(0x800, 0x00);
    decoded[0x300] = 0xAD; // LDA abs, where the plain image holds 0x02
    plain[0x300] = 0x02;
    plain[0x301] = 0x10;
    plain[0x302] = 0x48; // 0x4810: page 9, read directly, written through write
    rom[0x010] = 0x77;
    m.cpu.oppage[0] = decoded.data();
    m.cpu.readpage[0] = plain.data();
    m.cpu.readpage[9] = rom.data();
    m.cpu.pc = start;
    EXPECT_EQ(cpurun(1), 4u);
    EXPECT_EQ(m.cpu.a, 0x77);
    EXPECT_TRUE(m.log.empty());
    decoded[0x303] = 0x8D; // STA 0x4810
    plain[0x304] = 0x10;
    plain[0x305] = 0x48;
    EXPECT_EQ(cpurun(1), 4u);
    EXPECT_EQ(rom[0x010], 0x77);
    EXPECT_EQ(m.log, (std::vector<busaccess>{{'w', 0x4810, 0x77}}));
}

// curpc and nextpc as a handler sees them while an instruction runs.
TEST(cpuservices, CurpcAndNextpcDescribeTheRunningInstruction) {
    static testmachine m;
    static std::vector<std::pair<uint16_t, uint16_t>> seen;
    struct instruction {
        uint16_t at;
        std::vector<uint8_t> bytes;
        uint16_t next;
    };
    const instruction cases[] = {
        {0xFFFE, {0xAD, 0x34, 0x12}, 0x0001}, // LDA 0x1234 at 0xFFFE
        {0x0300, {0x85, 0x40}, 0x0302},       // STA 0x40
        {0x0400, {0x0A}, 0x0401},             // ASL A: only its opcode fetch
    };
    for (const instruction &c : cases) {
        attach(m, false);
        seen.clear();
        m.onaccess = [] { seen.push_back({curpc(), nextpc()}); };
        for (size_t i = 0; i < c.bytes.size(); i++)
            m.mem[uint16_t(c.at + i)] = c.bytes[i];
        m.cpu.pc = c.at;
        cpurun(1);
        ASSERT_FALSE(seen.empty());
        // the opcode fetch comes before curop is known; every later access sees it
        for (size_t i = 1; i < seen.size(); i++) {
            EXPECT_EQ(seen[i].first, c.at);
            EXPECT_EQ(seen[i].second, c.next);
        }
        EXPECT_EQ(seen[0].first, c.at);
        EXPECT_EQ(curpc(), c.at);
        EXPECT_EQ(nextpc(), c.next);
    }
    m.onaccess = nullptr;
}

// The context's pc as a write handler sees it: btime logs it for some writes.
TEST(cpuservices, WritesSeePcPastTheOperands) {
    static testmachine m;
    static std::vector<uint16_t> seen;
    struct instruction {
        const char *name;
        uint16_t at;
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> pcs; // one per write
    };
    const instruction cases[] = {
        {"sta zp", 0x0300, {0x85, 0xB6}, {0x0302}},
        {"inc abs", 0x0300, {0xEE, 0x00, 0x20}, {0x0303}},
        {"sta (zp),y", 0x0300, {0x91, 0x40}, {0x0302}},
        {"pha", 0x0300, {0x48}, {0x0301}},
        {"jsr pushes with pc on its last byte", 0x1234, {0x20, 0x00, 0x30}, {0x1236, 0x1236}},
        {"brk", 0x1234, {0x00}, {0x1236, 0x1236, 0x1236}},
    };
    for (const instruction &c : cases) {
        SCOPED_TRACE(c.name);
        attach(m, false);
        seen.clear();
        m.onaccess = [] {
            if (m.log.back().kind == 'w') seen.push_back(m.cpu.pc);
        };
        for (size_t i = 0; i < c.bytes.size(); i++)
            m.mem[uint16_t(c.at + i)] = c.bytes[i];
        setregs(m.cpu, {0, 0, 0, 0xFF, 0x20, c.at});
        cpurun(1);
        EXPECT_EQ(seen, c.pcs);
    }
    // interrupt service pushes the interrupted pc
    seen.clear();
    m.cpu.pc = 0x4567;
    cpunmi();
    cpurun(0);
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x4567, 0x4567, 0x4567}));
    m.onaccess = nullptr;
}

// A request made inside a call is serviced at the start of the next one.
TEST(cpuservices, ARequestFromAHandlerWaitsForTheNextCall) {
    static testmachine m;
    attach(m, false);
    vectors(m);
    poke(m.mem, start, {0xA5, 0x40, 0xEA});
    m.onaccess = [] {
        if (m.log.back().address == 0x0040) cpunmi();
    };
    setregs(m.cpu, {0, 0, 0, 0xFF, 0x20, start});
    EXPECT_EQ(cpurun(1), 3u);
    EXPECT_EQ(m.cpu.pending, 1);
    EXPECT_EQ(m.cpu.pc, start + 2);
    m.onaccess = nullptr;
    EXPECT_EQ(cpurun(0), 7u);
    EXPECT_EQ(m.cpu.pc, nmitarget);
}

TEST(cpuservices, CpureadUsesTheReadTableElseTheRead) {
    testmachine m;
    attach(m, false);
    std::vector<uint8_t> page(0x800, 0x5A);
    m.cpu.readpage[2] = page.data();
    m.mem[0x1234] = 0x11;
    m.mem[0x2345] = 0x22;
    EXPECT_EQ(cpuread(0x1234), 0x5A);
    EXPECT_EQ(cpuread(0x2345), 0x22);
    EXPECT_EQ(m.log, (std::vector<busaccess>{{'r', 0x2345, 0x22}}));
}

// Switching contexts is one pointer store; each keeps its own registers.
TEST(cpuservices, EachContextKeepsItsOwnState) {
    testmachine one, two;
    attach(two, true);
    attach(one, true);
    poke(one.mem, start, {0xA9, 0x11});
    poke(two.mem, start, {0xA2, 0x22, 0x02});
    one.cpu.pc = two.cpu.pc = start;
    EXPECT_EQ(cpurun(1), 2u);
    selectcpu(&two.cpu);
    EXPECT_EQ(cpurun(10), 0x80000002u);
    EXPECT_EQ(one.cpu.a, 0x11);
    EXPECT_EQ(one.cpu.x, 0x00);
    EXPECT_EQ(one.cpu.pc, start + 2);
    EXPECT_EQ(two.cpu.x, 0x22);
    EXPECT_EQ(two.cpu.a, 0x00);
    EXPECT_EQ(two.cpu.pc, start + 2);
    EXPECT_EQ(one.cpu.cycles, 2u);
    EXPECT_EQ(two.cpu.cycles, 2u);
}

} // namespace
