// Every implemented opcode: result, flags, cycles and the accesses it makes,
// through the handlers and through mapped pages.
#include <cstring>
#include <set>
#include <string>

#include "tests/cpu/harness.h"

namespace {

// Runs one instruction at a time with cpurun(1) and compares registers, flags and cycles with
// tables or with arithmetic worked out in the test. The operations, branches and steps suites run
// once through handlers, where the log must match access by access, and once mapped, where the log
// must stay empty; operations and steps also compare all of memory with a snapshot. A case
// therefore sets up memory, then registers, then takes the snapshot, and only then runs.
// cpuarithmetic uses mapped pages alone and sweeps whole operand ranges.
constexpr uint16_t start = 0x0300;

// Snapshot comparison for the mapped path, where no handler sees the writes.
void expectonlychanged(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after,
                       const std::vector<busaccess> &writes) {
    // The expected writes are applied to a copy of the snapshot and the whole 64 KiB compared, so
    // a missing write and a stray one both fail.
    std::vector<uint8_t> expected = before;
    for (const busaccess &w : writes)
        expected[w.address] = w.value;
    // The counter is wider than 16 bits because a uint16_t could never reach the end value
    // 0x10000.
    for (unsigned address = 0; address < 0x10000; address++)
        if (after[address] != expected[address])
            ADD_FAILURE() << "memory at " << std::hex << address << " is " << int(after[address])
                          << ", expected " << int(expected[address]);
}

TEST(cputables, MatchTheInstructionSet) {
    // Collects distinct function addresses. Two opcodes wired to one handler would bring the count
    // below the 151 expected at the end, and so would a linker that folds identical functions.
    std::set<ophandler> handlers;
    for (int op = 0; op < 256; op++) {
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
        const opinfo &info = isa(op);
        EXPECT_EQ(optable[op] != nullptr, info.implemented);
        // An opcode that is not implemented must have a null handler and zero cycles; its length
        // is not compared here.
        if (!info.implemented) {
            EXPECT_EQ(cycletable[op], 0);
            continue;
        }
        handlers.insert(optable[op]);
        EXPECT_EQ(cycletable[op], info.cycles);
        EXPECT_EQ(lengthtable[op], modelength(info.mode));
    }
    EXPECT_EQ(handlers.size(), 151u); // one handler of its own per opcode
}

TEST(cputables, NztableHoldsNAndZ) {
    // N is bit 7 of the value itself and Z is 0x02 for zero alone: 0x00 gives 0x02, 0x80 gives
    // 0x80 and 0x42 gives 0.
    for (int r = 0; r < 256; r++)
        EXPECT_EQ(nztable[r], (r == 0 ? 0x02 : 0) | (r & 0x80)) << r;
}

// An operation with one data byte m, run in every mode its mnemonic has. For the
// accumulator forms of the shifts, m is in a and the result r lands in a.
struct operation {
    const char *mnemonic;
    // State before the instruction, with m as the immediate operand or the byte already at the
    // effective address. A mode that indexes replaces x or y by the placement's index, so the
    // value here then goes unused.
    uint8_t a, x, y, p, m;
    // State afterwards, with rp as the whole of p. The decimal adc row adds 58 + 46 + 1 = 105,
    // which leaves 0x05 with C set; V comes from the binary sum 0x58 + 0x46 + 1 = 0x9F, which
    // overflows as a signed byte, so rp is 0x20 + 0x08 + 0x40 + 0x01 = 0x69.
    uint8_t ra, rx, ry, rp;
    uint8_t r; // the byte at the effective address afterwards (stores, read-modify-write)
};

// clang-format off
const operation operationcases[] = {
    //        a     x     y     p     m       a     x     y     p     r
    {"lda", 0x11, 0x22, 0x33, 0x20, 0x00,   0x00, 0x22, 0x33, 0x22, 0},
    {"lda", 0x11, 0x22, 0x33, 0x22, 0x80,   0x80, 0x22, 0x33, 0xA0, 0},
    {"lda", 0x11, 0x22, 0x33, 0xE3, 0x42,   0x42, 0x22, 0x33, 0x61, 0},
    {"ldx", 0x11, 0x22, 0x33, 0x20, 0x00,   0x11, 0x00, 0x33, 0x22, 0},
    {"ldx", 0x11, 0x22, 0x33, 0x22, 0x80,   0x11, 0x80, 0x33, 0xA0, 0},
    {"ldy", 0x11, 0x22, 0x33, 0x20, 0x00,   0x11, 0x22, 0x00, 0x22, 0},
    {"ldy", 0x11, 0x22, 0x33, 0x22, 0xFF,   0x11, 0x22, 0xFF, 0xA0, 0},
    {"sta", 0x5A, 0x22, 0x33, 0xE3, 0x00,   0x5A, 0x22, 0x33, 0xE3, 0x5A},
    {"stx", 0x11, 0xA5, 0x33, 0x20, 0x00,   0x11, 0xA5, 0x33, 0x20, 0xA5},
    {"sty", 0x11, 0x22, 0x00, 0x1C, 0xFF,   0x11, 0x22, 0x00, 0x1C, 0x00},
    {"ora", 0x0F, 0x22, 0x33, 0x22, 0xF0,   0xFF, 0x22, 0x33, 0xA0, 0},
    {"ora", 0x00, 0x22, 0x33, 0x20, 0x00,   0x00, 0x22, 0x33, 0x22, 0},
    {"and", 0x0F, 0x22, 0x33, 0xA0, 0xF0,   0x00, 0x22, 0x33, 0x22, 0},
    {"and", 0xF3, 0x22, 0x33, 0x20, 0x9F,   0x93, 0x22, 0x33, 0xA0, 0},
    {"eor", 0xFF, 0x22, 0x33, 0xA0, 0xFF,   0x00, 0x22, 0x33, 0x22, 0},
    {"eor", 0x0F, 0x22, 0x33, 0x22, 0xF1,   0xFE, 0x22, 0x33, 0xA0, 0},
    {"adc", 0x7F, 0x22, 0x33, 0x20, 0x01,   0x80, 0x22, 0x33, 0xE0, 0},
    {"adc", 0xFF, 0x22, 0x33, 0x20, 0x01,   0x00, 0x22, 0x33, 0x23, 0},
    {"adc", 0x10, 0x22, 0x33, 0x21, 0x20,   0x31, 0x22, 0x33, 0x20, 0},
    {"adc", 0x58, 0x22, 0x33, 0x29, 0x46,   0x05, 0x22, 0x33, 0x69, 0}, // decimal, V binary
    {"sbc", 0x00, 0x22, 0x33, 0x21, 0x01,   0xFF, 0x22, 0x33, 0xA0, 0},
    {"sbc", 0x80, 0x22, 0x33, 0x21, 0x01,   0x7F, 0x22, 0x33, 0x61, 0},
    {"sbc", 0x50, 0x22, 0x33, 0x20, 0x20,   0x2F, 0x22, 0x33, 0x21, 0},
    {"sbc", 0x00, 0x22, 0x33, 0x29, 0x01,   0x99, 0x22, 0x33, 0xA8, 0}, // decimal
    {"cmp", 0x42, 0x22, 0x33, 0x60, 0x42,   0x42, 0x22, 0x33, 0x63, 0},
    {"cmp", 0x10, 0x22, 0x33, 0x61, 0x20,   0x10, 0x22, 0x33, 0xE0, 0},
    {"cmp", 0x20, 0x22, 0x33, 0x82, 0x10,   0x20, 0x22, 0x33, 0x01, 0},
    {"cpx", 0x11, 0x42, 0x33, 0x20, 0x42,   0x11, 0x42, 0x33, 0x23, 0},
    {"cpx", 0x11, 0x00, 0x33, 0x21, 0x01,   0x11, 0x00, 0x33, 0xA0, 0},
    {"cpy", 0x11, 0x22, 0x80, 0x20, 0x7F,   0x11, 0x22, 0x80, 0x21, 0},
    {"cpy", 0x11, 0x22, 0x05, 0xA0, 0x05,   0x11, 0x22, 0x05, 0x23, 0},
    {"bit", 0x01, 0x22, 0x33, 0x20, 0xC0,   0x01, 0x22, 0x33, 0xE2, 0},
    {"bit", 0xFF, 0x22, 0x33, 0xE3, 0x01,   0xFF, 0x22, 0x33, 0x21, 0},
    {"bit", 0x0F, 0x22, 0x33, 0x80, 0x40,   0x0F, 0x22, 0x33, 0x42, 0},
    {"asl", 0x11, 0x22, 0x33, 0x20, 0x81,   0x11, 0x22, 0x33, 0x21, 0x02},
    {"asl", 0x11, 0x22, 0x33, 0x23, 0x40,   0x11, 0x22, 0x33, 0xA0, 0x80},
    {"asl", 0x11, 0x22, 0x33, 0x20, 0x80,   0x11, 0x22, 0x33, 0x23, 0x00},
    {"lsr", 0x11, 0x22, 0x33, 0xA0, 0x01,   0x11, 0x22, 0x33, 0x23, 0x00},
    {"lsr", 0x11, 0x22, 0x33, 0x21, 0xFE,   0x11, 0x22, 0x33, 0x20, 0x7F},
    {"rol", 0x11, 0x22, 0x33, 0x21, 0x80,   0x11, 0x22, 0x33, 0x21, 0x01},
    {"rol", 0x11, 0x22, 0x33, 0x20, 0x40,   0x11, 0x22, 0x33, 0xA0, 0x80},
    {"rol", 0x11, 0x22, 0x33, 0x20, 0x80,   0x11, 0x22, 0x33, 0x23, 0x00},
    {"ror", 0x11, 0x22, 0x33, 0x21, 0x01,   0x11, 0x22, 0x33, 0xA1, 0x80},
    {"ror", 0x11, 0x22, 0x33, 0x20, 0x02,   0x11, 0x22, 0x33, 0x20, 0x01},
    {"ror", 0x11, 0x22, 0x33, 0x20, 0x01,   0x11, 0x22, 0x33, 0x23, 0x00},
    {"inc", 0x11, 0x22, 0x33, 0x20, 0xFF,   0x11, 0x22, 0x33, 0x22, 0x00},
    {"inc", 0x11, 0x22, 0x33, 0x22, 0x7F,   0x11, 0x22, 0x33, 0xA0, 0x80},
    {"dec", 0x11, 0x22, 0x33, 0xA0, 0x01,   0x11, 0x22, 0x33, 0x22, 0x00},
    {"dec", 0x11, 0x22, 0x33, 0x20, 0x00,   0x11, 0x22, 0x33, 0xA0, 0xFF},
};
// clang-format on

// Where a mode puts the data: the effective address, the index it needs and
// the operand and pointer bytes. Variant 1 wraps the zero page or crosses a
// page, variant 2 wraps past 0xFFFF.
struct placement {
    // Low byte first, as it lies in memory. Modes with one operand byte leave the second at 0, and
    // it is never written to memory.
    uint8_t operand[2];
    uint8_t index;
    uint16_t pointer; // (zp,X) and (zp),Y: where the two pointer bytes are
    uint16_t pointervalue;
    // The final address with every wrap already applied, so the test uses it directly as a memory
    // index.
    uint16_t ea;
    // True when adding the index carries out of the low address byte. Whether that costs a cycle
    // depends on the opcode as well.
    bool crosses;
};

// Returns whether the mode has this variant. out may have been written even when the result is
// false, as for zp with variant 1, so a caller must go by the result and not by out.
bool placefor(opmode mode, int variant, placement &out) {
    switch (mode) {
    case zp: out = {{0x80, 0}, 0, 0, 0, 0x0080, false}; return variant == 0;
    case zpx:
    case zpy:
        // Indexing stays within the zero page: 0xF0 + 0x20 = 0x110 becomes 0x0010, and that wrap
        // does not count as a page crossing.
        if (variant == 0)
            out = {{0x80, 0}, 0x05, 0, 0, 0x0085, false};
        else
            out = {{0xF0, 0}, 0x20, 0, 0, 0x0010, false};
        return variant < 2;
    case abso: out = {{0x34, 0x12}, 0, 0, 0, 0x1234, false}; return variant == 0;
    case abx:
    case aby:
        if (variant == 0) out = {{0x34, 0x12}, 0x10, 0, 0, 0x1244, false};
        // 0x12F8 + 0x10 = 0x1308 moves from page 0x12 to 0x13. Variant 2 goes from 0xFFF8 to
        // 0x10008, which wraps to 0x0008 and counts as a crossing too.
        if (variant == 1) out = {{0xF8, 0x12}, 0x10, 0, 0, 0x1308, true};
        if (variant == 2) out = {{0xF8, 0xFF}, 0x10, 0, 0, 0x0008, true};
        return true;
    case izx:
        // X is added before the pointer is fetched. In the other variant 0xF0 + 0x0F = 0xFF, so
        // the pointer's low byte is at 0x00FF and its high byte at 0x0000, not 0x0100.
        if (variant == 0)
            out = {{0x40, 0}, 0x04, 0x0044, 0x2345, 0x2345, false};
        else
            out = {{0xF0, 0}, 0x0F, 0x00FF, 0x2345, 0x2345, false};
        return variant < 2;
    case izy:
        if (variant == 0) out = {{0x50, 0}, 0x10, 0x0050, 0x2345, 0x2355, false};
        // Two effects at once: the pointer straddles the end of the zero page, and adding Y to its
        // value carries, 0x23F8 + 0x10 = 0x2408.
        if (variant == 1) out = {{0xFF, 0}, 0x10, 0x00FF, 0x23F8, 0x2408, true};
        if (variant == 2) out = {{0x60, 0}, 0x10, 0x0060, 0xFFF8, 0x0008, true};
        return true;
    default: return false;
    }
}

class operations : public bothpaths {};

TEST_P(operations, GiveResultFlagsAndCyclesInEveryMode) {
    const opmode modes[] = {imm, zp, zpx, zpy, abso, abx, aby, izx, izy, imp};
    for (const operation &c : operationcases)
        for (opmode mode : modes) {
            int op = opcodeof(c.mnemonic, mode);
            // A negative number means the mnemonic has no such mode, which is how one table row
            // serves only the modes that exist for it.
            if (op < 0) continue;
            const opinfo &info = isa(op);
            for (int variant = 0; variant < 3; variant++) {
                placement at{};
                if (mode == imm || mode == imp) {
                    // Immediate and accumulator forms have no address to vary, so one pass is
                    // enough.
                    if (variant) break;
                } else if (!placefor(mode, variant, at)) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << c.mnemonic << " opcode " << std::hex << op
                                                << " variant " << variant << " m " << int(c.m));
                attach(m, GetParam());
                // A byte that no case uses as data, so a read from the wrong address gives a wrong
                // result instead of a plausible zero. The vector is filled in place because mapped
                // page entries point into its buffer.
                std::fill(m.mem.begin(), m.mem.end(), 0xEE);
                bool usesx = mode == zpx || mode == abx || mode == izx;
                bool usesy = mode == zpy || mode == aby || mode == izy;
                // The fields are a, x, y, s, p and pc. s is 0xFD on both sides because none of
                // these operations touches the stack.
                regs in = {c.a, c.x, c.y, 0xFD, c.p, start};
                regs out = {c.ra, c.rx, c.ry, 0xFD, c.rp, uint16_t(start + modelength(mode))};
                // The index register has to survive, so input and expectation get the same value.
                // This cannot hide a load, because ldx indexes by Y and ldy by X, so the loaded
                // register is never the index.
                if (usesx) in.x = out.x = at.index;
                if (usesy) in.y = out.y = at.index;
                std::vector<busaccess> expected = {{'o', start, uint8_t(op)}};
                m.mem[start] = op;
                if (mode == imm) {
                    m.mem[start + 1] = c.m;
                    expected.push_back({'r', start + 1, c.m});
                } else if (mode == imp) {
                    // Of the mnemonics in the table only the shifts have this form. asl with m
                    // 0x81 starts with a = 0x81 and must leave 0x02 there, with the same flags as
                    // the memory form and no access beyond the opcode fetch.
                    in.a = c.m;
                    out.a = c.r;
                } else {
                    // The length includes the opcode, so a length of 3 gives two operand reads and
                    // a length of 2 gives one.
                    for (unsigned i = 0; i + 1 < modelength(mode); i++) {
                        m.mem[start + 1 + i] = at.operand[i];
                        expected.push_back({'r', uint16_t(start + 1 + i), at.operand[i]});
                    }
                    if (mode == izx || mode == izy) {
                        // The pointer's high byte is taken from within the zero page: a pointer at
                        // 0x00FF continues at 0x0000.
                        uint16_t hiat = (at.pointer + 1) & 0xFF;
                        m.mem[at.pointer] = at.pointervalue & 0xFF;
                        m.mem[hiat] = at.pointervalue >> 8;
                        expected.push_back({'r', at.pointer, uint8_t(at.pointervalue)});
                        expected.push_back({'r', hiat, uint8_t(at.pointervalue >> 8)});
                    }
                    // The addresses from placefor stay clear of the code at 0x0300 and of the
                    // pointer bytes; an overlap would let this line overwrite part of the
                    // instruction's own setup.
                    m.mem[at.ea] = c.m;
                    // A store expects a write without a read before it, a plain read no write, and
                    // a read-modify-write opcode one read of m followed by one write of r.
                    if (info.kind != stores) expected.push_back({'r', at.ea, c.m});
                    if (info.kind != reads) expected.push_back({'w', at.ea, c.r});
                }
                setregs(m.cpu, in);
                // Taken once code, pointer and data are all in place, so that only what the
                // instruction itself writes counts as a change.
                std::vector<uint8_t> before = m.mem;
                std::vector<busaccess> writes;
                for (const busaccess &e : expected)
                    if (e.kind == 'w') writes.push_back(e);

                // The argument 1 has to stop the CPU after one instruction, since the expected pc
                // and log cover no more than that. The result is the number of cycles taken.
                uint32_t used = cpurun(1);

                // The comparison adds 0 or 1: a crossing costs a cycle only for opcodes marked
                // with pagecross. LDA (zp),Y takes 5 cycles and 6 when adding Y carries, while a
                // store's count stays the same in both cases.
                EXPECT_EQ(used, info.cycles + (at.crosses && info.pagecross));
                EXPECT_EQ(getregs(m.cpu), out);
                expectlog(expected);
                expectonlychanged(before, m.mem, writes);
                m.log.clear();
            }
        }
}

INSTANTIATE_TEST_SUITE_P(cpu, operations, testing::Bool(), pathname);

// Branches: 2 cycles not taken, 3 taken, 4 taken into another page.
struct branchop {
    uint8_t op;
    // The bit of p the branch looks at. With takenwhenset false, as for 0xD0 (BNE) with 0x02, the
    // branch is taken while the bit is clear.
    uint8_t flag;
    bool takenwhenset;
};
const branchop branchops[] = {
    {0x10, 0x80, false}, {0x30, 0x80, true}, {0x50, 0x40, false}, {0x70, 0x40, true},
    {0x90, 0x01, false}, {0xB0, 0x01, true}, {0xD0, 0x02, false}, {0xF0, 0x02, true},
};

struct branchtarget {
    uint16_t pc;
    // Signed and counted from the following instruction: at 0x20F0, 0xFE is -2, so 0x20F2 - 2
    // leads back to 0x20F0. At 0xFFF0, 0x7F gives 0xFFF2 + 0x7F, which wraps to 0x0071.
    uint8_t offset;
    uint16_t target;
    // Applies to the taken branch only; a branch not taken is expected to use 2 cycles for every
    // target.
    uint32_t cycles;
};
const branchtarget targets[] = {
    {0x20F0, 0x02, 0x20F4, 3}, {0x20F0, 0x10, 0x2102, 4}, {0x20F0, 0xFE, 0x20F0, 3},
    {0x2000, 0x80, 0x1F82, 4}, {0xFFF0, 0x7F, 0x0071, 4}, {0x20F0, 0x0D, 0x20FF, 3},
};

class branches : public bothpaths {};

TEST_P(branches, TakeTwoThreeOrFourCycles) {
    for (const branchop &b : branchops)
        for (const branchtarget &t : targets)
            for (bool taken : {false, true}) {
                SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int(b.op) << " at "
                                                << t.pc << (taken ? " taken" : " not taken"));
                m.log.clear();
                // Finds the flag state that leads to the wanted outcome: BNE taken gives true ==
                // false, so Z must be clear.
                bool set = taken == b.takenwhenset;
                // The deciding bit is set against the other flags, so testing the wrong one flips
                // the outcome. For BNE, taken uses 0xFD, with only Z clear, and not taken uses
                // 0x22, with only Z and bit 5 set.
                uint8_t p = set ? uint8_t(0x20 | b.flag) : uint8_t(0xFF & ~b.flag);
                poke(m.mem, t.pc, {b.op, t.offset});
                setregs(m.cpu, {1, 2, 3, 0xFD, p, t.pc});
                uint32_t used = cpurun(1);
                uint16_t pc = taken ? t.target : uint16_t(t.pc + 2);
                EXPECT_EQ(used, taken ? t.cycles : 2u);
                EXPECT_EQ(getregs(m.cpu), (regs{1, 2, 3, 0xFD, p, pc}));
                std::vector<busaccess> expected = {{'o', t.pc, b.op}};
                // The offset byte is fetched only when the branch is taken; otherwise pc steps
                // past it without a read.
                if (taken) expected.push_back({'r', uint16_t(t.pc + 1), t.offset});
                expectlog(expected);
            }
}

INSTANTIATE_TEST_SUITE_P(cpu, branches, testing::Bool(), pathname);

// Single instructions with their whole bus traffic; the writes in the log are
// the only memory changes allowed.
struct stepcase {
    const char *name;
    regs in;
    // Blocks of a start address and the bytes from there on, holding code, stack contents,
    // pointers and vectors alike. Whatever is not listed reads as 0xEE.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> memory;
    regs out;
    // In bus order, which fixes the stack layout: JSR at 0x1234 writes 0x12 to 0x01FF and then
    // 0x36 to 0x01FE. RTS reads them back low byte first and adds one, giving 0x1237. The 'w'
    // entries double as the list of permitted memory changes.
    std::vector<busaccess> log;
    uint32_t cycles;
};

// clang-format off
const stepcase stepcases[] = {
    {"jmp absolute", {1, 2, 3, 0xFD, 0x20, 0x0300}, {{0x0300, {0x4C, 0x00, 0x40}}},
     {1, 2, 3, 0xFD, 0x20, 0x4000}, {{'o', 0x0300, 0x4C}, {'r', 0x0301, 0x00}, {'r', 0x0302, 0x40}}, 3},
    {"jmp at 0xfffe takes its high byte from 0x0000", {1, 2, 3, 0xFD, 0x20, 0xFFFE},
     {{0xFFFE, {0x4C, 0x78}}, {0x0000, {0x56}}},
     {1, 2, 3, 0xFD, 0x20, 0x5678}, {{'o', 0xFFFE, 0x4C}, {'r', 0xFFFF, 0x78}, {'r', 0x0000, 0x56}}, 3},
    {"jmp indirect carries into the pointer's high byte", {1, 2, 3, 0xFD, 0x20, 0x0300},
     {{0x0300, {0x6C, 0xFF, 0x10}}, {0x10FF, {0x34, 0x12}}, {0x1000, {0x99}}},
     {1, 2, 3, 0xFD, 0x20, 0x1234},
     {{'o', 0x0300, 0x6C}, {'r', 0x0301, 0xFF}, {'r', 0x0302, 0x10}, {'r', 0x10FF, 0x34}, {'r', 0x1100, 0x12}}, 5},
    {"jmp indirect through 0xffff takes the high byte from 0x0000", {1, 2, 3, 0xFD, 0x20, 0x0300},
     {{0x0300, {0x6C, 0xFF, 0xFF}}, {0xFFFF, {0xCD}}, {0x0000, {0xAB}}},
     {1, 2, 3, 0xFD, 0x20, 0xABCD},
     {{'o', 0x0300, 0x6C}, {'r', 0x0301, 0xFF}, {'r', 0x0302, 0xFF}, {'r', 0xFFFF, 0xCD}, {'r', 0x0000, 0xAB}}, 5},
    {"jsr pushes the address of its last byte", {1, 2, 3, 0xFF, 0xE3, 0x1234}, {{0x1234, {0x20, 0x00, 0x30}}},
     {1, 2, 3, 0xFD, 0xE3, 0x3000},
     {{'o', 0x1234, 0x20}, {'r', 0x1235, 0x00}, {'r', 0x1236, 0x30}, {'w', 0x01FF, 0x12}, {'w', 0x01FE, 0x36}}, 6},
    {"jsr with s at 0x00 wraps the stack", {1, 2, 3, 0x00, 0x20, 0x1234}, {{0x1234, {0x20, 0x00, 0x30}}},
     {1, 2, 3, 0xFE, 0x20, 0x3000},
     {{'o', 0x1234, 0x20}, {'r', 0x1235, 0x00}, {'r', 0x1236, 0x30}, {'w', 0x0100, 0x12}, {'w', 0x01FF, 0x36}}, 6},
    {"rts returns past the jsr", {1, 2, 3, 0xFD, 0x20, 0x3000}, {{0x3000, {0x60}}, {0x01FE, {0x36, 0x12}}},
     {1, 2, 3, 0xFF, 0x20, 0x1237}, {{'o', 0x3000, 0x60}, {'r', 0x01FE, 0x36}, {'r', 0x01FF, 0x12}}, 6},
    {"rts from 0xffff continues at 0x0000", {1, 2, 3, 0xFD, 0x20, 0x3000}, {{0x3000, {0x60}}, {0x01FE, {0xFF, 0xFF}}},
     {1, 2, 3, 0xFF, 0x20, 0x0000}, {{'o', 0x3000, 0x60}, {'r', 0x01FE, 0xFF}, {'r', 0x01FF, 0xFF}}, 6},
    {"rti pulls p with bit 5 and the address without adding one", {1, 2, 3, 0xFC, 0x04, 0x4000},
     {{0x4000, {0x40}}, {0x01FD, {0xCF, 0x34, 0x12}}},
     {1, 2, 3, 0xFF, 0xEF, 0x1234},
     {{'o', 0x4000, 0x40}, {'r', 0x01FD, 0xCF}, {'r', 0x01FE, 0x34}, {'r', 0x01FF, 0x12}}, 6},
    {"brk pushes pc + 2 and p with b, keeps b and d", {1, 2, 3, 0xFF, 0x28, 0x1234},
     {{0x1234, {0x00, 0x55}}, {0xFFFE, {0x00, 0x80}}},
     {1, 2, 3, 0xFC, 0x3C, 0x8000},
     {{'o', 0x1234, 0x00}, {'w', 0x01FF, 0x12}, {'w', 0x01FE, 0x36}, {'w', 0x01FD, 0x38},
      {'r', 0xFFFE, 0x00}, {'r', 0xFFFF, 0x80}}, 7},
    {"php pushes p as held", {1, 2, 3, 0xFF, 0x24, 0x0300}, {{0x0300, {0x08}}},
     {1, 2, 3, 0xFE, 0x24, 0x0301}, {{'o', 0x0300, 0x08}, {'w', 0x01FF, 0x24}}, 3},
    {"php forces no bit", {1, 2, 3, 0x80, 0x00, 0x0300}, {{0x0300, {0x08}}},
     {1, 2, 3, 0x7F, 0x00, 0x0301}, {{'o', 0x0300, 0x08}, {'w', 0x0180, 0x00}}, 3},
    {"plp of 0x00 gives 0x20", {1, 2, 3, 0xFE, 0xDF, 0x0300}, {{0x0300, {0x28}}, {0x01FF, {0x00}}},
     {1, 2, 3, 0xFF, 0x20, 0x0301}, {{'o', 0x0300, 0x28}, {'r', 0x01FF, 0x00}}, 4},
    {"plp takes b from the stack", {1, 2, 3, 0xFE, 0x20, 0x0300}, {{0x0300, {0x28}}, {0x01FF, {0xDF}}},
     {1, 2, 3, 0xFF, 0xFF, 0x0301}, {{'o', 0x0300, 0x28}, {'r', 0x01FF, 0xDF}}, 4},
    {"pha with s at 0x00 writes 0x0100", {0x77, 2, 3, 0x00, 0x20, 0x0300}, {{0x0300, {0x48}}},
     {0x77, 2, 3, 0xFF, 0x20, 0x0301}, {{'o', 0x0300, 0x48}, {'w', 0x0100, 0x77}}, 3},
    {"pla with s at 0xff reads 0x0100", {0x00, 2, 3, 0xFF, 0x22, 0x0300}, {{0x0300, {0x68}}, {0x0100, {0x80}}},
     {0x80, 2, 3, 0x00, 0xA0, 0x0301}, {{'o', 0x0300, 0x68}, {'r', 0x0100, 0x80}}, 4},
    {"pla of zero sets z", {0x80, 2, 3, 0x10, 0xA0, 0x0300}, {{0x0300, {0x68}}, {0x0111, {0x00}}},
     {0x00, 2, 3, 0x11, 0x22, 0x0301}, {{'o', 0x0300, 0x68}, {'r', 0x0111, 0x00}}, 4},
    {"tax of zero", {0x00, 0x55, 3, 0xFD, 0xA0, 0x0300}, {{0x0300, {0xAA}}},
     {0x00, 0x00, 3, 0xFD, 0x22, 0x0301}, {{'o', 0x0300, 0xAA}}, 2},
    {"tay of 0x80", {0x80, 2, 0x55, 0xFD, 0x22, 0x0300}, {{0x0300, {0xA8}}},
     {0x80, 2, 0x80, 0xFD, 0xA0, 0x0301}, {{'o', 0x0300, 0xA8}}, 2},
    {"txa", {0x80, 0x01, 3, 0xFD, 0xA2, 0x0300}, {{0x0300, {0x8A}}},
     {0x01, 0x01, 3, 0xFD, 0x20, 0x0301}, {{'o', 0x0300, 0x8A}}, 2},
    {"tya", {0x80, 2, 0x00, 0xFD, 0x80, 0x0300}, {{0x0300, {0x98}}},
     {0x00, 2, 0x00, 0xFD, 0x02, 0x0301}, {{'o', 0x0300, 0x98}}, 2},
    {"tsx of 0x80 sets n", {1, 2, 3, 0x80, 0x22, 0x0300}, {{0x0300, {0xBA}}},
     {1, 0x80, 3, 0x80, 0xA0, 0x0301}, {{'o', 0x0300, 0xBA}}, 2},
    {"txs of zero leaves p", {1, 0x00, 3, 0xFD, 0xA0, 0x0300}, {{0x0300, {0x9A}}},
     {1, 0x00, 3, 0x00, 0xA0, 0x0301}, {{'o', 0x0300, 0x9A}}, 2},
    {"txs of 0x80 leaves p", {1, 0x80, 3, 0xFD, 0x22, 0x0300}, {{0x0300, {0x9A}}},
     {1, 0x80, 3, 0x80, 0x22, 0x0301}, {{'o', 0x0300, 0x9A}}, 2},
    {"inx wraps to zero", {1, 0xFF, 3, 0xFD, 0xA0, 0x0300}, {{0x0300, {0xE8}}},
     {1, 0x00, 3, 0xFD, 0x22, 0x0301}, {{'o', 0x0300, 0xE8}}, 2},
    {"iny to 0x80", {1, 2, 0x7F, 0xFD, 0x22, 0x0300}, {{0x0300, {0xC8}}},
     {1, 2, 0x80, 0xFD, 0xA0, 0x0301}, {{'o', 0x0300, 0xC8}}, 2},
    {"dex wraps to 0xff", {1, 0x00, 3, 0xFD, 0x22, 0x0300}, {{0x0300, {0xCA}}},
     {1, 0xFF, 3, 0xFD, 0xA0, 0x0301}, {{'o', 0x0300, 0xCA}}, 2},
    {"dey to zero", {1, 2, 0x01, 0xFD, 0x80, 0x0300}, {{0x0300, {0x88}}},
     {1, 2, 0x00, 0xFD, 0x02, 0x0301}, {{'o', 0x0300, 0x88}}, 2},
    {"clc", {1, 2, 3, 0xFD, 0xFF, 0x0300}, {{0x0300, {0x18}}}, {1, 2, 3, 0xFD, 0xFE, 0x0301}, {{'o', 0x0300, 0x18}}, 2},
    {"sec", {1, 2, 3, 0xFD, 0x00, 0x0300}, {{0x0300, {0x38}}}, {1, 2, 3, 0xFD, 0x01, 0x0301}, {{'o', 0x0300, 0x38}}, 2},
    {"cli", {1, 2, 3, 0xFD, 0xFF, 0x0300}, {{0x0300, {0x58}}}, {1, 2, 3, 0xFD, 0xFB, 0x0301}, {{'o', 0x0300, 0x58}}, 2},
    {"sei", {1, 2, 3, 0xFD, 0x00, 0x0300}, {{0x0300, {0x78}}}, {1, 2, 3, 0xFD, 0x04, 0x0301}, {{'o', 0x0300, 0x78}}, 2},
    {"clv", {1, 2, 3, 0xFD, 0xFF, 0x0300}, {{0x0300, {0xB8}}}, {1, 2, 3, 0xFD, 0xBF, 0x0301}, {{'o', 0x0300, 0xB8}}, 2},
    {"cld", {1, 2, 3, 0xFD, 0xFF, 0x0300}, {{0x0300, {0xD8}}}, {1, 2, 3, 0xFD, 0xF7, 0x0301}, {{'o', 0x0300, 0xD8}}, 2},
    {"sed", {1, 2, 3, 0xFD, 0x00, 0x0300}, {{0x0300, {0xF8}}}, {1, 2, 3, 0xFD, 0x08, 0x0301}, {{'o', 0x0300, 0xF8}}, 2},
    {"nop", {1, 2, 3, 0xFD, 0xA5, 0x0300}, {{0x0300, {0xEA}}}, {1, 2, 3, 0xFD, 0xA5, 0x0301}, {{'o', 0x0300, 0xEA}}, 2},
    {"an opcode at 0xffff reads its operand at 0x0000", {1, 2, 3, 0xFD, 0x20, 0xFFFF},
     {{0xFFFF, {0xA9}}, {0x0000, {0x5A}}},
     {0x5A, 2, 3, 0xFD, 0x20, 0x0001}, {{'o', 0xFFFF, 0xA9}, {'r', 0x0000, 0x5A}}, 2},
    {"lda (zp),y reads the pointer and the data once each", {1, 2, 0x20, 0xFD, 0x20, 0x0300},
     {{0x0300, {0xB1, 0x40}}, {0x0040, {0xF0, 0x20}}, {0x2110, {0x99}}},
     {0x99, 2, 0x20, 0xFD, 0xA0, 0x0302},
     {{'o', 0x0300, 0xB1}, {'r', 0x0301, 0x40}, {'r', 0x0040, 0xF0}, {'r', 0x0041, 0x20}, {'r', 0x2110, 0x99}}, 6},
};
// clang-format on

class steps : public bothpaths {};

TEST_P(steps, ChangeExactlyWhatTheInstructionChanges) {
    for (const stepcase &c : stepcases) {
        SCOPED_TRACE(c.name);
        attach(m, GetParam());
        std::fill(m.mem.begin(), m.mem.end(), 0xEE);
        // Has to follow the fill, which would otherwise erase the case's bytes, and precede the
        // snapshot.
        for (const auto &block : c.memory)
            for (size_t i = 0; i < block.second.size(); i++)
                m.mem[uint16_t(block.first + i)] = block.second[i];
        setregs(m.cpu, c.in);
        std::vector<uint8_t> before = m.mem;
        std::vector<busaccess> writes;
        for (const busaccess &e : c.log)
            if (e.kind == 'w') writes.push_back(e);
        m.log.clear();

        // The instruction runs inside this check, so the comparisons of registers, log and memory
        // have to come after it.
        EXPECT_EQ(cpurun(1), c.cycles);
        EXPECT_EQ(getregs(m.cpu), c.out);
        expectlog(c.log);
        expectonlychanged(before, m.mem, writes);
    }
}

INSTANTIATE_TEST_SUITE_P(cpu, steps, testing::Bool(), pathname);

// Arithmetic checked exhaustively against its definition, not its implementation.
class cpuarithmetic : public testing::Test {
  protected:
    testmachine m;
    // With mapped pages no handler is called, so m.log does not grow over the 262,144 instructions
    // of the binary test alone.
    void SetUp() override { attach(m, true); }
    // One instruction at start whose data byte is data.
    void run(uint8_t op, uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint8_t data) {
        m.mem[start] = op;
        // For ADC immediate the byte after the opcode is the data itself; for BIT zero page it is
        // the address 0x80, where the next line puts the data. The accumulator shifts are one byte
        // long and use neither.
        m.mem[start + 1] = isa(op).mode == imm ? data : 0x80; // zero-page forms read 0x0080
        m.mem[0x0080] = data;
        setregs(m.cpu, {a, x, y, 0xFD, p, start});
        cpurun(1);
    }
};

// Turns 0 to 99 into two decimal digits, 42 into 0x42. From 160 on the result no longer fits a
// byte, so callers reduce sums with % 100 first.
int bcd(int value) { return (value / 10) << 4 | value % 10; }
// Expects a result already cut to 0 to 255: 0x100 would not count as zero here, although the byte
// left in the register is.
uint8_t nz(int r) { return (r & 0x80) | (r == 0 ? 0x02 : 0); }
// I, B, bit 5 and, where the operation keeps them, the other flags vary with the case.
uint8_t others(int a, int m) { return ((a * 7) ^ (m * 3)) & 0x34; }

TEST_F(cpuarithmetic, AdcAndSbcInBinary) {
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++)
            for (int c = 0; c < 2; c++) {
                uint8_t keep = others(a, b);
                int sum = a + b + c;
                // V is set when the signed sum leaves -128 to 127: 0x7F + 0x01 is 128, so V is
                // set, although the unsigned sum 0x80 produces no carry.
                int ssum = int8_t(a) + int8_t(b) + c;
                run(0x69, a, 0, 0, keep | c, b);
                ASSERT_EQ(m.cpu.a, sum & 0xFF) << a << " + " << b << " + " << c;
                ASSERT_EQ(m.cpu.p, keep | nz(sum & 0xFF) | (ssum < -128 || ssum > 127 ? 0x40 : 0) |
                                       (sum > 0xFF))
                    << a << " + " << b << " + " << c;
                // For subtraction C means no borrow, so a clear C takes one more off: 0x50 - 0x20
                // with C clear is 0x2F, and C ends up set because the difference is not negative.
                int diff = a - b - (1 - c);
                int sdiff = int8_t(a) - int8_t(b) - (1 - c);
                run(0xE9, a, 0, 0, keep | c, b);
                ASSERT_EQ(m.cpu.a, diff & 0xFF) << a << " - " << b << " C " << c;
                ASSERT_EQ(m.cpu.p, keep | nz(diff & 0xFF) |
                                       (sdiff < -128 || sdiff > 127 ? 0x40 : 0) | (diff >= 0))
                    << a << " - " << b << " C " << c;
            }
}

TEST_F(cpuarithmetic, AdcAndSbcInDecimal) {
    // a and b count through the decimal values 0 to 99 and are encoded with bcd only when handed
    // to the CPU, so the expected result comes from ordinary arithmetic.
    for (int a = 0; a < 100; a++)
        for (int b = 0; b < 100; b++)
            for (int c = 0; c < 2; c++) {
                uint8_t keep = others(a, b) | 0x08;
                int sum = a + b + c;
                int binary = bcd(a) + bcd(b) + c;
                // V is judged on the encoded bytes as signed binary numbers, not on the decimal
                // sum. N and Z below follow the decimal result instead: 99 + 1 gives 0x00 with Z
                // and C set.
                int ssum = int8_t(bcd(a)) + int8_t(bcd(b)) + c;
                run(0x69, bcd(a), 0, 0, keep | c, bcd(b));
                ASSERT_EQ(m.cpu.a, bcd(sum % 100)) << a << " + " << b << " + " << c;
                ASSERT_EQ(m.cpu.p, keep | nz(bcd(sum % 100)) |
                                       (ssum < -128 || ssum > 127 ? 0x40 : 0) | (sum > 99))
                    << a << " + " << b << " + " << c << " binary " << binary;
                int diff = a - b - (1 - c);
                int sdiff = int8_t(bcd(a)) - int8_t(bcd(b)) - (1 - c);
                run(0xE9, bcd(a), 0, 0, keep | c, bcd(b));
                // Adding 100 first keeps % from yielding a negative number, as the difference can
                // be as low as -100. 0 - 1 with C set is -1, which becomes 99, so a must be 0x99
                // with C clear.
                ASSERT_EQ(m.cpu.a, bcd((diff + 100) % 100)) << a << " - " << b << " C " << c;
                ASSERT_EQ(m.cpu.p, keep | nz(bcd((diff + 100) % 100)) |
                                       (sdiff < -128 || sdiff > 127 ? 0x40 : 0) | (diff >= 0))
                    << a << " - " << b << " C " << c;
            }
}

// Nibbles above 9 have no decimal meaning; V, N and Z still follow the rules.
TEST_F(cpuarithmetic, DecimalWithOtherThanDigitsKeepsTheFlagRules) {
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++)
            for (int c = 0; c < 2; c++) {
                int ssum = int8_t(a) + int8_t(b) + c;
                run(0x69, a, 0, 0, 0x28 | c, b);
                // N and Z are derived from whatever a holds, since no result is predicted for such
                // operands. C is masked out because ADC's carry has no expectation here either.
                ASSERT_EQ(m.cpu.p & 0xFE,
                          0x28 | nz(m.cpu.a) | (ssum < -128 || ssum > 127 ? 0x40 : 0))
                    << a << " + " << b;
                int sdiff = int8_t(a) - int8_t(b) - (1 - c);
                run(0xE9, a, 0, 0, 0x28 | c, b);
                ASSERT_EQ(m.cpu.p & 0xFE,
                          0x28 | nz(m.cpu.a) | (sdiff < -128 || sdiff > 127 ? 0x40 : 0))
                    << a << " - " << b;
                // C is the binary no-borrow for SBC in either mode
                ASSERT_EQ(m.cpu.p & 1, a - b - (1 - c) >= 0);
            }
    // Two of the NMOS part's own results for nibbles above 9.
    run(0x69, 0x0F, 0, 0, 0x28, 0x0F);
    // The low nibbles add up to 0x1E; the decimal correction makes the digit 4 and passes a single
    // carry to the high nibble, hence 0x14.
    EXPECT_EQ(m.cpu.a, 0x14);
    run(0x69, 0x9A, 0, 0, 0x28, 0x00);
    // 0x0A in the low nibble corrects to 0 with a carry, the high nibble becomes 0x0A, and its own
    // correction leaves 0x00 and sets C.
    EXPECT_EQ(m.cpu.a, 0x00);
    EXPECT_EQ(m.cpu.p & 1, 1);
}

TEST_F(cpuarithmetic, CompareSetsCAndNzAndKeepsV) {
    struct reg {
        uint8_t op;
        int which; // 0 a, 1 x, 2 y
    };
    for (reg r : {reg{0xC9, 0}, reg{0xE0, 1}, reg{0xC0, 2}})
        for (int v = 0; v < 256; v++)
            for (int b = 0; b < 256; b++) {
                // V follows bit 6 of the register value, so both states occur and a compare that
                // altered V would fail.
                uint8_t keep = others(v, b) | (v & 0x40);
                // N, Z and C all start set, so the compare has to clear them as well as set them.
                // The registers not under test hold other constants.
                run(r.op, r.which == 0 ? v : 0x11, r.which == 1 ? v : 0x22, r.which == 2 ? v : 0x33,
                    keep | 0x83, b);
                // C is the unsigned v >= b, and N is bit 7 of the difference, not a signed
                // comparison: 0x10 against 0x20 leaves 0xF0, so N is set and C clear.
                ASSERT_EQ(m.cpu.p, keep | nz((v - b) & 0xFF) | (v >= b)) << v << " cmp " << b;
                ASSERT_EQ(getregs(m.cpu).a, r.which == 0 ? v : 0x11);
            }
}

TEST_F(cpuarithmetic, BitTestsAAndMemory) {
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++) {
            // C and D vary with a, because BIT has to leave both alone.
            uint8_t keep = others(a, b) | (a & 0x09);
            run(0x24, a, 0, 0, keep | 0xC2, b);
            // N and V are copied from bits 7 and 6 of the memory byte whatever a holds; only Z
            // depends on a & b. With a 0x01 and memory 0xC0, all three end up set.
            ASSERT_EQ(m.cpu.p, keep | (b & 0xC0) | ((a & b) == 0 ? 0x02 : 0)) << a << " bit " << b;
            ASSERT_EQ(m.cpu.a, a);
        }
}

TEST_F(cpuarithmetic, ShiftsAndRotatesOfA) {
    for (int v = 0; v < 256; v++)
        for (int c = 0; c < 2; c++) {
            struct shift {
                uint8_t op;
                int result, carry;
            };
            // The bit shifted out becomes the carry, and the old carry enters only in the rotates.
            // For v 0x80 with C set, ROL gives 0x01 with carry 1 and ROR gives 0xC0 with carry 0.
            const shift shifts[] = {
                {0x0A, (v << 1) & 0xFF, v >> 7},
                {0x4A, v >> 1, v & 1},
                {0x2A, ((v << 1) | c) & 0xFF, v >> 7},
                {0x6A, (v >> 1) | (c << 7), v & 1},
            };
            for (const shift &s : shifts) {
                // V and D come from v and must survive. N and Z are set before the run, so a shift
                // that failed to clear them would show.
                uint8_t keep = others(v, s.op) | (v & 0x48);
                run(s.op, v, 0, 0, keep | 0x82 | c, 0);
                ASSERT_EQ(m.cpu.a, s.result) << int(s.op) << " of " << v << " C " << c;
                ASSERT_EQ(m.cpu.p, keep | nz(s.result) | s.carry) << int(s.op) << " of " << v;
            }
        }
}

} // namespace
