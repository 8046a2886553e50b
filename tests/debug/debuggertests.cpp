// The debugger's logic on a machine of plain memory: number reading, step,
// the break rules, the frame bookkeeping of port3, the register panel, the
// listing, reset and interrupts of the selected CPU, and a closed romset.
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "debug/debugger.h"
#include "host/log.h"
#include "machine.h"
#include "platform/fake/fakeplatform.h"
#include "ui/logic/uilogic.h"

namespace {

// F1 goes down at the nth query of the break loop.
class f1atquery : public fakedesktop {
  public:
    explicit f1atquery(size_t n) : n(n) {}
    int keystate(int vkey) override {
        if (keyqueries.size() + 1 == n) keysdown.insert(vk_f1);
        return fakedesktop::keystate(vkey);
    }
    size_t n;
};

class debuggertest : public ::testing::Test {
  protected:
    void SetUp() override {
        fakemachine::fresh();
        desk.keyqueries.clear();
        desk.boxes.clear();
        // A loop of 11 cycles in four instructions, from the reset vector.
        fakemachine::poke(mainmem, 0xC000, {0xA9, 0x01});       // C000 lda #$01    2
        fakemachine::poke(mainmem, 0xC002, {0x8D, 0x00, 0x02}); // C002 sta $0200  4
        fakemachine::poke(mainmem, 0xC005, {0xE8});             // C005 inx        2
        fakemachine::poke(mainmem, 0xC006, {0x4C, 0x00, 0xC0}); // C006 jmp $c000  3
        fakemachine::vector(mainmem, 0xFFFC, 0xC000);
        fakemachine::vector(mainmem, 0xFFFA, 0xC100);
        fakemachine::vector(mainmem, 0xFFFE, 0xC200);
        fakemachine::poke(mainmem, 0xC100, {0x40}); // rti
        fakemachine::poke(mainmem, 0xC200, {0x40});
        // The sound CPU spins on one jmp of 3 cycles.
        fakemachine::poke(soundmem, 0xF000, {0x4C, 0x00, 0xF0});
        fakemachine::vector(soundmem, 0xFFFC, 0xF000);
        fakemachine::vector(soundmem, 0xFFFA, 0xF000);
        fakemachine::vector(soundmem, 0xFFFE, 0xF000);
        selectcpu(&maincpu);
        cpureset();
        selectcpu(&soundcpu);
        cpureset();
        open();
    }

    // The window opening: bound to the set loaded now, main CPU shown.
    void open() {
        d = debugger{};
        setmachine(d, &maincpu, &soundcpu, currentromset);
        d.currentcpu = 0;
        selectview(d, desk);
        buildview(d);
    }

    bool step(const char *count) { return step(count, desk); }

    bool step(const char *count, desktop &keys) {
        d.m_stepcount = count;
        return stepcommand(d, keys);
    }

    bool breakat(const char *address, desktop &keys) {
        d.m_breakaddr = address;
        return breakcommand(d, keys);
    }

    fakemachine machine;
    fakedesktop desk;
    debugger d;
};

TEST(readfield, ReadsAsStrtolAfterTheVeryFirstCharacters) {
    struct {
        const char *text;
        int32_t value;
    } cases[] = {
        {"c000", 0}, // decimal: no digits
        {"$c000", 0xC000},
        {"$1c000", 0x1C000}, // the address keeps 0xC000
        {"0X1F", 0x1F},
        {"0x1f", 0x1F},
        {"-1", -1},
        {" $c000", 0}, // the prefix counts only as the first character
        {"  42", 42},
        {"12abc", 12},
        {"$", 0},
        {"0x", 0},
        {"$-10", -16},
        {"99999999999", INT32_MAX}, // saturates at the signed 32-bit range
        {"-99999999999", INT32_MIN},
        {"$ffffffffffffffffffff", INT32_MAX},
        {"4294967295", INT32_MAX},
    };
    for (const auto &c : cases) {
        int32_t value = 12345;
        ASSERT_TRUE(readfield(c.text, &value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    int32_t untouched = 12345;
    EXPECT_FALSE(readfield("", &untouched));
    EXPECT_EQ(untouched, 12345);
}

TEST_F(debuggertest, JumpTakesAnAddressOrSaysWhyNotAndAnEmptyFieldDoesNothing) {
    struct {
        const char *text;
        int view;         // -1: refused, the view as it was
        const char *note; // why
    } cases[] = {
        {"$c002", 0xC002, ""},
        {"0X1F", 0x001F, ""},
        {" $c000", 0xC000, ""},
        {"49152", 0xC000, ""},
        {"c000", -1, "\"c000\" is no address or label"},
        {"$1c000", -1, "\"$1c000\" is outside 0-$FFFF"},
        {"-1", -1, "\"-1\" is no address or label"},
        {"nosuchlabel+2", -1, "\"nosuchlabel+2\" is no address or label"},
    };
    for (const auto &c : cases) {
        d.m_viewaddr = 0x1234;
        d.m_jumpaddr = c.text;
        EXPECT_EQ(jumpcommand(d), c.view >= 0) << c.text;
        EXPECT_EQ(d.m_viewaddr, c.view >= 0 ? c.view : 0x1234) << c.text;
        EXPECT_EQ(d.m_note, c.note) << c.text;
        if (c.view >= 0) {
            EXPECT_EQ(d.m_lines.size(), (size_t)listinglines);
        }
    }
    d.m_breakaddr = "$10000";
    EXPECT_FALSE(breakcommand(d, desk));
    EXPECT_EQ(d.m_note, "\"$10000\" is outside 0-$FFFF");
    EXPECT_EQ(maincpu.cycles, 0u) << "nothing ran";

    d.m_viewaddr = 0x1234;
    d.m_lines = {"kept"};
    d.m_jumpaddr = "";
    d.m_stepcount = "";
    d.m_breakaddr = "";
    size_t logged = messagelog.size();
    EXPECT_FALSE(jumpcommand(d));
    EXPECT_FALSE(stepcommand(d, desk));
    EXPECT_FALSE(breakcommand(d, desk));
    EXPECT_EQ(d.m_viewaddr, 0x1234);
    EXPECT_EQ(d.m_lines, std::vector<std::string>{"kept"});
    EXPECT_EQ(maincpu.pc, 0xC000);
    EXPECT_EQ(maincpu.cycles, 0u);
    EXPECT_EQ(messagelog.size(), logged);
    EXPECT_TRUE(desk.keyqueries.empty());
}

TEST_F(debuggertest, StepRunsInstructionsUntilTheCountOfCyclesIsUsed) {
    struct {
        const char *count;
        uint16_t pc;
        uint32_t cycles;
        uint8_t x;
    } cases[] = {
        {"1", 0xC002, 2, 0},   // one instruction
        {"6", 0xC005, 6, 0},   // exactly used up by two
        {"10", 0xC000, 11, 1}, // the fourth passes ten
        {"0", 0xC000, 0, 0},   // nothing runs
    };
    for (const auto &c : cases) {
        SetUp();
        d.m_viewaddr = 0x8000;
        EXPECT_TRUE(step(c.count)) << c.count;
        EXPECT_EQ(maincpu.pc, c.pc) << c.count;
        EXPECT_EQ(maincpu.cycles, c.cycles) << c.count;
        EXPECT_EQ(maincpu.x, c.x) << c.count;
        EXPECT_EQ(d.m_viewaddr, c.pc) << c.count;
        EXPECT_EQ(d.m_maincount, c.cycles) << c.count;
        ASSERT_GE(d.m_selected, 0) << c.count;
        EXPECT_EQ(d.m_lineaddrs[size_t(d.m_selected)], c.pc) << "the pc line is in view";
    }
}

TEST_F(debuggertest, StepAfterNmiServesItAndRunsNoInstruction) {
    nmicommand(d);
    EXPECT_EQ(maincpu.pending, 1);
    EXPECT_EQ(maincpu.cycles, 0u); // requested, not served
    step("1");
    EXPECT_EQ(maincpu.pc, 0xC100);
    EXPECT_EQ(maincpu.cycles, 7u);
    EXPECT_EQ(maincpu.a, 0);
    EXPECT_EQ(d.m_maincount, 7u);
}

TEST_F(debuggertest, IrqWithInterruptsDisabledIsDropped) {
    irqcommand(d); // p is 0x24 after reset: I set
    step("1");
    EXPECT_EQ(maincpu.pc, 0xC002);
    EXPECT_EQ(maincpu.pending, 0);

    maincpu.p &= ~0x04;
    irqcommand(d);
    step("1");
    EXPECT_EQ(maincpu.pc, 0xC200);
}

TEST_F(debuggertest, BreakStopsByItsRules) {
    struct {
        const char *target;
        uint16_t pc;
        uint32_t cycles;
        size_t f1queries;
    } cases[] = {
        {"$c000", 0xC000, 11, 3},                      // at pc already: runs until it comes back
        {"$c005", 0xC005, 6, 1},  {"1", 0xC002, 2, 0}, // 1 to 4: prev starts at 0
        {"2", 0xC002, 2, 0},      {"3", 0xC002, 2, 0},
        {"4", 0xC002, 2, 0},      {"$c003", 0xC005, 6, 1},  // inside sta $0200
        {"$c004", 0xC005, 6, 1},  {"$c001", 0xC002, 13, 4}, // inside lda, reached on the second
                                                            // round
    };
    for (const auto &c : cases) {
        SetUp();
        EXPECT_TRUE(breakat(c.target, desk)) << c.target;
        EXPECT_EQ(maincpu.pc, c.pc) << c.target;
        EXPECT_EQ(maincpu.cycles, c.cycles) << c.target;
        EXPECT_EQ(desk.keyqueries.size(), c.f1queries) << c.target;
        EXPECT_EQ(d.m_viewaddr, c.pc) << c.target;
        char expected[64];
        snprintf(expected, sizeof expected, "break at %04X (wanted %04X) ", c.pc,
                 (unsigned)strtol(c.target[0] == '$' ? c.target + 1 : c.target, nullptr,
                                  c.target[0] == '$' ? 16 : 10));
        EXPECT_EQ(messagelog.back(), expected) << c.target;
    }
}

TEST_F(debuggertest, F1StopsABreakWhoseTargetIsNeverReached) {
    f1atquery keys(6);
    EXPECT_TRUE(breakat("5", keys)); // just past the 1-to-4 rule
    // Queried once per instruction, after each: six instructions ran.
    EXPECT_EQ(keys.keyqueries, std::vector<int>(6, vk_f1));
    EXPECT_EQ(maincpu.pc, 0xC005);
    EXPECT_EQ(maincpu.cycles, 11u + 2 + 4);
    EXPECT_EQ(messagelog.back(), "break at C005 (wanted 0005) ");
    EXPECT_EQ(d.m_viewaddr, 0xC005);
}

TEST_F(debuggertest, F1EndsALongStepAsItEndsABreak) {
    // The loop's instructions take 2, 4, 2, 3 cycles; F1 is asked after each
    // one that leaves cycles to run, and comes down at the nth question.
    struct {
        size_t f1at;
        uint16_t pc;
        uint32_t cycles;
    } cases[] = {
        {1, 0xC002, 2},  // ends after the first instruction
        {3, 0xC006, 8},  // after the third
        {9, 0xC002, 24}, // in the third round
    };
    for (const auto &c : cases) {
        SetUp();
        f1atquery keys(c.f1at);
        EXPECT_TRUE(step("100000", keys)) << c.f1at;
        EXPECT_EQ(keys.keyqueries, std::vector<int>(c.f1at, vk_f1)) << c.f1at;
        EXPECT_EQ(maincpu.pc, c.pc) << c.f1at;
        EXPECT_EQ(maincpu.cycles, c.cycles) << c.f1at;
        EXPECT_EQ(d.m_viewaddr, c.pc) << c.f1at;
        EXPECT_EQ(keys.runsbegun, 1) << c.f1at;
        EXPECT_EQ(keys.runsended, 1) << c.f1at;
        EXPECT_EQ(keys.queriesinrun, c.f1at) << c.f1at;
    }

    // A step the first instruction uses up asks nothing; F1 held ends a
    // long one after its first instruction, as it ends a break.
    SetUp();
    desk.keysdown.insert(vk_f1);
    step("2");
    EXPECT_TRUE(desk.keyqueries.empty());
    EXPECT_EQ(maincpu.pc, 0xC002);
    step("100000");
    EXPECT_EQ(maincpu.pc, 0xC005);
    EXPECT_EQ(desk.keyqueries.size(), 1u);
    breakat("$1234", desk);
    EXPECT_EQ(maincpu.pc, 0xC006);
    EXPECT_EQ(desk.keyqueries.size(), 2u);
    EXPECT_EQ(desk.runsbegun, 3);
    EXPECT_EQ(desk.runsended, 3);
    EXPECT_EQ(desk.queriesinrun, 2u);
}

TEST_F(debuggertest, BadOpcodeEndsStepAndBreakWithItsMessage) {
    fakemachine::poke(mainmem, 0xC005, {0x02});
    step("100");
    EXPECT_EQ(maincpu.pc, 0xC005);
    EXPECT_EQ(messagelog.back(), "main: bad opcode at c005");
    step("1"); // meets it again at once
    EXPECT_EQ(maincpu.pc, 0xC005);

    f1atquery keys(1000);
    breakat("$1234", keys);
    EXPECT_EQ(maincpu.pc, 0xC005);
    EXPECT_TRUE(keys.keyqueries.empty());
    ASSERT_GE(messagelog.size(), 2u);
    EXPECT_EQ(messagelog[messagelog.size() - 2], "main: bad opcode at c005");
    EXPECT_EQ(messagelog.back(), "break at C005 (wanted 1234) ");
}

TEST_F(debuggertest, MainCountDrivesTheVerticalBlankBitOfPort3) {
    EXPECT_EQ(d.m_mainvblank, 23040u);
    EXPECT_EQ(d.m_mainframe, 26112u);
    EXPECT_EQ(d.m_soundvblank, 7680u);
    EXPECT_EQ(d.m_soundframe, 8704u);

    // A loop of one jmp, 3 cycles each.
    fakemachine::poke(mainmem, 0xC000, {0x4C, 0x00, 0xC0});
    struct {
        const char *count;
        uint32_t maincount;
        uint8_t port3;
        int line;
    } steps[] = {
        {"23040", 23040, 0x80, 241}, // the last cycle before vertical blank
        {"1", 23043, 0x00, 241},
        {"3069", 26112, 0x00, 273}, // the frame length itself does not wrap
        {"1", 3, 0x00, 1},          // past it: wraps, from the count before
        {"1", 6, 0x80, 1},
    };
    for (const auto &s : steps) {
        step(s.count);
        EXPECT_EQ(d.m_maincount, s.maincount) << s.count;
        EXPECT_EQ(port3, s.port3) << s.count;
        EXPECT_EQ(linenumber(d), s.line) << s.count;
    }
}

TEST_F(debuggertest, TheSoundTabDrivesOnlyTheSoundCpu) {
    selecttab(d, 1, desk);
    EXPECT_EQ(d.m_cpu, &soundcpu);
    EXPECT_EQ(d.m_viewaddr, 0xF000);
    port3 = 0x42;
    cpu6502 mainbefore = maincpu;

    step("9000"); // past the sound frame of 8704
    EXPECT_EQ(port3, 0x42);
    EXPECT_EQ(d.m_soundcount, 9000u - 8704u);
    EXPECT_EQ(d.m_maincount, 0u);
    nmicommand(d);
    irqcommand(d);
    EXPECT_EQ(soundcpu.pending, 3);

    f1atquery keys(3);
    breakat("$1234", keys);
    EXPECT_EQ(keys.keyqueries.size(), 3u);
    EXPECT_EQ(messagelog.back(), "break at F000 (wanted 1234) ");
    EXPECT_EQ(soundcpu.pending, 0);

    maincpu.a = 0x55;
    resetcommand(d);
    EXPECT_EQ(maincpu.a, 0x55);
    EXPECT_EQ(maincpu.pc, mainbefore.pc);
    EXPECT_EQ(maincpu.cycles, mainbefore.cycles);
    EXPECT_EQ(maincpu.pending, 0);
    EXPECT_EQ(port3, 0x42);
}

TEST_F(debuggertest, ResetResetsTheSelectedCpuAndClearsBothCounts) {
    step("200");
    d.m_soundcount = 500;
    soundcpu.a = 0x77;
    maincpu.a = 0x66;
    maincpu.s = 0x10;
    int before = linenumber(d);
    ASSERT_EQ(d.m_maincount, 200u);
    ASSERT_EQ(before, 3);

    EXPECT_TRUE(resetcommand(d));
    EXPECT_EQ(maincpu.a, 0);
    EXPECT_EQ(maincpu.s, 0xFF);
    EXPECT_EQ(maincpu.pc, 0xC000);
    EXPECT_EQ(maincpu.cycles, 0u);
    EXPECT_EQ(soundcpu.a, 0x77);
    EXPECT_EQ(d.m_maincount, 0u);
    EXPECT_EQ(d.m_soundcount, 0u);
    // The panel built by this refresh still shows the old line.
    std::string panel = d.m_regtext;
    EXPECT_EQ(panel.substr(panel.rfind('\n') + 1), std::to_string(before));
    buildview(d);
    EXPECT_EQ(d.m_regtext.substr(d.m_regtext.rfind('\n') + 1), "1");
}

TEST(flagstring, EveryFlagsLetterUpperCaseWhileSet) {
    struct {
        uint8_t p;
        const char *flags;
    } cases[] = {
        {0x24, "nv-bdIzc"}, {0x20, "nv-bdizc"}, {0xFF, "NV-BDIZC"},
        {0x81, "Nv-bdizC"}, {0x5A, "nV-BDiZc"}, {0x00, "nv-bdizc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(flagstring(c.p), c.flags) << std::hex << (int)c.p;
}

TEST_F(debuggertest, RegisterPanelFormatsEveryValueOnItsLine) {
    maincpu.pc = 0xC002;
    maincpu.a = 0x12;
    maincpu.x = 0x34;
    maincpu.y = 0x56;
    maincpu.s = 0xFD;
    maincpu.p = 0x24;
    maincpu.cycles = 0xFFFFFFFFu; // shown signed
    fakemachine::vector(mainmem, 0xFFFA, 0x1234);
    fakemachine::vector(mainmem, 0xFFFE, 0x5678);
    fakemachine::vector(mainmem, 0xFFFC, 0x9ABC);
    d.m_maincount = 960; // ten lines of 96 cycles
    buildview(d);
    EXPECT_EQ(d.m_regtext, "C002\n12\n34\n56\nFD\n24\nnv-bdIzc\n-1\n\n1234\n5678\n9ABC\n\n11");

    selecttab(d, 1, desk);
    d.m_soundcount = 64; // two lines of 32
    buildview(d);
    EXPECT_EQ(d.m_regtext.substr(d.m_regtext.rfind('\n') + 1), "3");
}

// The lines above pc start where the bytes decode onto pc without a bad
// opcode: $02 at $BFFC is LDA's operand, not an instruction of its own
// (read from there, $02 $A9 $EA $EA would also land on pc).
TEST_F(debuggertest, TheLinesAbovePcDecodeWithoutABadOpcode) {
    const uint8_t before[5] = {0xA9, 0x02, 0xA9, 0xEA, 0xEA}; // lda #$02, lda #$ea, nop
    std::memcpy(mainmem + 0xBFFB, before, sizeof before);
    maincpu.pc = 0xC000;
    d.m_viewaddr = 0xC000;
    d.m_lineaddrs.clear(); // no place to keep: the listing starts afresh
    buildview(d);
    ASSERT_EQ(d.m_selected, contextlines);
    EXPECT_EQ(d.m_lines[0], "BFFB:\tA9 02\t\tLDA\t#$02");
    EXPECT_EQ(d.m_lines[1], "BFFD:\tA9 EA\t\tLDA\t#$EA");
    EXPECT_EQ(d.m_lines[2], "BFFF:\tEA\t\tNOP");
}

TEST_F(debuggertest, ListingSelectsThePcLineOnlyWhenTheViewLeadsToIt) {
    // The program sits at $C000 with zeros (BRK) before it: a view at pc
    // shows three instructions above it.
    ASSERT_EQ(d.m_lines.size(), (size_t)listinglines);
    EXPECT_EQ(d.m_selected, contextlines);
    EXPECT_EQ(d.m_lines[0], "BFFD:\t00\t\tBRK");
    EXPECT_EQ(d.m_lines[3], "C000:\tA9 01\t\tLDA\t#$01");
    EXPECT_EQ(d.m_lines[4], "C002:\t8D 00 02\t\tSTA\t$0200");
    EXPECT_EQ(d.m_lines[6], "C006:\t4C 00 C0\t\tJMP\t$C000");

    step("1");
    EXPECT_EQ(d.m_viewaddr, 0xC002);
    EXPECT_EQ(d.m_selected, contextlines + 1) << "the listing kept its place";

    d.m_viewaddr = 0xC000;
    buildview(d);
    EXPECT_EQ(d.m_selected, 1);
    EXPECT_EQ(d.m_lines[0], "C000:\tA9 01\t\tLDA\t#$01") << "any other view starts at its address";

    d.m_viewaddr = 0xC001; // inside lda: the lines never meet pc
    buildview(d);
    EXPECT_EQ(d.m_selected, -1);
    EXPECT_EQ(d.m_lines.size(), (size_t)listinglines);
}

TEST_F(debuggertest, ArrowsMoveTheViewOneByteWrapping) {
    d.m_viewaddr = 0x0000;
    viewupcommand(d);
    EXPECT_EQ(d.m_viewaddr, 0xFFFF);
    EXPECT_EQ(d.m_lines[0].substr(0, 5), "FFFF:");
    viewdowncommand(d);
    viewdowncommand(d);
    EXPECT_EQ(d.m_viewaddr, 0x0001);
}

TEST_F(debuggertest, BadTabIsReportedAndShowsTheMainCpu) {
    selecttab(d, 1, desk);
    selecttab(d, -1, desk); // no tab selected: the low byte is 0xFF
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text,
              "bug: currentcpu isnt 0 or 1 so im setting it to 0 now (the main cpu), email the "
              "vemra issue tracker and tell me im a bad coder");
    EXPECT_EQ(desk.boxes[0].caption, "error");
    EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_ok);
    EXPECT_EQ(d.currentcpu, 0);
    EXPECT_EQ(d.m_cpu, &maincpu);
}

// Closing the set frees the regions the CPUs' handlers and pages reach.
TEST_F(debuggertest, AClosedOrReplacedRomsetIsNeverReadOrRun) {
    enum { closed, replaced, reloaded };
    for (int how : {closed, replaced, reloaded}) {
        SetUp();
        if (how == closed) fakemachine::close();
        if (how == replaced) fakemachine::load(setnamed("btime2"));
        if (how == reloaded) fakemachine::load(setnamed("btime"));
        maincpu.a = 0x42;
        cpu6502 before = maincpu;
        fakemachine::strayaccesses = 0;

        EXPECT_TRUE(step("100")) << how;
        f1atquery keys(1);
        EXPECT_TRUE(breakat("$1234", keys)) << how;
        irqcommand(d);
        nmicommand(d);
        EXPECT_TRUE(resetcommand(d)) << how;
        d.m_jumpaddr = "$c000";
        EXPECT_TRUE(jumpcommand(d)) << how;
        EXPECT_EQ(d.m_viewaddr, 0xC000) << how;

        EXPECT_EQ(fakemachine::strayaccesses, 0) << how;
        EXPECT_TRUE(keys.keyqueries.empty()) << how;
        EXPECT_EQ(maincpu.pc, before.pc) << how;
        EXPECT_EQ(maincpu.a, 0x42) << how;
        EXPECT_EQ(maincpu.cycles, before.cycles) << how;
        EXPECT_EQ(maincpu.pending, 0) << how;
        EXPECT_EQ(d.m_lines, std::vector<std::string>{nomachinetext}) << how;
        EXPECT_EQ(d.m_selected, -1) << how;
        // The registers still show; the vectors would be memory reads.
        EXPECT_EQ(d.m_regtext, "C000\n42\n00\n00\nFF\n24\nnv-bdIzc\n0\n\n0000\n0000\n0000\n\n1")
            << how;
    }
}

TEST_F(debuggertest, OpenedWithNothingLoadedStaysUnboundAfterALoad) {
    fakemachine::close();
    open();
    EXPECT_EQ(d.m_lines, std::vector<std::string>{nomachinetext});
    fakemachine::load(setnamed("btime"));
    EXPECT_TRUE(step("1"));
    EXPECT_EQ(maincpu.cycles, 0u);
    EXPECT_EQ(d.m_lines, std::vector<std::string>{nomachinetext});
}

} // namespace

namespace {

// A trace from the window: its lines are in the file as soon as a step has
// ended, with the range and the first frame it was given; bad fields start
// nothing.
TEST_F(debuggertest, ATraceOfTheWindowHasEachStepsLinesAtOnceWithinItsFilters) {
    char path[] = "/tmp/vemra-wintrace-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string error;
    struct badcase {
        const char *count, *range, *from, *error;
    };
    const badcase bad[] = {
        {"x", "", "", "trace: \"x\" is no count of instructions"},
        {"", "", "-1", "trace: \"-1\" is no frame number"},
        {"", "$C005-$C000", "", "trace: \"$C005-$C000\" is no address (a range goes low-high)"},
        {"", "$C000 $C005", "", "trace: \"$C000 $C005\" is no range"},
    };
    for (const badcase &c : bad) {
        EXPECT_FALSE(tracecommand(d, path, c.count, c.range, c.from, false, &error)) << c.count;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(debugtools.trace, nullptr);
    }
    ASSERT_TRUE(tracecommand(d, path, "", "$C000-$C004", "", false, &error)) << error;
    ASSERT_TRUE(step("20")); // lda, sta, inx, jmp, lda, sta, inx
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> pcs;
    while (std::getline(in, line))
        pcs.push_back(line.substr(0, 4));
    EXPECT_EQ(pcs, (std::vector<std::string>{"C000", "C002", "C000", "C002"}))
        << "inx and jmp are outside the range";
    stoptracecommand();
    EXPECT_EQ(debugtools.trace, nullptr);
    unlink(path);
}

} // namespace
