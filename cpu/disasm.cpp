// One line of text per instruction, for the debugger's listing.
#include <cstdio>

#include "cpu/cpu6502.h"

namespace {

struct modeformat {
    uint8_t length;
    const char *format;
};

// Indexed by mode number. The line is upper-cased after formatting.
const modeformat formats[13] = {
    {1, "%04x:\t%02x\t\t%s"},
    {3, "%04x:\t%02x %02x %02x\t\t%s\t$%04x"},
    {3, "%04x:\t%02x %02x %02x\t\t%s\t$%04x,x"},
    {3, "%04x:\t%02x %02x %02x\t\t%s\t$%04x,y"},
    {1, "%04x:\t%02x\t\t%s\ta"},
    {2, "%04x:\t%02x %02x\t\t%s\t#$%02x"},
    {2, "%04x:\t%02x %02x\t\t%s\t($%02x,x)"},
    {2, "%04x:\t%02x %02x\t\t%s\t($%02x,y)"},
    {3, "%04x:\t%02x %02x %02x\t\t%s\t($%04X)"},
    {2, "%04x:\t%02x %02x\t\t%s\t$%02x"},
    {2, "%04x:\t%02x %02x\t\t%s\t$%02x"},
    {2, "%04x:\t%02x %02x\t\t%s\t$%02x,x"},
    {2, "%04x:\t%02x %02x\t\t%s\t$%02x,y"},
};

// The longest line is 27 characters; the callers' buffers hold at least this.
constexpr size_t linesize = 40;

uint8_t opfetch(const cpu6502 *c, uint16_t address) {
    const uint8_t *page = c->oppage[address >> 11];
    if (page) return page[address & 0x7FF];
    return c->opread(address);
}

} // namespace

unsigned disassemble(char *text, unsigned address) {
    uint16_t pc = address & 0xFFFF;
    uint8_t op = opfetch(curcpu, pc);
    if (!optable[op]) {
        snprintf(text, linesize, "%04X:\t%02X\t\tbad opcode", pc, op);
        return address + 1;
    }
    const modeformat &mode = formats[modetable[op]];
    const char *mnemonic = mnemonictable[op];
    uint16_t at1 = pc + 1, at2 = pc + 2;
    // The hex bytes and the operand each read the bytes for themselves.
    switch (mode.length) {
    case 1: snprintf(text, linesize, mode.format, pc, op, mnemonic); break;
    case 2: {
        unsigned b1 = cpuread(at1);
        unsigned operand = cpuread(at1);
        snprintf(text, linesize, mode.format, pc, op, b1, mnemonic, operand);
        break;
    }
    default: {
        unsigned b1 = cpuread(at1);
        unsigned b2 = cpuread(at2);
        unsigned lo = cpuread(at1);
        unsigned hi = cpuread(at2);
        snprintf(text, linesize, mode.format, pc, op, b1, b2, mnemonic, lo | hi << 8);
        break;
    }
    }
    for (char *ch = text; *ch; ch++)
        if (*ch >= 'a' && *ch <= 'z') *ch -= 'a' - 'A';
    return address + mode.length;
}

// clang-format off
const char mnemonictable[256][4] = {
/*       0      1      2      3      4      5      6      7      8      9      A      B      C      D      E      F     */
/* 0x */ "brk", "ora", "???", "???", "???", "ora", "asl", "???", "php", "ora", "asl", "???", "???", "ora", "asl", "???",
/* 1x */ "bpl", "ora", "???", "???", "???", "ora", "asl", "???", "clc", "ora", "???", "???", "???", "ora", "asl", "???",
/* 2x */ "jsr", "and", "???", "???", "bit", "and", "rol", "???", "plp", "and", "rol", "???", "bit", "and", "rol", "???",
/* 3x */ "bmi", "and", "???", "???", "???", "and", "rol", "???", "sec", "and", "???", "???", "???", "and", "rol", "???",
/* 4x */ "rti", "eor", "???", "???", "???", "eor", "lsr", "???", "pha", "eor", "lsr", "???", "jmp", "eor", "lsr", "???",
/* 5x */ "bvc", "eor", "???", "???", "???", "eor", "lsr", "???", "cli", "eor", "???", "???", "???", "eor", "lsr", "???",
/* 6x */ "rts", "adc", "???", "???", "???", "adc", "ror", "???", "pla", "adc", "ror", "???", "jmp", "adc", "ror", "???",
/* 7x */ "bvs", "adc", "???", "???", "???", "adc", "ror", "???", "sei", "adc", "???", "???", "???", "adc", "ror", "???",
/* 8x */ "???", "sta", "???", "???", "sty", "sta", "stx", "???", "dey", "???", "txa", "???", "sty", "sta", "stx", "???",
/* 9x */ "bcc", "sta", "???", "???", "sty", "sta", "stx", "???", "tya", "sta", "txs", "???", "???", "sta", "???", "???",
/* Ax */ "ldy", "lda", "ldx", "???", "ldy", "lda", "ldx", "???", "tay", "lda", "tax", "???", "ldy", "lda", "ldx", "???",
/* Bx */ "bcs", "lda", "???", "???", "ldy", "lda", "ldx", "???", "clv", "lda", "tsx", "???", "ldy", "lda", "ldx", "???",
/* Cx */ "cpy", "cmp", "???", "???", "cpy", "cmp", "dec", "???", "iny", "cmp", "dex", "???", "cpy", "cmp", "dec", "???",
/* Dx */ "bne", "cmp", "???", "???", "???", "cmp", "dec", "???", "cld", "cmp", "???", "???", "???", "cmp", "dec", "???",
/* Ex */ "cpx", "sbc", "???", "???", "cpx", "sbc", "inc", "???", "inx", "sbc", "nop", "???", "cpx", "sbc", "inc", "???",
/* Fx */ "beq", "sbc", "???", "???", "???", "sbc", "inc", "???", "sed", "sbc", "???", "???", "???", "sbc", "inc", "???",
};

// 0 implied, 1 abs, 2 abs,x, 3 abs,y, 4 accumulator, 5 immediate, 6 (zp,x),
// 7 (zp),y, 8 (abs), 9 zero page or relative, 10 zero page, 11 zp,x, 12 zp,y
const uint8_t modetable[256] = {
/*       0  1  2  3  4   5   6   7  8  9  A  B  C  D  E  F */
/* 0x */ 0, 6, 0, 0, 0,  9,  9,  0, 0, 5, 4, 0, 0, 1, 1, 0,
/* 1x */ 9, 7, 0, 0, 0,  11, 11, 0, 0, 3, 0, 0, 0, 2, 2, 0,
/* 2x */ 1, 6, 0, 0, 9,  9,  9,  0, 0, 5, 4, 0, 1, 1, 1, 0,
/* 3x */ 9, 7, 0, 0, 0,  11, 11, 0, 0, 3, 0, 0, 0, 2, 2, 0,
/* 4x */ 0, 6, 0, 0, 0,  9,  9,  0, 0, 5, 4, 0, 1, 1, 1, 0,
/* 5x */ 9, 7, 0, 0, 0,  11, 11, 0, 0, 3, 0, 0, 0, 2, 2, 0,
/* 6x */ 0, 6, 0, 0, 0,  10, 10, 0, 0, 5, 4, 0, 8, 1, 1, 0,
/* 7x */ 9, 7, 0, 0, 0,  11, 11, 0, 0, 3, 0, 0, 0, 2, 2, 0,
/* 8x */ 0, 6, 0, 0, 10, 10, 10, 0, 0, 0, 0, 0, 1, 1, 1, 0,
/* 9x */ 9, 7, 0, 0, 11, 11, 12, 0, 0, 3, 0, 0, 0, 2, 0, 0,
/* Ax */ 5, 6, 5, 0, 10, 10, 10, 0, 0, 5, 0, 0, 1, 1, 1, 0,
/* Bx */ 9, 7, 0, 0, 11, 11, 12, 0, 0, 3, 0, 0, 2, 2, 3, 0,
/* Cx */ 5, 6, 0, 0, 10, 10, 10, 0, 0, 5, 0, 0, 1, 1, 1, 0,
/* Dx */ 9, 7, 0, 0, 0,  11, 11, 0, 0, 3, 0, 0, 0, 2, 2, 0,
/* Ex */ 5, 6, 0, 0, 10, 10, 10, 0, 0, 5, 0, 0, 1, 1, 1, 0,
/* Fx */ 9, 7, 0, 0, 0,  11, 11, 0, 0, 3, 0, 0, 0, 2, 2, 0,
};
// clang-format on
