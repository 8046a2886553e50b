// Module state, the access paths, interrupt service, the run loop and the
// per-opcode tables. The instruction handlers are included from handlers.inc
// so that they sit in this translation unit, next to the helpers they inline.
#include "cpu/cpu6502.h"

#include <cstring>

#define CPUINLINE inline __attribute__((always_inline))

cpu6502 *curcpu;
uint32_t runcycles;
uint16_t curinstr;
uint8_t curop;

// While cpurun runs, the program counter and the cycle count live here, not
// in the context and runcycles: every instruction steps pc and adds cycles,
// and through memory each of those would wait for the store before it, a
// chain that bounds the whole loop. publish brings the context and
// runcycles up to date before every call of a memory handler, and cpurun
// before it returns, so nothing outside the core sees a difference. With
// GCC on x86-64 both are host registers for the whole of this file (its
// functions never use r14 and r15 for anything else; cpurun keeps the
// caller's values, as the calling convention asks of it); elsewhere they are
// plain variables.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(VEMRA_PORTABLE_CPU)
register uint64_t livepc asm("r14");
register uint64_t livecycles asm("r15");
#else
namespace {
uint64_t livepc, livecycles;
}
#endif

namespace {

enum : uint8_t {
    flagc = 0x01,
    flagz = 0x02,
    flagi = 0x04,
    flagd = 0x08,
    flagb = 0x10,
    flag5 = 0x20,
    flagv = 0x40,
    flagn = 0x80,
};

enum : uint16_t { nmivector = 0xFFFA, resetvector = 0xFFFC, irqvector = 0xFFFE };

CPUINLINE void publish(cpu6502 *c) {
    c->pc = uint16_t(livepc);
    runcycles = uint32_t(livecycles);
}

// The address is 16 bits wide, so the page index never leaves the 32 entries.
// Addresses arrive as sums that may pass 0xFFFF; the mask is the wrap, done
// in 32 bits so that the page index needs no second mask. Inside cpurun
// (inrun) the handler is shown the state first; callers outside it have
// nothing to publish.
template <bool inrun = true> CPUINLINE uint8_t rd(cpu6502 *c, unsigned address) {
    address &= 0xFFFF;
    const uint8_t *page = c->readpage[address >> 11];
    if (page) return page[address & 0x7FF];
    if (inrun) publish(c);
    return c->read(address);
}

CPUINLINE void wr(cpu6502 *c, unsigned address, uint8_t value) {
    address &= 0xFFFF;
    uint8_t *page = c->writepage[address >> 11];
    if (page) {
        page[address & 0x7FF] = value;
        return;
    }
    publish(c);
    c->write(address, value);
}

// The loop leaves pc on the opcode; each handler steps past it first, so the
// loop never stores pc for the handler to load again. Handlers with two
// address bytes step with opword instead.
CPUINLINE cpu6502 *opstart() {
    cpu6502 *c = curcpu;
    livepc++;
    return c;
}

// Next operand byte at pc.
CPUINLINE uint8_t fetch(cpu6502 *c) {
    uint16_t pc = livepc;
    livepc = uint16_t(pc + 1);
    return rd(c, pc);
}

// The readpage entry of the page the opcode is in, kept by cpurun as pc
// moves from page to page (oprstart is 0x10000 while that page has none).
// Operands, address bytes and branch offsets nearly always follow in the
// opcode's page, and reading them through this takes a dependent table load
// out of the way from one address to the next. It is kept one byte on, at
// the byte after the page's first, since operands start one past the
// opcode: the first operand byte of an opcode at offset k is oprnext[k].
const uint8_t *oprnext;
unsigned oprstart = 0x10000;

CPUINLINE void operandpage(cpu6502 *c, unsigned index) {
    const uint8_t *page = c->readpage[index];
    oprnext = page ? page + 1 : nullptr;
    oprstart = page ? index << 11 : 0x10000;
}

// Steps past the opcode and the byte after it, which it returns: an
// immediate operand or a zero-page address, nearly always in the opcode's
// page; the rest, kept out of line, takes the byte through the read path.
__attribute__((noinline, cold)) unsigned opbyteslow(cpu6502 *c) {
    livepc = uint16_t(livepc + 1);
    return fetch(c);
}

CPUINLINE unsigned opbyte(cpu6502 *c) {
    unsigned pc = livepc;
    unsigned offset = pc - oprstart;
    if (__builtin_expect(offset >= 0x7FF, 0)) return opbyteslow(c);
    livepc = pc + 2;
    return oprnext[offset];
}

// Steps past the opcode and the two address bytes after it, low first. They
// are nearly always in the opcode's page, so one lookup of that page serves
// both; the rest, kept out of line so that the handlers' common path saves
// no registers, takes the bytes one at a time. A memory handler sees each
// read with pc just past its byte.
__attribute__((noinline, cold)) unsigned opwordslow(cpu6502 *c) {
    unsigned pc = livepc;
    if (!c->readpage[pc >> 11] && (pc & 0x7FF) < 0x7FE) {
        livepc = pc + 2;
        publish(c);
        unsigned lo = c->read(pc + 1);
        livepc = pc + 3;
        publish(c);
        return lo | c->read(pc + 2) << 8;
    }
    livepc = uint16_t(pc + 1);
    unsigned lo = fetch(c);
    return lo | fetch(c) << 8;
}

CPUINLINE unsigned opword(cpu6502 *c) {
    unsigned pc = livepc;
    unsigned offset = pc - oprstart;
    if (__builtin_expect(offset >= 0x7FE, 0)) return opwordslow(c);
    livepc = pc + 3;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t word;
    memcpy(&word, oprnext + offset, 2); // one load: the 6502 is little-endian too
    return word;
#else
    return oprnext[offset] | oprnext[offset + 1] << 8;
#endif
}

CPUINLINE void setnz(cpu6502 *c, uint8_t r) { c->p = (c->p & 0x7D) | nztable[r]; }

CPUINLINE void push(cpu6502 *c, uint8_t value) {
    wr(c, 0x100 + c->s, value);
    c->s--;
}

CPUINLINE uint8_t pull(cpu6502 *c) {
    c->s++;
    return rd(c, 0x100 + c->s);
}

template <bool inrun = true> CPUINLINE uint16_t readvector(cpu6502 *c, uint16_t address) {
    unsigned lo = rd<inrun>(c, address);
    unsigned hi = rd<inrun>(c, address + 1);
    return lo | hi << 8;
}

// NMI and IRQ alike. Unlike the NMOS part both clear D, and B is cleared so
// the pushed copy tells an interrupt from a BRK.
void service(cpu6502 *c, uint16_t vector) {
    c->p &= ~(flagd | flagb);
    push(c, livepc >> 8);
    push(c, livepc & 0xFF);
    push(c, c->p);
    c->p |= flagi;
    livepc = readvector(c, vector);
    livecycles += 7;
}

#include "cpu/handlers.inc"

// What cpurun dispatches through: optable with a stop handler in place of
// each empty entry, and cycletable beside it, so that one base serves both
// and the loop needs no test for an empty entry. The stop handler sets the
// loop's limit to 0, which ends the loop with runcycles under the budget.
uint32_t runlimit;

void stopop() { runlimit = 0; }

struct runtables {
    ophandler handlers[256];
    uint8_t cycles[256];
};
extern const runtables dispatch;

} // namespace

void selectcpu(cpu6502 *cpu) { curcpu = cpu; }

void cpureset() {
    cpu6502 *c = curcpu;
    c->a = c->x = c->y = 0;
    c->s = 0xFF;
    c->p = flagi | flag5;
    c->pending = 0;
    c->pc = readvector<false>(c, resetvector);
    c->cycles = 0;
}

uint32_t cpurun(uint32_t budget) {
    // Handlers may not select another CPU, so the context stays put for the call.
    cpu6502 *c = curcpu;
    const uint64_t callerspc = livepc, callerscycles = livecycles;
    livepc = c->pc;
    livecycles = 0;
    if (c->pending) {
        if (c->pending & pendingnmi) {
            service(c, nmivector);
            c->pending &= ~pendingnmi;
        }
        // An IRQ that finds I set is dropped, not held until I clears.
        if (c->pending & pendingirq) {
            if (!(c->p & flagi)) service(c, irqvector);
            c->pending &= ~pendingirq;
        }
    }
    // Opcode fetches: the page pc is in stays good for the whole call, so
    // one loop runs while pc stays in a page with an oppage entry and another
    // while it stays in one without, and each only checks that pc is still in
    // its page; on entering a page they also set the operand page for the
    // handlers. That holds because no memory handler changes a page table:
    // the btime handlers (mainread, mainwrite, soundread, soundwrite) only
    // read and write memory and latches (mainwrite's decoding step rewrites
    // bytes of the opcode image, which is why the page is kept and not the
    // byte), its init handlers map pages once after a load, and the host
    // clears them only between runs.
    const uint8_t *page;
    unsigned index, pagestart;
    // Calls the handler and adds the base cycles. An unimplemented opcode
    // leaves pc on it, where a stop leaves it, and adds none.
    auto execute = [](unsigned opcode) __attribute__((always_inline)) {
        curop = opcode;
        dispatch.handlers[opcode]();
        livecycles += dispatch.cycles[opcode];
    };
    runlimit = budget;
    if (uint32_t(livecycles) >= budget) goto done;
newpage:
    // Handlers step pc without its 16-bit wrap, which is done here, when pc
    // has left the page; the context comes from curcpu again, so that the
    // loops need not keep it in a register.
    livepc &= 0xFFFF;
    index = livepc >> 11;
    pagestart = index << 11;
    operandpage(curcpu, index);
    page = curcpu->oppage[index];
    if (!page) goto handled;
    for (;;) {
        unsigned pc = livepc;
        curinstr = pc;
        unsigned offset = pc - pagestart;
        if (offset >= 0x800) goto newpage;
        execute(page[offset]);
        if (uint32_t(livecycles) >= runlimit) goto done;
    }
handled:
    for (;;) {
        unsigned pc = livepc;
        curinstr = pc;
        if (pc - pagestart >= 0x800) goto newpage;
        publish(curcpu);
        execute(curcpu->opread(pc));
        if (uint32_t(livecycles) >= runlimit) goto done;
    }
done:
    c = curcpu;
    publish(c);
    livepc = callerspc;
    livecycles = callerscycles;
    oprstart = 0x10000; // a handler called outside cpurun reads through the tables
    c->cycles += runcycles;
    // Only a stop ends the loop before the budget is used up.
    return runcycles < budget ? runcycles | cpustopped : runcycles;
}

void cpuendrun() { runlimit = 0; }

void cpunmi() { curcpu->pending |= pendingnmi; }

void cpuirq() { curcpu->pending |= pendingirq; }

uint8_t cpuread(uint16_t address) { return rd<false>(curcpu, address); }

uint16_t curpc() { return curinstr; }

uint16_t nextpc() { return curinstr + lengthtable[curop]; }

uint16_t getvector(uint8_t kind) {
    switch (kind) {
    case vectornmi: return readvector<false>(curcpu, nmivector);
    case vectorirq: return readvector<false>(curcpu, irqvector);
    case vectorreset: return readvector<false>(curcpu, resetvector);
    default: return 0;
    }
}

namespace {
constexpr ophandler none = nullptr;
}

// clang-format off
constexpr ophandler optable[256] = {
/*       0        1        2        3        4        5        6        7        8        9        A        B        C        D        E        F */
/* 0x */ brk_imp, ora_izx, none,    none,    none,    ora_zp,  asl_zp,  none,    php_imp, ora_imm, asl_acc, none,    none,    ora_abs, asl_abs, none,
/* 1x */ bpl_rel, ora_izy, none,    none,    none,    ora_zpx, asl_zpx, none,    clc_imp, ora_aby, none,    none,    none,    ora_abx, asl_abx, none,
/* 2x */ jsr_abs, and_izx, none,    none,    bit_zp,  and_zp,  rol_zp,  none,    plp_imp, and_imm, rol_acc, none,    bit_abs, and_abs, rol_abs, none,
/* 3x */ bmi_rel, and_izy, none,    none,    none,    and_zpx, rol_zpx, none,    sec_imp, and_aby, none,    none,    none,    and_abx, rol_abx, none,
/* 4x */ rti_imp, eor_izx, none,    none,    none,    eor_zp,  lsr_zp,  none,    pha_imp, eor_imm, lsr_acc, none,    jmp_abs, eor_abs, lsr_abs, none,
/* 5x */ bvc_rel, eor_izy, none,    none,    none,    eor_zpx, lsr_zpx, none,    cli_imp, eor_aby, none,    none,    none,    eor_abx, lsr_abx, none,
/* 6x */ rts_imp, adc_izx, none,    none,    none,    adc_zp,  ror_zp,  none,    pla_imp, adc_imm, ror_acc, none,    jmp_ind, adc_abs, ror_abs, none,
/* 7x */ bvs_rel, adc_izy, none,    none,    none,    adc_zpx, ror_zpx, none,    sei_imp, adc_aby, none,    none,    none,    adc_abx, ror_abx, none,
/* 8x */ none,    sta_izx, none,    none,    sty_zp,  sta_zp,  stx_zp,  none,    dey_imp, none,    txa_imp, none,    sty_abs, sta_abs, stx_abs, none,
/* 9x */ bcc_rel, sta_izy, none,    none,    sty_zpx, sta_zpx, stx_zpy, none,    tya_imp, sta_aby, txs_imp, none,    none,    sta_abx, none,    none,
/* Ax */ ldy_imm, lda_izx, ldx_imm, none,    ldy_zp,  lda_zp,  ldx_zp,  none,    tay_imp, lda_imm, tax_imp, none,    ldy_abs, lda_abs, ldx_abs, none,
/* Bx */ bcs_rel, lda_izy, none,    none,    ldy_zpx, lda_zpx, ldx_zpy, none,    clv_imp, lda_aby, tsx_imp, none,    ldy_abx, lda_abx, ldx_aby, none,
/* Cx */ cpy_imm, cmp_izx, none,    none,    cpy_zp,  cmp_zp,  dec_zp,  none,    iny_imp, cmp_imm, dex_imp, none,    cpy_abs, cmp_abs, dec_abs, none,
/* Dx */ bne_rel, cmp_izy, none,    none,    none,    cmp_zpx, dec_zpx, none,    cld_imp, cmp_aby, none,    none,    none,    cmp_abx, dec_abx, none,
/* Ex */ cpx_imm, sbc_izx, none,    none,    cpx_zp,  sbc_zp,  inc_zp,  none,    inx_imp, sbc_imm, nop_imp, none,    cpx_abs, sbc_abs, inc_abs, none,
/* Fx */ beq_rel, sbc_izy, none,    none,    none,    sbc_zpx, inc_zpx, none,    sed_imp, sbc_aby, none,    none,    none,    sbc_abx, inc_abx, none,
};

constexpr uint8_t cycletable[256] = {
/*       0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F */
/* 0x */ 7, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 0, 4, 6, 0,
/* 1x */ 2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,
/* 2x */ 6, 6, 0, 0, 3, 3, 5, 0, 4, 2, 2, 0, 4, 4, 6, 0,
/* 3x */ 2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,
/* 4x */ 6, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 3, 4, 6, 0,
/* 5x */ 2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,
/* 6x */ 6, 6, 0, 0, 0, 3, 5, 0, 4, 2, 2, 0, 5, 4, 6, 0,
/* 7x */ 2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,
/* 8x */ 0, 6, 0, 0, 3, 3, 3, 0, 2, 0, 2, 0, 4, 4, 4, 0,
/* 9x */ 2, 6, 0, 0, 4, 4, 4, 0, 2, 5, 2, 0, 0, 5, 0, 0,
/* Ax */ 2, 6, 2, 0, 3, 3, 3, 0, 2, 2, 2, 0, 4, 4, 4, 0,
/* Bx */ 2, 5, 0, 0, 4, 4, 4, 0, 2, 4, 2, 0, 4, 4, 4, 0,
/* Cx */ 2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,
/* Dx */ 2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,
/* Ex */ 2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,
/* Fx */ 2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,
};
// clang-format on

namespace {

constexpr runtables maketables() {
    runtables t{};
    for (int op = 0; op < 256; op++) {
        t.handlers[op] = optable[op] ? optable[op] : stopop;
        t.cycles[op] = cycletable[op];
    }
    return t;
}

constexpr runtables dispatch = maketables();

} // namespace

// clang-format off

#define Z 0x02
#define N 0x80
const uint8_t nztable[256] = {
/*       0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F */
/* 0x */ Z, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 1x */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 2x */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 3x */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 4x */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 5x */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 6x */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 7x */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
/* 8x */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
/* 9x */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
/* Ax */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
/* Bx */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
/* Cx */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
/* Dx */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
/* Ex */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
/* Fx */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
};
#undef Z
#undef N

// Unimplemented opcodes count 1 byte, as the disassembler lists them.
const uint8_t lengthtable[256] = {
/*       0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F */
/* 0x */ 1, 2, 1, 1, 1, 2, 2, 1, 1, 2, 1, 1, 1, 3, 3, 1,
/* 1x */ 2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,
/* 2x */ 3, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
/* 3x */ 2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,
/* 4x */ 1, 2, 1, 1, 1, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
/* 5x */ 2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,
/* 6x */ 1, 2, 1, 1, 1, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
/* 7x */ 2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,
/* 8x */ 1, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 3, 3, 3, 1,
/* 9x */ 2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 1, 3, 1, 1,
/* Ax */ 2, 2, 2, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
/* Bx */ 2, 2, 1, 1, 2, 2, 2, 1, 1, 3, 1, 1, 3, 3, 3, 1,
/* Cx */ 2, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
/* Dx */ 2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,
/* Ex */ 2, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 3, 3, 3, 1,
/* Fx */ 2, 2, 1, 1, 1, 2, 2, 1, 1, 3, 1, 1, 1, 3, 3, 1,
};
// clang-format on
