// The broad-mix benchmark program: that it holds what it claims to, on the
// reference model, and that the core runs it exactly as the model does,
// access for access.
#include <set>
#include <string>

#include "tests/cpu/harness.h"
#include "testsupport/cpumodel/broadmix.h"

namespace {

// Steps the model from reset until an instruction leaves pc at broadmixmain(), noting each opcode
// and each special case met as a label in seen; the labels are then checked against the wanted
// list.
TEST(broadmix, APassRunsEveryDocumentedOpcodeAndEveryKindOfAccess) {
    referencemachine model;
    loadbroadmix(model.mem.data());
    model.reset();
    const uint16_t main = broadmixmain();
    std::set<int> opcodes;
    std::set<std::string> seen;
    int steps = 0;
    do {
        const uint16_t at = model.r.pc;
        const uint8_t op = model.mem[at];
        // The step overwrites the registers, and the index checks below need X as the instruction
        // found it.
        const regs before = model.r;
        ASSERT_TRUE(model.step()) << "opcode " << std::hex << int(op) << " at " << at;
        // The cap turns a program that never returns to main into a failure instead of a hang.
        ASSERT_LT(++steps, 1000000) << "the pass does not end";
        const opinfo &info = isa(op);
        opcodes.insert(op);
        const uint8_t operand = model.mem[uint16_t(at + 1)];
        // A branch is two bytes long, so pc anywhere but at + 2 means it was taken; a displacement
        // of 0 would count as not taken.
        if (info.mode == rel)
            seen.insert(std::string(info.mnemonic) +
                        (model.r.pc != uint16_t(at + 2) ? " taken" : " not taken"));
        // Cycles above the table's base count show that the indexed address crossed a page.
        if (info.pagecross && model.stepcycles > info.cycles)
            seen.insert(std::string(info.mode == abx   ? "abs,x"
                                    : info.mode == aby ? "abs,y"
                                                       : "(zp),y") +
                        " across a page");
        // The pointer's low byte is at 0xFF and its high byte at 0x00, as with operand 0xF0 and X
        // 0x0F.
        if (info.mode == izx && uint8_t(operand + before.x) == 0xFF)
            seen.insert("(zp,x) pointer round the zero page");
        // The sum is an int here, so 0xF0 + 0x20 stays 0x110 and shows the wrap that the cast
        // above hides.
        if (info.mode == izx && operand + before.x > 0xFF) seen.insert("(zp,x) index wrapping");
        if (info.mode == izy && operand == 0xFF) seen.insert("(zp),y pointer round the zero page");
        if ((before.p & 0x08) && (op & 0x1F) == 0x09) seen.insert("decimal adc or sbc");
        if (info.kind == modifies && info.mode != imp) seen.insert("read-modify-write on memory");
        for (const busaccess &access : model.log)
            if (access.kind != 'o' && (access.address >> 11) != (at >> 11) &&
                (access.address ^ 0x0800) < 0x20)
                seen.insert("data on both sides of 0x0800");
    } while (model.r.pc != main);

    int documented = 0;
    for (int op = 0; op < 256; op++) {
        if (!isa(op).implemented) continue;
        documented++;
        EXPECT_TRUE(opcodes.count(op)) << "opcode " << std::hex << op << " never runs";
    }
    // The 6502 has 151 documented opcodes; the count guards the table that the loop above relies
    // on.
    EXPECT_EQ(documented, 151);
    std::vector<std::string> wanted = {
        "abs,x across a page",         "abs,y across a page",
        "(zp),y across a page",        "(zp,x) pointer round the zero page",
        "(zp,x) index wrapping",       "(zp),y pointer round the zero page",
        "decimal adc or sbc",          "read-modify-write on memory",
        "data on both sides of 0x0800"};
    for (const char *branch : {"bpl", "bmi", "bvc", "bvs", "bcc", "bcs", "bne", "beq"}) {
        wanted.push_back(std::string(branch) + " taken");
        wanted.push_back(std::string(branch) + " not taken");
    }
    // The labels must match the inserted ones letter for letter. EXPECT lets one run list every
    // missing kind.
    for (const std::string &kind : wanted)
        EXPECT_TRUE(seen.count(kind)) << kind;
}

TEST(broadmix, TwoPassesEndInTheSameStateOnTheReference) {
    // A problem comes back as text in error, so null means success; the instruction count guards
    // against a program that has shrunk.
    broadmixpass pass = broadmixreference();
    ASSERT_EQ(pass.error, nullptr) << pass.error;
    EXPECT_GT(pass.instructions, 2000u);
}

// The parameter chooses the memory path: false goes through the logging handlers, true through the
// page tables.
class broadmixrun : public bothpaths {};

// Instruction by instruction from reset through two passes, then whole
// passes as the benchmark runs them.
TEST_P(broadmixrun, TheCoreRunsItExactlyAsTheReference) {
    referencemachine model;
    loadbroadmix(model.mem.data());
    model.reset();
    loadbroadmix(m.mem.data());
    cpureset();
    const uint16_t main = broadmixmain();
    for (int pass = 0; pass < 2; pass++) {
        do {
            m.log.clear();
            ASSERT_TRUE(model.step());
            // A budget of 1 cycle runs one whole instruction, and cpurun() returns the cycles it
            // really used, such as 2 for an immediate load.
            ASSERT_EQ(cpurun(1), model.stepcycles) << getregs(m.cpu);
            ASSERT_EQ(getregs(m.cpu), model.r);
            // Mapped accesses bypass the handlers and leave no log to compare.
            if (!GetParam()) {
                ASSERT_EQ(m.log, model.log) << model.r;
            }
        } while (model.r.pc != main);
        // On the mapped path this is the check that catches a stray write. ASSERT_TRUE keeps a
        // failure from printing both memories.
        ASSERT_TRUE(m.mem == model.mem);
        ASSERT_EQ(m.cpu.cycles, uint32_t(model.cycles));
    }
    broadmixpass expected = broadmixreference();
    ASSERT_EQ(expected.error, nullptr);
    for (int pass = 0; pass < 3; pass++) {
        m.log.clear();
        // The core goes on from main, where the loop above left it. Using exactly the budget means
        // each pass ends on an instruction boundary and the next starts at the same place.
        EXPECT_EQ(cpurun(expected.cycles), expected.cycles);
        EXPECT_EQ(getregs(m.cpu), expected.r);
        EXPECT_TRUE(m.mem == expected.mem);
    }
}

INSTANTIATE_TEST_SUITE_P(cpu, broadmixrun, testing::Bool(), pathname);

} // namespace
