// The checking handlers and the page-table swap behind breakpoints,
// watchpoints and traces.
#include "cpu/cpudebug.h"

#include <cstdio>

namespace {

// A slot per attached CPU: the board's two, and room beside them.
cpudebug *attached[4];
int quietdepth;

cpudebug *find(cpu6502 *cpu) {
    for (cpudebug *d : attached)
        if (d && d->cpu == cpu) return d;
    return nullptr;
}

void rethink(cpudebug *d) { d->attention = d->stopping || d->everyfetch || d->passonce >= 0; }

// The opcode pages a data hit took out come back once its stop is taken
// (cpurun's loop ends at the stop, so its tables may change here).
void restorepages(cpudebug *d) {
    if (d->everyfetch) return;
    for (int i = 0; i < 32; i++)
        if (!d->execpage[i]) d->cpu->oppage[i] = d->oppage[i];
}

__attribute__((noinline)) uint8_t checkedfetch(cpudebug *d, unsigned address) {
    if (!quietdepth) {
        if (d->stopping) {
            d->stopping = false;
            d->stopped = true;
            rethink(d);
            restorepages(d);
            return debugstopopcode;
        }
        // The resume is the first fetch after a stop, wherever an interrupt
        // may have taken it.
        bool pass = int(address) == d->passonce;
        d->passonce = -1;
        rethink(d);
        uint8_t kind = pass ? 0 : d->watch[address] & watchexec;
        if ((kind || d->everyfetch) && d->hook(d->user, kind, uint16_t(address), 0)) {
            d->stopped = true;
            return debugstopopcode;
        }
    }
    const uint8_t *page = d->oppage[address >> 11];
    return page ? page[address & 0x7FF] : d->opread(address);
}

// Nearly every fetch is of an address with no breakpoint, with nothing else
// asked: one test, and the byte the page entry or the board gives.
// Each slot has handlers of its own, so that they find their attachment
// without a search.
template <int slot> uint8_t checkedopread(unsigned address) {
    cpudebug *d = attached[slot];
    address &= 0xFFFF;
    if (__builtin_expect((d->watch[address] & watchexec) | d->attention | quietdepth, 0))
        return checkedfetch(d, address);
    const uint8_t *page = d->oppage[address >> 11];
    return page ? page[address & 0x7FF] : d->opread(address);
}

// A data hit: the instruction finishes, cpurun ends after it, and the next
// fetch, wherever it is, stops.
__attribute__((noinline)) void datahit(cpudebug *d) {
    d->stopping = true;
    rethink(d);
    for (int i = 0; i < 32; i++)
        d->cpu->oppage[i] = nullptr;
    cpuendrun();
}

template <int slot> uint8_t checkedread(unsigned address) {
    cpudebug *d = attached[slot];
    address &= 0xFFFF;
    const uint8_t *page = d->readpage[address >> 11];
    uint8_t value = page ? page[address & 0x7FF] : d->read(address);
    if (!quietdepth && (d->watch[address] & watchread) &&
        d->hook(d->user, watchread, uint16_t(address), value))
        datahit(d);
    return value;
}

template <int slot> void checkedwrite(unsigned address, uint8_t value) {
    cpudebug *d = attached[slot];
    address &= 0xFFFF;
    uint8_t *page = d->writepage[address >> 11];
    if (page)
        page[address & 0x7FF] = value;
    else
        d->write(address, value);
    if (!quietdepth && (d->watch[address] & watchwrite) &&
        d->hook(d->user, watchwrite, uint16_t(address), value))
        datahit(d);
}

struct handlers {
    readhandler opread, read;
    writehandler write;
};
const handlers slothandlers[4] = {
    {checkedopread<0>, checkedread<0>, checkedwrite<0>},
    {checkedopread<1>, checkedread<1>, checkedwrite<1>},
    {checkedopread<2>, checkedread<2>, checkedwrite<2>},
    {checkedopread<3>, checkedread<3>, checkedwrite<3>},
};

bool ours(const cpu6502 *cpu) {
    for (const handlers &h : slothandlers)
        if (cpu->opread == h.opread && cpu->read == h.read && cpu->write == h.write) return true;
    return false;
}

} // namespace

cpudebug *debugof(cpu6502 *cpu) { return find(cpu); }

bool debugattached(cpu6502 *cpu) { return find(cpu) && ours(cpu); }

void debugdetach(cpu6502 *cpu) {
    cpudebug *d = find(cpu);
    if (!d) return;
    // A load since the attach set new handlers and tables: those stay.
    if (ours(cpu)) {
        cpu->opread = d->opread;
        cpu->read = d->read;
        cpu->write = d->write;
        for (int i = 0; i < 32; i++) {
            cpu->oppage[i] = d->oppage[i];
            cpu->readpage[i] = d->readpage[i];
            cpu->writepage[i] = d->writepage[i];
        }
    }
    for (cpudebug *&slot : attached)
        if (slot == d) slot = nullptr;
    d->cpu = nullptr;
}

void debugattach(cpu6502 *cpu, cpudebug *d) {
    debugdetach(cpu);
    if (d->cpu) debugdetach(d->cpu);
    int slot = -1;
    for (int i = 0; i < 4; i++)
        if (!attached[i]) slot = i;
    if (slot < 0) return; // more CPUs than the board has
    attached[slot] = d;
    d->cpu = cpu;
    d->opread = cpu->opread;
    d->read = cpu->read;
    d->write = cpu->write;
    d->stopping = false;
    d->stopped = false;

    bool readpage[32] = {}, writepage[32] = {};
    for (bool &e : d->execpage)
        e = false;
    for (unsigned a = 0; a < 0x10000; a++) {
        uint8_t kinds = d->watch[a];
        if (!kinds) continue;
        d->execpage[a >> 11] |= (kinds & watchexec) != 0;
        readpage[a >> 11] |= (kinds & watchread) != 0;
        writepage[a >> 11] |= (kinds & watchwrite) != 0;
    }
    rethink(d);
    for (int i = 0; i < 32; i++) {
        d->oppage[i] = cpu->oppage[i];
        d->readpage[i] = cpu->readpage[i];
        d->writepage[i] = cpu->writepage[i];
        if (d->execpage[i] || d->everyfetch) cpu->oppage[i] = nullptr;
        if (readpage[i]) cpu->readpage[i] = nullptr;
        if (writepage[i]) cpu->writepage[i] = nullptr;
    }
    cpu->opread = slothandlers[slot].opread;
    cpu->read = slothandlers[slot].read;
    cpu->write = slothandlers[slot].write;
}

bool debugstopped(cpu6502 *cpu) {
    cpudebug *d = find(cpu);
    if (!d || !ours(cpu)) return false;
    if (d->stopping) {
        // A data hit ended the run after its instruction, before the fetch
        // that would have stopped: the stop is taken here.
        d->stopping = false;
        restorepages(d);
    } else if (!d->stopped) {
        return false;
    }
    d->stopped = false;
    // The run that goes on from here starts with the instruction stopped at.
    debugpassonce(d, cpu->pc);
    return true;
}

void debugpassonce(cpudebug *d, int address) {
    d->passonce = address;
    rethink(d);
}

uint8_t *debugpage(cpu6502 *cpu, uint8_t kind, unsigned index) {
    index &= 31;
    cpudebug *d = find(cpu);
    bool saved = d && ours(cpu);
    switch (kind) {
    case watchexec: return saved ? d->oppage[index] : cpu->oppage[index];
    case watchread: return saved ? d->readpage[index] : cpu->readpage[index];
    default: return saved ? d->writepage[index] : cpu->writepage[index];
    }
}

readhandler debugreadhandler(cpu6502 *cpu) {
    cpudebug *d = find(cpu);
    return d && ours(cpu) ? d->read : cpu->read;
}

writehandler debugwritehandler(cpu6502 *cpu) {
    cpudebug *d = find(cpu);
    return d && ours(cpu) ? d->write : cpu->write;
}

debugquiet::debugquiet() { quietdepth++; }

debugquiet::~debugquiet() { quietdepth--; }

int traceline(char *text, unsigned size, const cpu6502 &cpu, uint32_t cycles) {
    char line[64];
    {
        debugquiet quiet;
        disassemble(line, cpu.pc);
    }
    // The listing's line is "C23E:\tA9 20\t\tLDA\t#$20": columns by tabs.
    const char *field[5] = {"", "", "", "", ""};
    int n = 0;
    field[n++] = line;
    for (char *c = line; *c && n < 5; c++)
        if (*c == '\t') {
            *c = 0;
            field[n++] = c + 1;
        }
    char op[24];
    snprintf(op, sizeof op, "%s%s%s", field[3], *field[4] ? " " : "", field[4]);
    int length =
        snprintf(text, size, "%04X  %-8s  %-13s A:%02X X:%02X Y:%02X S:%02X P:%02X  CYC:%u", cpu.pc,
                 field[1], op, cpu.a, cpu.x, cpu.y, cpu.s, cpu.p, cycles);
    return length < 0 ? 0 : length >= int(size) ? int(size) - 1 : length;
}
