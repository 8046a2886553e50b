// The checking handlers and the page-table swap behind breakpoints,
// watchpoints and traces.
#include "cpu/cpudebug.h"

#include <cstdio>

namespace {

// The board has two CPUs; a slot per CPU that can have an attachment.
cpudebug *attached[4];
int quietdepth;

cpudebug *find(cpu6502 *cpu) {
    for (cpudebug *d : attached)
        if (d && d->cpu == cpu) return d;
    return nullptr;
}

// Only reached through a context's handler fields, so the current CPU has an
// attachment.
uint8_t checkedopread(unsigned address) {
    cpudebug *d = find(curcpu);
    address &= 0xFFFF;
    if (!quietdepth) {
        if (d->stopping) {
            d->stopping = false;
            d->stopped = true;
            return debugstopopcode;
        }
        // The resume is the first fetch after a stop, wherever an interrupt
        // may have taken it.
        bool pass = int(address) == d->passonce;
        d->passonce = -1;
        uint8_t kind = pass ? 0 : d->watch[address] & watchexec;
        if ((kind || d->everyfetch) && d->hook(d->user, kind, uint16_t(address), 0)) {
            d->stopped = true;
            return debugstopopcode;
        }
    }
    const uint8_t *page = d->oppage[address >> 11];
    return page ? page[address & 0x7FF] : d->opread(address);
}

uint8_t checkedread(unsigned address) {
    cpudebug *d = find(curcpu);
    address &= 0xFFFF;
    const uint8_t *page = d->readpage[address >> 11];
    uint8_t value = page ? page[address & 0x7FF] : d->read(address);
    if (!quietdepth && (d->watch[address] & watchread) &&
        d->hook(d->user, watchread, uint16_t(address), value))
        d->stopping = true;
    return value;
}

void checkedwrite(unsigned address, uint8_t value) {
    cpudebug *d = find(curcpu);
    address &= 0xFFFF;
    uint8_t *page = d->writepage[address >> 11];
    if (page)
        page[address & 0x7FF] = value;
    else
        d->write(address, value);
    if (!quietdepth && (d->watch[address] & watchwrite) &&
        d->hook(d->user, watchwrite, uint16_t(address), value))
        d->stopping = true;
}

bool ours(const cpu6502 *cpu) {
    return cpu->opread == checkedopread && cpu->read == checkedread && cpu->write == checkedwrite;
}

} // namespace

cpudebug *debugof(cpu6502 *cpu) { return find(cpu); }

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
    cpudebug **slot = nullptr;
    for (cpudebug *&s : attached)
        if (!s) slot = &s;
    if (!slot) return; // more CPUs than the board has
    *slot = d;
    d->cpu = cpu;
    d->opread = cpu->opread;
    d->read = cpu->read;
    d->write = cpu->write;
    d->stopping = false;
    d->stopped = false;

    bool execpage[32] = {}, readpage[32] = {}, writepage[32] = {}, data = false;
    for (unsigned a = 0; a < 0x10000; a++) {
        uint8_t kinds = d->watch[a];
        if (!kinds) continue;
        execpage[a >> 11] |= (kinds & watchexec) != 0;
        readpage[a >> 11] |= (kinds & watchread) != 0;
        writepage[a >> 11] |= (kinds & watchwrite) != 0;
        data |= (kinds & (watchread | watchwrite)) != 0;
    }
    for (int i = 0; i < 32; i++) {
        d->oppage[i] = cpu->oppage[i];
        d->readpage[i] = cpu->readpage[i];
        d->writepage[i] = cpu->writepage[i];
        if (execpage[i] || data || d->everyfetch) cpu->oppage[i] = nullptr;
        if (readpage[i]) cpu->readpage[i] = nullptr;
        if (writepage[i]) cpu->writepage[i] = nullptr;
    }
    cpu->opread = checkedopread;
    cpu->read = checkedread;
    cpu->write = checkedwrite;
}

bool debugstopped(cpu6502 *cpu) {
    cpudebug *d = find(cpu);
    if (!d || !d->stopped) return false;
    d->stopped = false;
    // The run that goes on from here starts with the instruction stopped at.
    d->passonce = cpu->pc;
    return true;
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
