// The disassembler's lines, lengths and the paths its bytes come through.
#include <cstdio>
#include <string>

#include "tests/cpu/harness.h"

namespace {

// Places bytes in a testmachine's memory, has disassemble format one instruction, and compares the
// text and the returned next address with what the opcode must give. The disasm suite does this
// twice per test, once through recording handlers and once through mapped pages, while the plain
// tests set up the page entries they need themselves. disassemble receives only a buffer and an
// address, so a machine has to be attached before the first call. Where handlers are in use, the
// log also pins down which bytes were fetched, by which path and in what order.
std::string line(unsigned address, unsigned *next = nullptr) {
    char text[64];
    unsigned result = disassemble(text, address);
    if (next) *next = result;
    return text;
}

class disasm : public bothpaths {};

TEST_P(disasm, PrintsTheExampleLinesExactly) {
    struct example {
        uint16_t address;
        std::vector<uint8_t> bytes;
        const char *text;
        unsigned next;
    };
    // Operands print as the stored values: the branch at 0xC010 shows its offset byte $FE, not the
    // address 0xC010 that it leads to (0xC012 - 2).
    const example examples[] = {
        {0xC000, {0xA9, 0x12}, "C000:\tA9 12\t\tLDA\t#$12", 0xC002},
        {0xC002, {0x20, 0x34, 0x12}, "C002:\t20 34 12\t\tJSR\t$1234", 0xC005},
        {0xC005, {0x0A}, "C005:\t0A\t\tASL\tA", 0xC006},
        {0xC010, {0xD0, 0xFE}, "C010:\tD0 FE\t\tBNE\t$FE", 0xC012},
        {0xC020, {0x02}, "C020:\t02\t\tbad opcode", 0xC021},
    };
    for (const example &e : examples) {
        for (size_t i = 0; i < e.bytes.size(); i++)
            m.mem[e.address + i] = e.bytes[i];
        unsigned next = 0;
        EXPECT_EQ(line(e.address, &next), e.text);
        EXPECT_EQ(next, e.next);
    }
}

// Every documented opcode with operand bytes 0x12 0x34, against the line its
// mode must give.
TEST_P(disasm, PrintsEveryOpcodeInItsMode) {
    for (int op = 0; op < 256; op++) {
        const opinfo &info = isa(op);
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
        // The two operand bytes differ so that a swap shows: a three-byte opcode lists 12 34 in
        // the hex column but must print the address as $3412.
        poke(m.mem, 0x2000, {uint8_t(op), 0x12, 0x34});
        unsigned next = 0;
        std::string text = line(0x2000, &next);
        char expected[64];
        if (!info.implemented) {
            snprintf(expected, sizeof expected, "2000:\t%02X\t\tbad opcode", op);
            EXPECT_EQ(text, expected);
            EXPECT_EQ(next, 0x2001u);
            continue;
        }
        std::string mnemonic = info.mnemonic;
        for (char &ch : mnemonic)
            ch = ch - 'a' + 'A';
        std::string operand;
        switch (info.mode) {
        case imm: operand = "\t#$12"; break;
        case zp:
        case rel: operand = "\t$12"; break;
        case zpx: operand = "\t$12,X"; break;
        case zpy: operand = "\t$12,Y"; break;
        case abso: operand = "\t$3412"; break;
        case abx: operand = "\t$3412,X"; break;
        case aby: operand = "\t$3412,Y"; break;
        case izx: operand = "\t($12,X)"; break;
        case izy: operand = "\t($12,Y)"; break;
        case ind: operand = "\t($3412)"; break;
        // The mode does not tell ASL A from an opcode printed bare, so the four are picked by
        // number: 0x0A ends in a tab and A, 0xEA in nothing after NOP.
        default:
            // the shifts' accumulator forms name A
            operand = op == 0x0A || op == 0x2A || op == 0x4A || op == 0x6A ? "\tA" : "";
            break;
        }
        // Indexed directly by instruction length, 1 to 3, with entry 0 as filler; a length of 3
        // and opcode 0xAD give "AD 12 34".
        const char *bytes[] = {"", "%02X", "%02X 12", "%02X 12 34"};
        char hex[16];
        snprintf(hex, sizeof hex, bytes[modelength(info.mode)], op);
        EXPECT_EQ(text, "2000:\t" + std::string(hex) + "\t\t" + mnemonic + operand);
        EXPECT_EQ(next, 0x2000 + modelength(info.mode));
        EXPECT_EQ(std::string(mnemonictable[op]), info.mnemonic);
    }
}

TEST_P(disasm, WrapsTheAddressButNotTheResult) {
    poke(m.mem, 0xFFFF, {0xEA});
    unsigned next = 0;
    // Only the printed address is cut to 16 bits. The result is the full argument plus the length,
    // here 0x1FFFF + 1 = 0x20000.
    EXPECT_EQ(line(0x1FFFF, &next), "FFFF:\tEA\t\tNOP");
    EXPECT_EQ(next, 0x20000u);
    poke(m.mem, 0xFFFE, {0xAD, 0x34, 0x12}); // b2 from 0x0000
    EXPECT_EQ(line(0xFFFE, &next), "FFFE:\tAD 34 12\t\tLDA\t$1234");
    EXPECT_EQ(next, 0x10001u);
    poke(m.mem, 0xFFFF, {0xA5, 0x77});
    EXPECT_EQ(line(0xFFFF, &next), "FFFF:\tA5 77\t\tLDA\t$77");
    EXPECT_EQ(next, 0x10001u);
}

INSTANTIATE_TEST_SUITE_P(cpu, disasm, testing::Bool(), pathname);

// The opcode comes the way the CPU fetches it, the operands the way it reads
// data: a decoded opcode image beside the plain one, as btime's main CPU has.
TEST(cpudisassembler, TakesTheOpcodeFromTheOpcodePathAndOperandsFromTheReadPath) {
    testmachine m;
    // Unmapped at first, so an access that misses the two page entries set below would reach a
    // handler and show in the log.
    attach(m, false);
    std::vector<uint8_t> decoded(0x800, 0x02), plain(0x800, 0x02);
    decoded[0x000] = 0xAD; // 0xC000 decodes as LDA abs
    plain[0x000] = 0x02;   // but is bad in the plain image
    plain[0x001] = 0x34;
    plain[0x002] = 0x12;
    // If the operands came from the decoded image, the line would end in $FFFF instead of $1234.
    decoded[0x001] = decoded[0x002] = 0xFF;
    // Pages are 0x800 bytes, so 0xC000 >> 11 is entry 24, and the entry points to the page's first
    // byte: 0xC001 is plain[1].
    m.cpu.oppage[0xC000 >> 11] = decoded.data();
    m.cpu.readpage[0xC000 >> 11] = plain.data();
    EXPECT_EQ(line(0xC000), "C000:\tAD 34 12\t\tLDA\t$1234");
    EXPECT_TRUE(m.log.empty());

    // without page entries: one opread, and each operand byte read twice
    m.cpu.oppage[0xC000 >> 11] = m.cpu.readpage[0xC000 >> 11] = nullptr;
    poke(m.mem, 0xC000, {0x6C, 0x00, 0x80});
    EXPECT_EQ(line(0xC000), "C000:\t6C 00 80\t\tJMP\t($8000)");
    // The comparison covers order too: the operand bytes are read low, high, low, high, not each
    // one twice in a row.
    EXPECT_EQ(m.log, (std::vector<busaccess>{{'o', 0xC000, 0x6C},
                                             {'r', 0xC001, 0x00},
                                             {'r', 0xC002, 0x80},
                                             {'r', 0xC001, 0x00},
                                             {'r', 0xC002, 0x80}}));
    m.log.clear();
    poke(m.mem, 0xC000, {0xB5, 0x77});
    EXPECT_EQ(line(0xC000), "C000:\tB5 77\t\tLDA\t$77,X");
    EXPECT_EQ(m.log, (std::vector<busaccess>{
                         {'o', 0xC000, 0xB5}, {'r', 0xC001, 0x77}, {'r', 0xC001, 0x77}}));
    m.log.clear();
    poke(m.mem, 0xC000, {0xFF});
    EXPECT_EQ(line(0xC000), "C000:\tFF\t\tbad opcode");
    EXPECT_EQ(m.log, (std::vector<busaccess>{{'o', 0xC000, 0xFF}}));
}

// The debugger lists 18 lines from one address on; a bad byte counts one.
TEST(cpudisassembler, ListingStepsOverBadBytes) {
    testmachine m;
    attach(m, true);
    poke(m.mem, 0x8000, {0xA2, 0x00, 0x02, 0xBD, 0x00, 0x90, 0x03, 0xD0, 0xF8, 0x60});
    const char *lines[] = {"8000:\tA2 00\t\tLDX\t#$00",       "8002:\t02\t\tbad opcode",
                           "8003:\tBD 00 90\t\tLDA\t$9000,X", "8006:\t03\t\tbad opcode",
                           "8007:\tD0 F8\t\tBNE\t$F8",        "8009:\t60\t\tRTS"};
    // Each call's result is the next call's address, so one wrong length shifts all later lines.
    // The lengths 2 + 1 + 3 + 1 + 2 + 1 end at 0x800A.
    unsigned address = 0x8000;
    for (const char *expected : lines)
        EXPECT_EQ(line(address, &address), expected);
    EXPECT_EQ(address, 0x800Au);
}

TEST(cpudisassembler, ModetableGivesTheLengthOfEveryImplementedOpcode) {
    const unsigned lengths[13] = {1, 3, 3, 3, 1, 2, 2, 2, 3, 2, 2, 2, 2};
    for (int op = 0; op < 256; op++) {
        // Has to be an ASSERT, since the value indexes lengths next.
        ASSERT_LT(modetable[op], 13) << op;
        if (optable[op])
            EXPECT_EQ(lengths[modetable[op]], lengthtable[op]) << op;
        else
            EXPECT_EQ(modetable[op], 0) << op;
    }
}

} // namespace
