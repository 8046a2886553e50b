// Breakpoints, watchpoints and traces through the page tables: where a stop
// lands, what the checking handlers read and write, that detaching gives
// the tables back, and a trace of the broad mix line for line against the
// reference model.
#include <string>
#include <vector>

#include "cpu/cpudebug.h"
#include "tests/cpu/harness.h"
#include "testsupport/cpumodel/broadmix.h"

namespace {

struct hit {
    uint8_t kind;
    uint16_t address;
    uint8_t value;
};

struct recorder {
    std::vector<hit> hits;
    bool stop = true;
};

bool record(void *user, uint8_t kind, uint16_t address, uint8_t value) {
    recorder *r = static_cast<recorder *>(user);
    r->hits.push_back({kind, address, value});
    return r->stop;
}

class debugpaths : public bothpaths {
  protected:
    cpudebug d;
    recorder r;
    void SetUp() override {
        bothpaths::SetUp();
        d.hook = record;
        d.user = &r;
        // 0x0300: LDA #$5A; STA $0210; LDA $0211; INX; JMP $0300
        poke(m.mem, 0x0300,
             {0xA9, 0x5A, 0x8D, 0x10, 0x02, 0xAD, 0x11, 0x02, 0xE8, 0x4C, 0x00, 0x03});
        m.mem[0x0211] = 0x77;
        m.cpu.pc = 0x0300;
        m.cpu.s = 0xFF;
    }
    void TearDown() override { debugdetach(&m.cpu); }
};

TEST_P(debugpaths, AStopLandsBetweenTwoInstructionsWithPcOnTheOneToCome) {
    struct stopcase {
        const char *what;
        uint8_t kind;
        uint16_t address;
        uint16_t stoppc; // where pc is left
        uint8_t value;   // the byte the hook saw
    };
    const stopcase cases[] = {
        {"execution of INX", watchexec, 0x0308, 0x0308, 0},
        {"the write of STA", watchwrite, 0x0210, 0x0305, 0x5A},
        {"the read of LDA abs", watchread, 0x0211, 0x0308, 0x77},
    };
    for (const stopcase &c : cases) {
        SCOPED_TRACE(c.what);
        m.cpu.pc = 0x0300;
        m.cpu.x = 0;
        r.hits.clear();
        d.watch[c.address] = c.kind;
        debugattach(&m.cpu, &d);
        uint32_t used = cpurun(1000);
        EXPECT_TRUE(used & cpustopped);
        EXPECT_TRUE(debugstopped(&m.cpu));
        EXPECT_FALSE(debugstopped(&m.cpu)) << "the flag is cleared by asking";
        EXPECT_EQ(m.cpu.pc, c.stoppc);
        EXPECT_EQ(m.cpu.x, 0) << "nothing ran past the stop";
        ASSERT_EQ(r.hits.size(), 1u);
        EXPECT_EQ(r.hits[0].kind, c.kind);
        EXPECT_EQ(r.hits[0].address, c.address);
        EXPECT_EQ(r.hits[0].value, c.value);
        EXPECT_EQ(m.mem[0x0210], 0x5A) << "the STA before every stop made its write";
        d.watch[c.address] = 0;
        debugdetach(&m.cpu);
        m.mem[0x0210] = 0;
    }
}

TEST_P(debugpaths, TheResumePassesTheBreakOnceAndStopsThereAgainNextTime) {
    d.watch[0x0300] = watchexec;
    debugattach(&m.cpu, &d);
    cpurun(1000);
    ASSERT_TRUE(debugstopped(&m.cpu));
    ASSERT_EQ(m.cpu.pc, 0x0300);
    uint32_t used = cpurun(1000);
    EXPECT_TRUE(used & cpustopped);
    EXPECT_TRUE(debugstopped(&m.cpu));
    EXPECT_EQ(m.cpu.pc, 0x0300);
    EXPECT_EQ(m.cpu.x, 1) << "one round of the loop ran";
    // 2 + 4 + 4 + 2 + 3 cycles for the round, and none for the stop.
    EXPECT_EQ(used & ~cpustopped, 15u);
}

TEST_P(debugpaths, AHookThatSaysGoOnChangesNothingTheProgramSees) {
    r.stop = false;
    d.watch[0x0210] = watchwrite;
    d.watch[0x0211] = watchread;
    d.watch[0x0308] = watchexec;
    debugattach(&m.cpu, &d);
    uint32_t used = cpurun(150);
    EXPECT_FALSE(used & cpustopped);
    EXPECT_EQ(m.cpu.x, 10);
    EXPECT_EQ(m.cpu.a, 0x77);
    EXPECT_EQ(r.hits.size(), 30u);
    // Mapped, the watched pages were read and written through their entries.
    if (GetParam()) {
        EXPECT_TRUE(m.log.empty());
    }
}

TEST_P(debugpaths, DetachingGivesBackTheTablesAndHandlersAndQuietAccessesAskNothing) {
    const cpu6502 before = m.cpu;
    d.watch[0x0210] = watchread | watchwrite;
    d.watch[0xC000] = watchexec;
    d.everyfetch = true;
    debugattach(&m.cpu, &d);
    EXPECT_EQ(debugpage(&m.cpu, watchread, 0), before.readpage[0]);
    EXPECT_EQ(debugreadhandler(&m.cpu), before.read);
    {
        debugquiet quiet;
        cpuread(0x0210);
        char line[80];
        disassemble(line, 0x0300);
    }
    EXPECT_TRUE(r.hits.empty());
    debugattach(&m.cpu, &d); // again, as after a change of the list
    debugdetach(&m.cpu);
    EXPECT_EQ(m.cpu.opread, before.opread);
    EXPECT_EQ(m.cpu.read, before.read);
    EXPECT_EQ(m.cpu.write, before.write);
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(m.cpu.oppage[i], before.oppage[i]);
        EXPECT_EQ(m.cpu.readpage[i], before.readpage[i]);
        EXPECT_EQ(m.cpu.writepage[i], before.writepage[i]);
    }
    EXPECT_EQ(debugof(&m.cpu), nullptr);
}

TEST_P(debugpaths, ALoadThatReplacedTheHandlersKeepsItsOwnTablesOnDetach) {
    d.watch[0x0300] = watchexec;
    debugattach(&m.cpu, &d);
    attach(m, !GetParam()); // what a load does: new handlers and tables
    const cpu6502 loaded = m.cpu;
    debugdetach(&m.cpu);
    EXPECT_EQ(m.cpu.read, loaded.read);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(m.cpu.oppage[i], loaded.oppage[i]);
    attach(m, GetParam());
}

TEST_P(debugpaths, ADataHitAtTheEndOfTheBudgetStillStopsAndGivesBackTheOpcodePages) {
    d.watch[0x0210] = watchwrite;
    debugattach(&m.cpu, &d);
    // LDA #$5A and STA $0210 use the 6 cycles exactly: the run ends as usual.
    uint32_t used = cpurun(6);
    EXPECT_EQ(used, 6u);
    EXPECT_EQ(m.cpu.pc, 0x0305);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(m.cpu.oppage[i], nullptr) << "the next fetch must reach the check";
    EXPECT_TRUE(debugstopped(&m.cpu)) << "the stop still waits";
    EXPECT_EQ(m.cpu.oppage[0], GetParam() ? m.mem.data() : nullptr);
    EXPECT_EQ(m.cpu.pc, 0x0305);
    // Going on, nothing stops until the next round's write.
    used = cpurun(1000);
    EXPECT_TRUE(used & cpustopped);
    EXPECT_TRUE(debugstopped(&m.cpu));
    EXPECT_EQ(m.cpu.x, 1);
    EXPECT_EQ(r.hits.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(paths, debugpaths, ::testing::Bool(), pathname);

// The trace of the core and the model's run of the same program, formatted
// alike, line for line.
struct tracer {
    std::vector<std::string> lines;
    size_t wanted;
};

bool traceone(void *user, uint8_t, uint16_t, uint8_t) {
    tracer *t = static_cast<tracer *>(user);
    char line[128];
    traceline(line, sizeof line, *curcpu, curcpu->cycles + runcycles);
    t->lines.push_back(line);
    return t->lines.size() > t->wanted;
}

TEST(trace, TheBroadMixTracedMatchesTheReferenceModelLineForLine) {
    const size_t n = 20000;
    testmachine core;
    loadbroadmix(core.mem.data());
    attach(core, true);
    cpureset();
    cpudebug d;
    tracer t{{}, n};
    d.hook = traceone;
    d.user = &t;
    d.everyfetch = true;
    debugattach(&core.cpu, &d);
    while (t.lines.size() <= n) {
        uint32_t used = cpurun(100000);
        ASSERT_TRUE(!(used & cpustopped) || debugstopped(&core.cpu)) << "a real bad opcode";
    }
    debugdetach(&core.cpu);
    t.lines.resize(n);

    // The model from the same reset; its lines come from a context whose
    // tables all point at the model's own memory.
    referencemachine model;
    loadbroadmix(model.mem.data());
    model.reset();
    cpu6502 view{};
    for (int i = 0; i < 32; i++)
        view.oppage[i] = view.readpage[i] = view.writepage[i] = model.mem.data() + i * 0x800;
    selectcpu(&view);
    for (size_t i = 0; i < n; i++) {
        setregs(view, model.r);
        char line[128];
        traceline(line, sizeof line, view, uint32_t(model.cycles));
        ASSERT_EQ(t.lines[i], line) << "instruction " << i;
        ASSERT_TRUE(model.step());
    }
    EXPECT_EQ(t.lines[0].substr(0, 4), "C000");
}

TEST(trace, ALineHoldsTheAddressBytesInstructionRegistersAndCycles) {
    testmachine m;
    attach(m, true);
    poke(m.mem, 0xC23E, {0xA9, 0x20});
    m.cpu.pc = 0xC23E;
    m.cpu.x = 0xFF;
    m.cpu.s = 0xFD;
    m.cpu.p = 0x24;
    char line[128];
    traceline(line, sizeof line, m.cpu, 1234);
    EXPECT_STREQ(line, "C23E  A9 20     LDA #$20      A:00 X:FF Y:00 S:FD P:24  CYC:1234");
    char small[10];
    EXPECT_EQ(traceline(small, sizeof small, m.cpu, 0), 9);
    EXPECT_STREQ(small, "C23E  A9 ");
}

} // namespace
