// The 6502 CPU core: one context record per emulated CPU, a module-wide
// current context, page tables with handler fallback, and the run loop.
//
// The host owns the contexts; the core never allocates. A scanline slice:
//
//     selectcpu(&maincpu);
//     uint32_t used = cpurun(96);            // services pending interrupts first
//     if (used & cpustopped) { /* unimplemented opcode at maincpu.pc */ }
//
// The core is not re-entrant: a memory handler may call curpc, nextpc, cpunmi
// and cpuirq, but never selectcpu, cpureset or cpurun. While cpurun runs, the
// context's pc and runcycles are brought up to date for each memory handler
// call; a handler reads them but does not change them.
#pragma once

#include <cstdint>

typedef uint8_t (*readhandler)(unsigned address);
typedef void (*writehandler)(unsigned address, uint8_t value);
typedef void (*ophandler)();

struct cpu6502 {
    uint8_t a;
    uint8_t x;
    uint8_t y;
    uint8_t s;
    uint8_t p; // N V 1 B D I Z C
    uint16_t pc;
    uint32_t cycles;     // since the last reset, wraps modulo 2^32
    uint8_t pending;     // pendingnmi, pendingirq
    readhandler opread;  // opcode fetches of pages without an oppage entry
    readhandler read;    // reads of pages without a readpage entry
    writehandler write;  // writes to pages without a writepage entry
    uint8_t *oppage[32]; // 2 KiB pages: byte of address A is [A >> 11][A & 0x7FF]
    uint8_t *readpage[32];
    uint8_t *writepage[32];
};

// Module-wide state shared by all contexts.
extern cpu6502 *curcpu;    // the current context, set by selectcpu
extern uint32_t runcycles; // cycles used so far in the current cpurun
extern uint16_t curinstr;  // address of the opcode being executed
extern uint8_t curop;      // opcode being executed

// The bits of a context's pending.
enum : uint8_t { pendingnmi = 1, pendingirq = 2 };
// Bit 31 of cpurun's result.
enum : uint32_t { cpustopped = 0x80000000u };
// The kinds of getvector.
enum : uint8_t { vectornmi = 1, vectorirq = 2, vectorreset = 4 };

void selectcpu(cpu6502 *cpu);
void cpureset();
// cpustopped in the result: stopped on an unimplemented opcode, pc left on it.
uint32_t cpurun(uint32_t budget);
void cpunmi();
void cpuirq();
// From a memory handler: the cpurun in progress ends after this
// instruction, as a stop does (cpustopped in the result when the budget is
// not used up).
void cpuendrun();
uint8_t cpuread(uint16_t address);
uint16_t curpc();
uint16_t nextpc();
// vectornmi, vectorirq (also BRK's), vectorreset; any other kind gives 0
// without a read.
uint16_t getvector(uint8_t kind);

// Per-opcode tables, written as 16 x 16 grids.
extern const ophandler optable[256];   // null for the 105 undocumented opcodes
extern const uint8_t cycletable[256];  // base cycles, 0 where unimplemented
extern const uint8_t nztable[256];     // N and Z bits of a result byte
extern const uint8_t lengthtable[256]; // instruction length in bytes

// Disassembler: one line for the instruction at address (taken modulo
// 0x10000) of the current CPU; returns address plus the instruction length.
extern const char mnemonictable[256][4];
extern const uint8_t modetable[256];
unsigned disassemble(char *text, unsigned address);
