/*
 * Runs and inspects one of two emulated CPUs on behalf of a debugger window, leaving its results
 * as register text and listing lines. setmachine records the CPUs, the set and its memory;
 * selectview must then point m_cpu at one CPU, because every refresh reads through it. The core's
 * calls name no CPU, so selectcpu comes before a run, an interrupt or a vector read. Commands that
 * drive the core ask machineloaded first, so a debugger that outlives its set shows a placeholder
 * line instead.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/log.h"
#include "host/vemra.h"
#include "platform/desktop.h"
#include "ui/logic/uilogic.h"

const char nomachinetext[] = "no romset loaded";

namespace {

// Integer division drops the remainder, so setmachine builds frame and blank lengths as multiples
// of this rounded line and they agree with linenumber.
uint32_t cyclesperline(uint32_t clock) { return clock / (framerate * framelines); }

const char *cpuname(const debugger &d) { return d.currentcpu == 0 ? "main" : "sound"; }

// Step and break run here without returning to the event loop, polling F1.
struct runscope {
    desktop &desk;
    explicit runscope(desktop &desk) : desk(desk) { desk.beginrun(); }
    ~runscope() { desk.endrun(); }
    runscope(const runscope &) = delete;
    runscope &operator=(const runscope &) = delete;
};

void logbadopcode(const debugger &d) { logmsg("%s: bad opcode at %04x", cpuname(d), d.m_cpu->pc); }

void buildlisting(debugger &d) {
    d.m_lines.clear();
    d.m_selected = -1;
    if (!machineloaded(d)) {
        d.m_lines.push_back(nomachinetext);
        return;
    }
    uint16_t a = d.m_viewaddr;
    for (int i = 0; i < listinglines; i++) {
        if (a == d.m_cpu->pc) d.m_selected = i;
        char line[256];
        // disassemble returns where the next instruction starts; the cast wraps past FFFF, so a
        // listing near the top continues at 0000.
        a = (uint16_t)disassemble(line, a);
        for (char *c = line; *c; c++)
            if (*c == '\n') *c = ' ';
        d.m_lines.push_back(line);
    }
}

} // namespace

// Does not touch m_cpu or currentcpu: selectview has to follow, or m_cpu still points at the
// earlier machine's CPU.
void setmachine(debugger &d, cpu6502 *main, cpu6502 *sound, const romset *set) {
    d.m_maincpu = main;
    d.m_soundcpu = sound;
    d.m_romset = set;
    uint32_t mainline = set ? cyclesperline(set->mainclock) : 0;
    uint32_t soundline = set ? cyclesperline(set->soundclock) : 0;
    d.m_mainframe = mainline * framelines;
    d.m_mainvblank = mainline * vblankline;
    d.m_soundframe = soundline * framelines;
    d.m_soundvblank = soundline * vblankline;
    d.m_maincount = 0;
    d.m_soundcount = 0;

    // The regions are global, so they are recorded only when they belong to this set; otherwise
    // the nulls make machineloaded false.
    bool loaded = set && emuloaded && set == currentromset;
    d.m_mainmem = loaded ? mainmem : nullptr;
    d.m_soundmem = loaded ? soundmem : nullptr;
    d.m_opcodemem = loaded ? opcodemem : nullptr;
}

bool machineloaded(const debugger &d) {
    // A closed set frees its regions and a new load allocates new ones, so a
    // set still loaded has the same record and the same regions.
    return d.m_mainmem && d.m_cpu && emuloaded && currentromset == d.m_romset &&
           mainmem == d.m_mainmem && soundmem == d.m_soundmem && opcodemem == d.m_opcodemem;
}

void selectview(debugger &d, desktop &desk) {
    if (d.currentcpu == 0) {
        d.m_cpu = d.m_maincpu;
    } else if (d.currentcpu == 1) {
        d.m_cpu = d.m_soundcpu;
    } else {
        desk.messagebox("bug: currentcpu isnt 0 or 1 so im setting it to 0 now (the main cpu), "
                        "email the vemra issue tracker and tell me im a bad coder",
                        "error", mb_ok);
        d.currentcpu = 0;
        d.m_cpu = d.m_maincpu;
    }
    selectcpu(d.m_cpu);
    d.m_viewaddr = d.m_cpu->pc;
}

void selecttab(debugger &d, int index, desktop &desk) {
    d.currentcpu = (uint8_t)index;
    selectview(d, desk);
    buildview(d);
}

std::string flagstring(uint8_t p) {
    // Seven letters and the terminator fill the eight bytes exactly. Bit 0x20 is left out, so 0xA1
    // reads "S-----C".
    char text[8];
    snprintf(text, sizeof text, "%c%c%c%c%c%c%c", p & 0x80 ? 'S' : '-', p & 0x40 ? 'V' : '-',
             p & 0x10 ? 'B' : '-', p & 0x08 ? 'D' : '-', p & 0x04 ? 'I' : '-', p & 0x02 ? 'Z' : '-',
             p & 0x01 ? 'C' : '-');
    return text;
}

int linenumber(const debugger &d) {
    uint32_t line = 0, count = 0;
    if (d.m_romset) {
        line = cyclesperline(d.currentcpu == 0 ? d.m_romset->mainclock : d.m_romset->soundclock);
        count = d.currentcpu == 0 ? d.m_maincount : d.m_soundcount;
    }
    // Lines count from 1: with 100 cycles a line, a count of 250 gives 250 / 100 + 1 = 3. With no
    // set the length is zero, and the test avoids dividing by it.
    return line ? (int)(count / line + 1) : 1;
}

void buildview(debugger &d) {
    const cpu6502 &cpu = *d.m_cpu;
    uint16_t nmi = 0, irq = 0, reset = 0;
    // The vectors are memory reads: none once the set's regions are gone.
    if (machineloaded(d)) {
        selectcpu(d.m_cpu);
        nmi = getvector(vectornmi);
        irq = getvector(vectorirq);
        reset = getvector(vectorreset);
    }
    char text[256];
    snprintf(text, sizeof text,
             "%04X\n%02X\n%02X\n%02X\n%02X\n%02X\n%s\n%ld\n\n%04X\n%04X\n%04X\n\n%d", cpu.pc, cpu.a,
             cpu.x, cpu.y, cpu.s, cpu.p, flagstring(cpu.p).c_str(), (long)(int32_t)cpu.cycles, nmi,
             irq, reset, linenumber(d));
    d.m_regtext = text;
    buildlisting(d);
}

bool readfield(const std::string &text, int32_t *value) {
    if (text.empty()) return false;
    const char *digits = text.c_str();
    int base = 10;
    if (digits[0] == '$') {
        digits += 1;
        base = 16;
    } else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits += 2;
        base = 16;
    }
    // Parsing stops at the first character that is no digit of the base: "$1F" gives 31, "1F"
    // gives 1 and "xyz" gives 0, all returning true. Only an empty field is refused.
    long long number = strtoll(digits, nullptr, base);
    if (number > INT32_MAX) number = INT32_MAX;
    if (number < INT32_MIN) number = INT32_MIN;
    *value = (int32_t)number;
    return true;
}

void framebookkeeping(debugger &d, uint32_t c) {
    // Only the main CPU's cycles move port3; stepping the sound CPU leaves it as it was.
    if (d.currentcpu == 0) {
        d.m_maincount += c;
        // From the count before it wraps: a count equal to the frame length
        // stays in vertical blank until a later run pushes it past.
        port3 = d.m_maincount <= d.m_mainvblank ? 0x80 : 0x00;
        if (d.m_maincount > d.m_mainframe) d.m_maincount -= d.m_mainframe;
    } else {
        d.m_soundcount += c;
        if (d.m_soundcount > d.m_soundframe) d.m_soundcount -= d.m_soundframe;
    }
}

bool stepcommand(debugger &d, desktop &desk) {
    int32_t count;
    if (!readfield(d.m_stepcount, &count)) return false;
    if (machineloaded(d)) {
        selectcpu(d.m_cpu);
        runscope run(desk);
        // 64 bits: a count near 2^32 must not wrap the total and never end.
        uint64_t wanted = (uint32_t)count, total = 0;
        // The field counts cycles, not instructions: a wanted 10 met by runs of 2, 4, 3 and 2 ends
        // at 11. Zero runs nothing, and -1 becomes 4294967295.
        while (total < wanted) {
            uint32_t c = cpurun(1);
            if (c & cpustopped) {
                logbadopcode(d);
                break;
            }
            total += c;
            framebookkeeping(d, c);
            // A long step ends on F1 as a break does.
            if (total < wanted && desk.keystate(vk_f1)) break;
        }
        d.m_viewaddr = d.m_cpu->pc;
    }
    buildview(d);
    return true;
}

bool breakcommand(debugger &d, desktop &desk) {
    int32_t address;
    if (!readfield(d.m_breakaddr, &address)) return false;
    if (!machineloaded(d)) {
        buildview(d);
        return true;
    }
    selectcpu(d.m_cpu);
    unsigned target = (uint16_t)address, prev = 0;
    {
        runscope run(desk);
        // One instruction runs before any comparison, so a break at the current address first
        // leaves it instead of stopping at once.
        uint32_t c = cpurun(1);
        if (c & cpustopped) {
            logbadopcode(d);
        } else {
            for (;;) {
                framebookkeeping(d, c);
                unsigned p = d.m_cpu->pc;
                if (p == target) break;
                // The instruction just run started at prev and covered the target.
                if (prev < target && target < prev + 5) break;
                prev = p;
                if (desk.keystate(vk_f1)) break;
                c = cpurun(1);
                if (c & cpustopped) {
                    logbadopcode(d);
                    break;
                }
            }
        }
    }
    d.m_viewaddr = d.m_cpu->pc;
    logmsg("break at %04X (wanted %04X)\n", d.m_cpu->pc, target);
    buildview(d);
    return true;
}

// Moves only the listing; the CPU's program counter stays. The cast keeps the low 16 bits, so
// "$12345" shows 2345.
bool jumpcommand(debugger &d) {
    int32_t address;
    if (!readfield(d.m_jumpaddr, &address)) return false;
    d.m_viewaddr = (uint16_t)address;
    buildview(d);
    return true;
}

// Moves by one byte, not one instruction, so the listing can start inside an instruction and
// decode differently. 0000 wraps to FFFF.
bool viewupcommand(debugger &d) {
    d.m_viewaddr--;
    buildview(d);
    return true;
}

bool viewdowncommand(debugger &d) {
    d.m_viewaddr++;
    buildview(d);
    return true;
}

bool resetcommand(debugger &d) {
    if (!machineloaded(d)) {
        buildview(d);
        return true;
    }
    selectcpu(d.m_cpu);
    cpureset();
    d.m_viewaddr = d.m_cpu->pc;
    // The refresh still shows the line from before the reset.
    buildview(d);
    d.m_maincount = 0;
    d.m_soundcount = 0;
    return true;
}

// Does not rebuild the view, so the registers shown stay as they were until another command
// refreshes them.
void irqcommand(debugger &d) {
    if (!machineloaded(d)) return;
    selectcpu(d.m_cpu);
    cpuirq();
}

void nmicommand(debugger &d) {
    if (!machineloaded(d)) return;
    selectcpu(d.m_cpu);
    cpunmi();
}
