// Breakpoints, watchpoints and traces that cost a CPU nothing while it has
// none: cpurun is never told about them. Instead the pages they concern are
// taken out of the context's page tables, so that their accesses reach the
// checking handlers here, which ask a hook about each watched access and
// then do what the page entry or the board's handler would have done. A
// stop is asked for by handing cpurun an unimplemented opcode at the
// instruction to stop at, so the call ends between two instructions with pc
// on it and nothing else changed.
//
//     static cpudebug d;                       // one per CPU, 64 KiB
//     d.hook = myhook;                         // true: stop
//     d.watch[0xC23E] |= watchexec;
//     debugattach(&maincpu, &d);               // again after every change
//     uint32_t used = cpurun(budget);
//     if ((used & cpustopped) && debugstopped(&maincpu)) { /* a hit */ }
//     debugdetach(&maincpu);
//
// A data hit ends the cpurun in progress after its instruction and takes
// every opcode page out until the stop, so that the stop comes at the very
// next fetch; a trace takes them all out while it runs. Whoever replaces the context's handlers or
// clears its page tables (a romset load) ends the attachment; the next attach or detach notices and
// keeps the new tables.
#pragma once

#include <cstdint>

#include "cpu/cpu6502.h"

enum : uint8_t { watchexec = 1, watchread = 2, watchwrite = 4 };

// kind is watchexec for an opcode fetch at a watched address, watchread or
// watchwrite for a data access (value: the byte read or written), or 0 for
// an opcode fetch that only the trace sees. Called before the access is
// made for fetches, after it for reads and writes. True asks for a stop:
// before the fetched instruction, or after the instruction in progress.
typedef bool (*debughook)(void *user, uint8_t kind, uint16_t address, uint8_t value);

struct cpudebug {
    uint8_t watch[0x10000] = {}; // the kinds watched at each address
    bool everyfetch = false;     // the hook sees every opcode fetch
    debughook hook = nullptr;
    void *user = nullptr;
    // Address whose fetch asks no exec question once (the resume after a
    // stop there); -1: none. Set it with debugpassonce.
    int passonce = -1;

    // Kept by the checking handlers.
    bool stopping = false; // a data hit asked for a stop at the next fetch
    bool stopped = false;  // the last stop was asked for here
    // Nonzero while a fetch needs more than its byte: a stop asked for, a
    // trace, a pass (the core's own, kept by debugpassonce and the handlers).
    int attention = 0;
    bool execpage[32] = {}; // pages kept out of oppage for exec breakpoints

    // What the context had before attaching.
    cpu6502 *cpu = nullptr;
    readhandler opread = nullptr, read = nullptr;
    writehandler write = nullptr;
    uint8_t *oppage[32] = {}, *readpage[32] = {}, *writepage[32] = {};
};

// The opcode that cpurun is handed for a stop.
enum : uint8_t { debugstopopcode = 0x02 };

// Attaches d to cpu (detaching what was attached before) from d.watch and
// d.everyfetch. Between cpurun calls only.
void debugattach(cpu6502 *cpu, cpudebug *d);
// Gives the context back its tables and handlers; nothing when not attached.
void debugdetach(cpu6502 *cpu);
// What is attached to cpu, or null.
cpudebug *debugof(cpu6502 *cpu);
// Whether cpu's checks are in place: attached, and not replaced by a load since.
bool debugattached(cpu6502 *cpu);
// True when cpu's last cpurun stopped for a hook (and not on a real
// unimplemented opcode), or a data hit of its last instruction still waits
// for its stop; takes the stop, and lets the next run pass pc once.
bool debugstopped(cpu6502 *cpu);

// The next fetch at address asks no exec question (a resume from a stop there).
void debugpassonce(cpudebug *d, int address);

// A page entry as the board made it, attached or not.
uint8_t *debugpage(cpu6502 *cpu, uint8_t kind, unsigned index);
readhandler debugreadhandler(cpu6502 *cpu);
writehandler debugwritehandler(cpu6502 *cpu);

// While one exists the checking handlers ask no hook: the debugger's own
// reads and writes (the listing, the memory window) are not the program's.
struct debugquiet {
    debugquiet();
    ~debugquiet();
    debugquiet(const debugquiet &) = delete;
    debugquiet &operator=(const debugquiet &) = delete;
};

// One trace line for the instruction at pc of the current CPU with the
// registers as they are before it runs and its cycle count since the reset:
//     C23E  A9 20     LDA #$20      A:00 X:FF Y:00 S:FF P:24  CYC:1234
// Reads the bytes quietly. Returns the length (the text ends there).
int traceline(char *text, unsigned size, const cpu6502 &cpu, uint32_t cycles);
