/*
 * Executes 6502 instructions one at a time. The opcode at pc is looked up with isa, its addressing
 * mode is turned into an effective address, and a rule chosen by mnemonic then works on the
 * registers and logs its reads and writes. That inner step cannot change memory;
 * referencemachine::step runs it on a copy of the registers and applies the logged writes
 * afterwards, so a refused opcode leaves the machine as it was. Memory must be loaded before
 * reset, which takes pc from it.
 */
#include "testsupport/cpumodel/reference.h"

#include <string>

namespace {

// Takes the sum or difference in full int width: 0x50 + 0x50 is 160 as signed values, which no
// signed byte holds, so V is set.
bool overflows(int signedresult) { return signedresult < -128 || signedresult > 127; }

} // namespace

bool reference::step() {
    uint16_t at = r.pc;
    uint8_t op = mem[at];
    const opinfo &info = isa(op);
    // Must come before name is built, since the mnemonic is null for these opcodes.
    if (!info.implemented) return false;
    log.push_back({'o', at, op});
    r.pc++;
    const std::string name = info.mnemonic;
    cycles = info.cycles;

    unsigned ea = 0;
    // The address wraps at 64 KiB. With base 0x10F0 and index 0x20, ea is 0x1110, a new page, so a
    // read takes one cycle more.
    auto indexed = [&](unsigned base, uint8_t index) {
        ea = (base + index) & 0xFFFF;
        if (info.pagecross && (base >> 8) != (ea >> 8)) cycles++;
    };
    switch (info.mode) {
    // ea is the operand's own address, so the rule's read(ea) fetches it and the log shows one
    // read.
    case imm: ea = r.pc++; break;
    case zp: ea = operand(); break;
    case zpx: ea = (operand() + r.x) & 0xFF; break;
    case zpy: ea = (operand() + r.y) & 0xFF; break;
    case abso: {
        // The low byte is fetched in a statement of its own because C++ does not fix the order in
        // which the two sides of | are evaluated, and the log and pc depend on it.
        unsigned lo = operand();
        ea = lo | operand() << 8;
        break;
    }
    case abx:
    case aby: {
        unsigned lo = operand();
        unsigned base = lo | operand() << 8;
        indexed(base, info.mode == abx ? r.x : r.y);
        break;
    }
    case izx: {
        // Both pointer bytes stay in page zero: with t at 0xFF the high byte comes from 0x00.
        unsigned t = (operand() + r.x) & 0xFF;
        unsigned lo = read(t);
        ea = lo | read((t + 1) & 0xFF) << 8;
        break;
    }
    case izy: {
        unsigned z = operand();
        unsigned lo = read(z);
        unsigned base = lo | read((z + 1) & 0xFF) << 8;
        indexed(base, r.y);
        break;
    }
    case ind: {
        unsigned lo = operand();
        unsigned t = lo | operand() << 8;
        unsigned targetlo = read(t);
        ea = targetlo | read(t + 1) << 8;
        break;
    }
    default: break;
    }

    auto branch = [&](bool taken) {
        if (!taken) {
            // The offset is skipped without a read, so it does not appear in the log.
            r.pc++;
            return;
        }
        int8_t offset = operand();
        // Counted from the instruction after the branch. From pc 0x10F2 an offset of 0x10 reaches
        // 0x1102, another page, so the branch takes 2 + 2 cycles.
        uint16_t target = r.pc + offset;
        cycles += (target >> 8) != (r.pc >> 8) ? 2 : 1;
        r.pc = target;
    };
    auto modify = [&](auto f) {
        if (info.mode == imp) {
            r.a = f(r.a);
            return;
        }
        write(ea, f(read(ea)));
    };
    // Carry means no borrow, and the register itself is left alone.
    auto compare = [&](uint8_t reg) {
        uint8_t v = read(ea);
        setflag(0x01, reg >= v);
        setnz(uint8_t(reg - v));
    };

    if (name == "lda")
        setnz(r.a = read(ea));
    else if (name == "ldx")
        setnz(r.x = read(ea));
    else if (name == "ldy")
        setnz(r.y = read(ea));
    else if (name == "sta")
        write(ea, r.a);
    else if (name == "stx")
        write(ea, r.x);
    else if (name == "sty")
        write(ea, r.y);
    else if (name == "ora")
        setnz(r.a |= read(ea));
    else if (name == "and")
        setnz(r.a &= read(ea));
    else if (name == "eor")
        setnz(r.a ^= read(ea));
    else if (name == "adc") {
        int v = read(ea), c = flag(0x01);
        int sum = r.a + v + c;
        setflag(0x40, overflows(int8_t(r.a) + int8_t(v) + c));
        int result = sum & 0xFF;
        bool carry = sum > 0xFF;
        if (flag(0x08)) {
            // Decimal addition, digit by digit. 0x58 + 0x46 with carry in: lo is 15, corrected to
            // 0x15; s is 0xA5, corrected to 0x105, so the result is 0x05 with carry out.
            int lo = (r.a & 0x0F) + (v & 0x0F) + c;
            if (lo >= 0x0A) lo = ((lo + 0x06) & 0x0F) + 0x10;
            int s = (r.a & 0xF0) + (v & 0xF0) + lo;
            if (s >= 0xA0) s += 0x60;
            result = s & 0xFF;
            carry = s >= 0x100;
        }
        setflag(0x01, carry);
        setnz(r.a = result);
    } else if (name == "sbc") {
        int v = read(ea), c = flag(0x01);
        int diff = r.a - v - (1 - c);
        setflag(0x40, overflows(int8_t(r.a) - int8_t(v) - (1 - c)));
        int result = diff & 0xFF;
        if (flag(0x08)) {
            // 0x40 - 0x13 with carry set: lo is -3, corrected to -9, which takes the borrow from
            // the high digit, and s is 0x27.
            int lo = (r.a & 0x0F) - (v & 0x0F) + c - 1;
            if (lo < 0) lo = ((lo - 0x06) & 0x0F) - 0x10;
            int s = (r.a & 0xF0) - (v & 0xF0) + lo;
            if (s < 0) s -= 0x60;
            result = s & 0xFF;
        }
        setflag(0x01, diff >= 0);
        setnz(r.a = result);
    } else if (name == "cmp")
        compare(r.a);
    else if (name == "cpx")
        compare(r.x);
    else if (name == "cpy")
        compare(r.y);
    else if (name == "bit") {
        uint8_t v = read(ea);
        setflag(0x80, v & 0x80);
        setflag(0x40, v & 0x40);
        setflag(0x02, (r.a & v) == 0);
    } else if (name == "asl")
        modify([&](uint8_t v) {
            setflag(0x01, v & 0x80);
            uint8_t result = v << 1;
            setnz(result);
            return result;
        });
    else if (name == "lsr")
        modify([&](uint8_t v) {
            setflag(0x01, v & 0x01);
            uint8_t result = v >> 1;
            setnz(result);
            return result;
        });
    else if (name == "rol")
        modify([&](uint8_t v) {
            // The old carry has to be used before the next line replaces it.
            uint8_t result = v << 1 | flag(0x01);
            setflag(0x01, v & 0x80);
            setnz(result);
            return result;
        });
    else if (name == "ror")
        modify([&](uint8_t v) {
            uint8_t result = v >> 1 | (flag(0x01) ? 0x80 : 0);
            setflag(0x01, v & 0x01);
            setnz(result);
            return result;
        });
    else if (name == "inc")
        modify([&](uint8_t v) {
            setnz(++v);
            return v;
        });
    else if (name == "dec")
        modify([&](uint8_t v) {
            setnz(--v);
            return v;
        });
    else if (name == "inx")
        setnz(++r.x);
    else if (name == "iny")
        setnz(++r.y);
    else if (name == "dex")
        setnz(--r.x);
    else if (name == "dey")
        setnz(--r.y);
    else if (name == "tax")
        setnz(r.x = r.a);
    else if (name == "tay")
        setnz(r.y = r.a);
    else if (name == "txa")
        setnz(r.a = r.x);
    else if (name == "tya")
        setnz(r.a = r.y);
    else if (name == "tsx")
        setnz(r.x = r.s);
    else if (name == "txs")
        r.s = r.x;
    else if (name == "pha")
        push(r.a);
    else if (name == "php")
        push(r.p);
    else if (name == "pla")
        setnz(r.a = pull());
    else if (name == "plp")
        r.p = pull() | 0x20;
    else if (name == "clc")
        setflag(0x01, false);
    else if (name == "sec")
        setflag(0x01, true);
    else if (name == "cli")
        setflag(0x04, false);
    else if (name == "sei")
        setflag(0x04, true);
    else if (name == "clv")
        setflag(0x40, false);
    else if (name == "cld")
        setflag(0x08, false);
    else if (name == "sed")
        setflag(0x08, true);
    else if (name == "nop") {
    } else if (name == "bpl")
        branch(!flag(0x80));
    else if (name == "bmi")
        branch(flag(0x80));
    else if (name == "bvc")
        branch(!flag(0x40));
    else if (name == "bvs")
        branch(flag(0x40));
    else if (name == "bcc")
        branch(!flag(0x01));
    else if (name == "bcs")
        branch(flag(0x01));
    else if (name == "bne")
        branch(!flag(0x02));
    else if (name == "beq")
        branch(flag(0x02));
    else if (name == "jmp")
        r.pc = ea;
    else if (name == "jsr") {
        // The address of the jsr's last byte: a jsr at 0xC000 pushes 0xC002, and rts adds the 1
        // that leads to 0xC003.
        uint16_t last = r.pc - 1;
        push(last >> 8);
        push(last & 0xFF);
        r.pc = ea;
    } else if (name == "rts") {
        unsigned lo = pull();
        r.pc = (lo | pull() << 8) + 1;
    } else if (name == "rti") {
        r.p = pull() | 0x20;
        unsigned lo = pull();
        r.pc = lo | pull() << 8;
    } else if (name == "brk") {
        // Skips the byte after brk, so a brk at 0xC000 pushes 0xC002; rti returns there without
        // adding 1.
        r.pc++;
        r.p |= 0x10;
        push(r.pc >> 8);
        push(r.pc & 0xFF);
        push(r.p);
        // Set after the push, so that rti brings back the earlier interrupt flag.
        r.p |= 0x04;
        unsigned lo = read(0xFFFE);
        r.pc = lo | read(0xFFFF) << 8;
    } else {
        return false;
    }
    return true;
}

void referencemachine::reset() {
    r = {0, 0, 0, 0xFF, 0x24, uint16_t(mem[0xFFFC] | mem[0xFFFD] << 8)};
    cycles = 0;
}

bool referencemachine::step() {
    // mem is bound by reference, so no 64 KiB copy is made per instruction.
    reference one{mem, r, {}};
    if (!one.step()) return false;
    // Applied in log order, so the last write to an address stands.
    for (const busaccess &access : one.log)
        if (access.kind == 'w') mem[access.address] = access.value;
    r = one.r;
    log = std::move(one.log);
    stepcycles = one.cycles;
    cycles += one.cycles;
    return true;
}
