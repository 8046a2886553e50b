/*
 * Holds the 6502 instruction set as one table, a row for each mnemonic and a column for each
 * addressing mode, and answers questions about it in both directions. The first call of isa turns
 * the table round into an array indexed by opcode, adding the kind of access and whether a page
 * crossing costs a cycle; later calls only index that array. opcodeof goes the other way and
 * searches the table itself. modelength needs neither, as the length follows from the mode alone.
 */
#include "testsupport/cpumodel/isa.h"

#include <cstring>
#include <initializer_list>

namespace {

// One mnemonic with its opcodes. Both lookups read these rows, so a change here reaches isa and
// opcodeof together.
struct row {
    const char *mnemonic;
    // The columns must stand in the order of opmode, since the column number is used as the mode:
    // in the lda row, column 5 holds 0xBD and 5 is abx. The cells are int so that -1 stays
    // distinct from the opcodes 0 to 255.
    int cells[modecount][2]; // opcode and base cycles per mode, opcode -1 for none
};

// Fills a cell for a mode the mnemonic lacks. Zero could not mark it, because 0x00 is the opcode
// of brk.
#define NO                                                                                         \
    { -1, 0 }
// clang-format off
const row instructionset[] = {
    //         imm        zp         zp,X       zp,Y       abs        abs,X      abs,Y      (zp,X)     (zp),Y     impl/A     rel        (abs)
    {"adc", {{0x69, 2}, {0x65, 3}, {0x75, 4}, NO,        {0x6D, 4}, {0x7D, 4}, {0x79, 4}, {0x61, 6}, {0x71, 5}, NO,        NO,        NO}},
    {"and", {{0x29, 2}, {0x25, 3}, {0x35, 4}, NO,        {0x2D, 4}, {0x3D, 4}, {0x39, 4}, {0x21, 6}, {0x31, 5}, NO,        NO,        NO}},
    {"asl", {NO,        {0x06, 5}, {0x16, 6}, NO,        {0x0E, 6}, {0x1E, 7}, NO,        NO,        NO,        {0x0A, 2}, NO,        NO}},
    {"bcc", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x90, 2}, NO}},
    {"bcs", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xB0, 2}, NO}},
    {"beq", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xF0, 2}, NO}},
    {"bit", {NO,        {0x24, 3}, NO,        NO,        {0x2C, 4}, NO,        NO,        NO,        NO,        NO,        NO,        NO}},
    {"bmi", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x30, 2}, NO}},
    {"bne", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xD0, 2}, NO}},
    {"bpl", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x10, 2}, NO}},
    {"brk", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x00, 7}, NO,        NO}},
    {"bvc", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x50, 2}, NO}},
    {"bvs", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x70, 2}, NO}},
    {"clc", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x18, 2}, NO,        NO}},
    {"cld", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xD8, 2}, NO,        NO}},
    {"cli", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x58, 2}, NO,        NO}},
    {"clv", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xB8, 2}, NO,        NO}},
    {"cmp", {{0xC9, 2}, {0xC5, 3}, {0xD5, 4}, NO,        {0xCD, 4}, {0xDD, 4}, {0xD9, 4}, {0xC1, 6}, {0xD1, 5}, NO,        NO,        NO}},
    {"cpx", {{0xE0, 2}, {0xE4, 3}, NO,        NO,        {0xEC, 4}, NO,        NO,        NO,        NO,        NO,        NO,        NO}},
    {"cpy", {{0xC0, 2}, {0xC4, 3}, NO,        NO,        {0xCC, 4}, NO,        NO,        NO,        NO,        NO,        NO,        NO}},
    {"dec", {NO,        {0xC6, 5}, {0xD6, 6}, NO,        {0xCE, 6}, {0xDE, 7}, NO,        NO,        NO,        NO,        NO,        NO}},
    {"dex", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xCA, 2}, NO,        NO}},
    {"dey", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x88, 2}, NO,        NO}},
    {"eor", {{0x49, 2}, {0x45, 3}, {0x55, 4}, NO,        {0x4D, 4}, {0x5D, 4}, {0x59, 4}, {0x41, 6}, {0x51, 5}, NO,        NO,        NO}},
    {"inc", {NO,        {0xE6, 5}, {0xF6, 6}, NO,        {0xEE, 6}, {0xFE, 7}, NO,        NO,        NO,        NO,        NO,        NO}},
    {"inx", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xE8, 2}, NO,        NO}},
    {"iny", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xC8, 2}, NO,        NO}},
    {"jmp", {NO,        NO,        NO,        NO,        {0x4C, 3}, NO,        NO,        NO,        NO,        NO,        NO,        {0x6C, 5}}},
    {"jsr", {NO,        NO,        NO,        NO,        {0x20, 6}, NO,        NO,        NO,        NO,        NO,        NO,        NO}},
    {"lda", {{0xA9, 2}, {0xA5, 3}, {0xB5, 4}, NO,        {0xAD, 4}, {0xBD, 4}, {0xB9, 4}, {0xA1, 6}, {0xB1, 5}, NO,        NO,        NO}},
    {"ldx", {{0xA2, 2}, {0xA6, 3}, NO,        {0xB6, 4}, {0xAE, 4}, NO,        {0xBE, 4}, NO,        NO,        NO,        NO,        NO}},
    {"ldy", {{0xA0, 2}, {0xA4, 3}, {0xB4, 4}, NO,        {0xAC, 4}, {0xBC, 4}, NO,        NO,        NO,        NO,        NO,        NO}},
    {"lsr", {NO,        {0x46, 5}, {0x56, 6}, NO,        {0x4E, 6}, {0x5E, 7}, NO,        NO,        NO,        {0x4A, 2}, NO,        NO}},
    {"nop", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xEA, 2}, NO,        NO}},
    {"ora", {{0x09, 2}, {0x05, 3}, {0x15, 4}, NO,        {0x0D, 4}, {0x1D, 4}, {0x19, 4}, {0x01, 6}, {0x11, 5}, NO,        NO,        NO}},
    {"pha", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x48, 3}, NO,        NO}},
    {"php", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x08, 3}, NO,        NO}},
    {"pla", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x68, 4}, NO,        NO}},
    {"plp", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x28, 4}, NO,        NO}},
    {"rol", {NO,        {0x26, 5}, {0x36, 6}, NO,        {0x2E, 6}, {0x3E, 7}, NO,        NO,        NO,        {0x2A, 2}, NO,        NO}},
    {"ror", {NO,        {0x66, 5}, {0x76, 6}, NO,        {0x6E, 6}, {0x7E, 7}, NO,        NO,        NO,        {0x6A, 2}, NO,        NO}},
    {"rti", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x40, 6}, NO,        NO}},
    {"rts", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x60, 6}, NO,        NO}},
    {"sbc", {{0xE9, 2}, {0xE5, 3}, {0xF5, 4}, NO,        {0xED, 4}, {0xFD, 4}, {0xF9, 4}, {0xE1, 6}, {0xF1, 5}, NO,        NO,        NO}},
    {"sec", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x38, 2}, NO,        NO}},
    {"sed", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xF8, 2}, NO,        NO}},
    {"sei", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x78, 2}, NO,        NO}},
    {"sta", {NO,        {0x85, 3}, {0x95, 4}, NO,        {0x8D, 4}, {0x9D, 5}, {0x99, 5}, {0x81, 6}, {0x91, 6}, NO,        NO,        NO}},
    {"stx", {NO,        {0x86, 3}, NO,        {0x96, 4}, {0x8E, 4}, NO,        NO,        NO,        NO,        NO,        NO,        NO}},
    {"sty", {NO,        {0x84, 3}, {0x94, 4}, NO,        {0x8C, 4}, NO,        NO,        NO,        NO,        NO,        NO,        NO}},
    {"tax", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xAA, 2}, NO,        NO}},
    {"tay", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xA8, 2}, NO,        NO}},
    {"tsx", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0xBA, 2}, NO,        NO}},
    {"txa", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x8A, 2}, NO,        NO}},
    {"txs", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x9A, 2}, NO,        NO}},
    {"tya", {NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        NO,        {0x98, 2}, NO,        NO}},
};
// clang-format on
#undef NO

// Sorts a mnemonic by what it does with the byte at its effective address. The mode plays no part,
// so asl on the accumulator is modifies just as asl on memory is. A new mnemonic that reads
// through an indexed mode has to be added to the reads list, or it loses its page-crossing cycle.
opkind kindof(const char *mnemonic) {
    for (const char *m : {"sta", "stx", "sty"})
        if (!strcmp(mnemonic, m)) return stores;
    // These read a byte and write it back, so they must stay out of the reads list: their indexed
    // forms have a fixed cost, 7 cycles for asl abs,X.
    for (const char *m : {"asl", "lsr", "rol", "ror", "inc", "dec"})
        if (!strcmp(mnemonic, m)) return modifies;
    for (const char *m :
         {"ora", "and", "eor", "adc", "sbc", "cmp", "cpx", "cpy", "bit", "lda", "ldx", "ldy"})
        if (!strcmp(mnemonic, m)) return reads;
    // Branches, jumps, flag and register instructions end here, and so do the stack ones: pha
    // writes memory, but at the stack pointer and not at an operand's address.
    return other;
}

// The table turned round, so that an opcode is found without a search. Entries start zeroed, and
// those the table does not name stay so: implemented false and mnemonic null, with a mode and kind
// that read as imm and reads only because those are zero. Check implemented before using the other
// fields.
struct opindex {
    opinfo ops[256] = {};
    opindex() {
        for (const row &r : instructionset)
            for (int mode = 0; mode < modecount; mode++) {
                // Kept as int until the sign has been tested; as a uint8_t, -1 would become 255
                // and fill the entry of opcode 0xFF.
                int op = r.cells[mode][0];
                if (op < 0) continue;
                opkind kind = kindof(r.mnemonic);
                // Only reads pay for a crossing. lda abs,X is listed at 4 cycles and can take 5,
                // while sta abs,X is listed at 5 whatever the address. zp,X, zp,Y and (zp,X) are
                // left out because their indexing wraps within page zero. Branches are not marked
                // either; reference::step adds their extra cycles itself.
                bool indexed = mode == abx || mode == aby || mode == izy;
                // The values follow the field order of opinfo. For 0xBD this gives true, "lda",
                // abx, 4, reads, true. If two cells held the same opcode, the later row would win.
                ops[op] = {true,         r.mnemonic,
                           opmode(mode), uint8_t(r.cells[mode][1]),
                           kind,         indexed && kind == reads};
            }
    }
};

// The static local is built on the first call, so code that runs during the start-up of another
// source file can use it too, and C++ makes that first call safe between threads.
const opindex &index() {
    static const opindex ops;
    return ops;
}

} // namespace

// A uint8_t cannot index outside the 256 entries. The reference points into the static array, so
// it may be kept for as long as the program runs.
const opinfo &isa(uint8_t op) { return index().ops[op]; }

// Takes the mnemonic in lower case, compared exactly, and a mode below modecount, since the mode
// indexes the row. ("lda", imm) gives 0xA9 and ("sta", imm) gives -1. Compare the result with -1
// and not with zero: ("brk", imp) gives 0.
int opcodeof(const char *mnemonic, opmode mode) {
    for (const row &r : instructionset)
        if (!strcmp(r.mnemonic, mnemonic)) return r.cells[mode][0];
    // An unknown mnemonic gives the same answer as a known one without that mode.
    return -1;
}

// Bytes of the instruction, opcode included. brk is in the imp column and so counts as 1, although
// reference::step moves pc on by two before pushing it.
unsigned modelength(opmode mode) {
    switch (mode) {
    case imp: return 1;
    case abso:
    case abx:
    case aby:
    case ind: return 3;
    // One operand byte: an immediate value, a page zero address or a branch offset.
    default: return 2;
    }
}
