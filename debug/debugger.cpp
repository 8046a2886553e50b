#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "debug/debugger.h"
#include "debug/debugtools.h"
#include "host/internal.h"
#include "host/log.h"
#include "host/vemra.h"
#include "platform/desktop.h"

const char nomachinetext[] = "no romset loaded";

namespace {

uint32_t cyclesperline(uint32_t clock) { return clock / (framerate * framelines); }

const char *cpuname(const debugger &d) { return d.currentcpu == 0 ? "main" : "sound"; }

// Step and break run here without returning to the event loop, polling F1.
struct runscope {
    desktop &desk;
    explicit runscope(desktop &desk) : desk(desk) { desk.beginrun(); }
    ~runscope() {
        desk.endrun();
        // A trace shows what the command ran at once.
        publishtrace(debugtools);
    }
    runscope(const runscope &) = delete;
    runscope &operator=(const runscope &) = delete;
};

void logbadopcode(const debugger &d) { logmsg("%s: bad opcode at %04x", cpuname(d), d.m_cpu->pc); }

// One instruction of the selected CPU, counted into its frame: 0 it ran,
// 1 a breakpoint or watchpoint stopped it (the hit has said why), 2 a bad
// opcode (said here).
// *executed: whether an instruction ran, as a budget of 1 runs none after
// servicing an interrupt.
int runone(debugger &d, uint32_t *used = nullptr, bool *executed = nullptr) {
    const cpu6502 &cpu = *d.m_cpu;
    bool interrupt = (cpu.pending & pendingnmi) || ((cpu.pending & pendingirq) && !(cpu.p & 0x04));
    if (executed) *executed = !interrupt;
    uint32_t c = cpurun(1);
    if (c & cpustopped) {
        if (takehit(debugtools, d.m_cpu)) return 1;
        logbadopcode(d);
        return 2;
    }
    framebookkeeping(d, c);
    if (used) *used = c;
    // A data hit stops after its instruction, which has run.
    return takehit(debugtools, d.m_cpu) ? 1 : 0;
}

// The longest name a label line shows: about an instruction line's length.
const size_t labelwidth = 24;
// The longest name an operand shows: the listing's last column holds it.
const size_t operandwidth = 16;

bool exechere(int cpu, uint16_t address) {
    for (const breakpoint &b : debugtools.list)
        if (b.enabled && b.problem.empty() && b.cpu == cpu && (b.kinds & watchexec) &&
            address >= b.first && address <= b.last)
            return true;
    return false;
}

} // namespace

namespace {

uint8_t opcodeat(cpu6502 *cpu, uint16_t address);
uint16_t contextstart(cpu6502 *cpu, uint16_t pc);

// Where the listing starts: at the view address, but a view at pc shows a
// few instructions above it, and keeps its place while pc stays in its
// upper part (a step or a run that stops nearby).
uint16_t listingstart(const debugger &d) {
    const uint16_t pc = d.m_cpu->pc;
    if (d.m_viewaddr != pc) return d.m_viewaddr;
    for (size_t i = 0; i < d.m_lineaddrs.size() && i < d.m_lines.size(); i++)
        if (d.m_lineaddrs[i] == pc && d.m_lines[i].back() != ':' && int(i) >= contextlines &&
            int(i) < listinglines - contextlines)
            return d.m_listfirst;
    return contextstart(d.m_cpu, pc);
}

// The listing's lines from the view address, with a line "name:" before
// each labelled instruction and labels in the operands.
void buildlisting(debugger &d) {
    const uint16_t first = machineloaded(d) ? listingstart(d) : d.m_viewaddr;
    d.m_lines.clear();
    d.m_lineaddrs.clear();
    d.m_marks.clear();
    d.m_selected = -1;
    d.m_accessline = -1;
    if (!machineloaded(d)) {
        d.m_lines.push_back(nomachinetext);
        return;
    }
    const labelset &labels = cpulabels(debugtools, d.currentcpu);
    const int access = debugtools.accesscpu == d.currentcpu ? debugtools.accesspc : -1;
    debugquiet quiet;
    uint16_t a = d.m_listfirst = first;
    while ((int)d.m_lines.size() < listinglines) {
        std::string name = labelat(labels, a);
        if (!name.empty()) {
            // A name as long as a line is cut, so that the line stays whole.
            if (name.size() > labelwidth) name = name.substr(0, labelwidth - 1) + "~";
            d.m_lines.push_back(name + ":");
            d.m_lineaddrs.push_back(a);
            d.m_marks.push_back(false);
            if ((int)d.m_lines.size() == listinglines) break;
        }
        if (a == d.m_cpu->pc) d.m_selected = (int)d.m_lines.size();
        if (a == access) d.m_accessline = (int)d.m_lines.size();
        char line[256];
        uint16_t next = (uint16_t)disassemble(line, a);
        for (char *c = line; *c; c++)
            if (*c == '\n') *c = ' ';
        d.m_lines.push_back(labelledline(line, a, opcodeat(d.m_cpu, a), labels, operandwidth));
        d.m_lineaddrs.push_back(a);
        d.m_marks.push_back(exechere(d.currentcpu, a));
        a = next;
    }
}

// The opcode at address as the CPU would fetch it, without asking any check.
uint8_t opcodeat(cpu6502 *cpu, uint16_t address) {
    const uint8_t *page = debugpage(cpu, watchexec, address >> 11);
    if (page) return page[address & 0x7FF];
    debugquiet quiet;
    return cpu->opread(address);
}

enum : uint8_t { op_brk = 0x00, op_jsr = 0x20, op_rti = 0x40, op_rts = 0x60 };

// Where a listing starts that shows contextlines instructions above pc: the
// address from which they decode to land exactly on pc, or fewer where
// none does (the bytes before pc are read as code, as the listing would). A
// start that runs through a bad opcode is an operand or data, not the code
// before pc, so it is not taken.
uint16_t contextstart(cpu6502 *cpu, uint16_t pc) {
    debugquiet quiet;
    for (int want = contextlines; want > 0; want--)
        for (int back = 1; back <= 3 * want; back++) {
            uint16_t a = uint16_t(pc - back);
            int count = 0;
            bool decodes = true;
            while (decodes && count < want && a != pc && uint16_t(pc - a) <= 3 * want) {
                const uint8_t op = opcodeat(cpu, a);
                decodes = optable[op] != nullptr;
                a = uint16_t(a + lengthtable[op]);
                count++;
            }
            if (decodes && a == pc && count == want) return uint16_t(pc - back);
        }
    return pc;
}

} // namespace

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
    d.m_lineaddrs.clear();
    d.m_viewaddr = d.m_cpu->pc;
}

void selecttab(debugger &d, int index, desktop &desk) {
    d.currentcpu = (uint8_t)index;
    selectview(d, desk);
    buildview(d);
}

std::string flagstring(uint8_t p) {
    // Each flag by its letter, upper case while it is set; bit 5 has none.
    const char letters[] = "nv-bdizc";
    std::string text = letters;
    for (int bit = 0; bit < 8; bit++)
        if (letters[bit] != '-' && (p & (0x80 >> bit)))
            text[size_t(bit)] = char(toupper(letters[bit]));
    return text;
}

int linenumber(const debugger &d) {
    uint32_t line = 0, count = 0;
    if (d.m_romset) {
        line = cyclesperline(d.currentcpu == 0 ? d.m_romset->mainclock : d.m_romset->soundclock);
        count = d.currentcpu == 0 ? d.m_maincount : d.m_soundcount;
    }
    return line ? (int)(count / line + 1) : 1;
}

void buildview(debugger &d) {
    const cpu6502 &cpu = *d.m_cpu;
    uint16_t nmi = 0, irq = 0, reset = 0;
    // The vectors are memory reads: none once the set's regions are gone.
    if (machineloaded(d)) {
        selectcpu(d.m_cpu);
        debugquiet quiet; // the window's reads are not the program's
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
    long long number = strtoll(digits, nullptr, base);
    if (number > INT32_MAX) number = INT32_MAX;
    if (number < INT32_MIN) number = INT32_MIN;
    *value = (int32_t)number;
    return true;
}

bool readaddressfield(const std::string &text, const labelset &labels, uint16_t *value,
                      std::string *error) {
    return parseaddress(text, labels, value, error);
}

void framebookkeeping(debugger &d, uint32_t c) {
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
        resumefrom(debugtools, d.m_cpu);
        while (total < wanted) {
            uint32_t c = 0;
            int result = runone(d, &c);
            total += c;
            if (result != 0) break;
            // A long step ends on F1 as a break does.
            if (total < wanted && desk.keystate(vk_f1)) break;
        }
        d.m_viewaddr = d.m_cpu->pc;
    }
    buildview(d);
    return true;
}

bool breakcommand(debugger &d, desktop &desk) {
    if (d.m_breakaddr.empty()) return false;
    uint16_t address;
    if (!readaddressfield(d.m_breakaddr, cpulabels(debugtools, d.currentcpu), &address, &d.m_note))
        return false;
    d.m_note.clear();
    if (!machineloaded(d)) {
        buildview(d);
        return true;
    }
    selectcpu(d.m_cpu);
    unsigned target = (uint16_t)address, prev = 0;
    {
        runscope run(desk);
        resumefrom(debugtools, d.m_cpu);
        if (runone(d) == 0) {
            for (;;) {
                unsigned p = d.m_cpu->pc;
                if (p == target) break;
                // The instruction just run started at prev and covered the target.
                if (prev < target && target < prev + 5) break;
                prev = p;
                if (desk.keystate(vk_f1)) break;
                if (runone(d) != 0) break;
            }
        }
    }
    d.m_viewaddr = d.m_cpu->pc;
    logmsg("break at %04X (wanted %04X)\n", d.m_cpu->pc, target);
    buildview(d);
    return true;
}

bool jumpcommand(debugger &d) {
    if (d.m_jumpaddr.empty()) return false;
    uint16_t address;
    if (!readaddressfield(d.m_jumpaddr, cpulabels(debugtools, d.currentcpu), &address, &d.m_note))
        return false;
    d.m_note.clear();
    d.m_viewaddr = address;
    buildview(d);
    return true;
}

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
    d.m_lineaddrs.clear();
    d.m_viewaddr = d.m_cpu->pc;
    // The refresh still shows the line from before the reset.
    buildview(d);
    d.m_maincount = 0;
    d.m_soundcount = 0;
    return true;
}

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

namespace {

// What a run of the machine waits for on the selected CPU, asked at each of
// its opcode fetches, before the instruction.
struct rungoal {
    enum kind_t { over, out, to } kind = to;
    uint16_t pc0 = 0, after = 0, target = 0;
    uint8_t s0 = 0;
    bool call = false; // over: a JSR or BRK
    bool ran = false;  // over: the instruction at pc0 has been fetched
    int lastop = -1;   // out: the opcode fetched before this one
    unsigned fetches = 0;
};

bool goalreached(void *user, cpu6502 *cpu, uint16_t address) {
    rungoal &g = *static_cast<rungoal *>(user);
    const bool first = g.fetches++ == 0;
    switch (g.kind) {
    case rungoal::over:
        // A JSR or BRK is over once pc is past it with the stack back where
        // it was; anything else at the fetch after its own, which may be an
        // interrupt's first instruction.
        if (g.ran && (!g.call || (address == g.after && cpu->s == g.s0))) return true;
        if (address == g.pc0 && cpu->s == g.s0) g.ran = true;
        return false;
    case rungoal::out: {
        // The routine's own RTS or RTI takes the stack above where it was;
        // those of calls and interrupts inside it come back to that level.
        bool back = (g.lastop == op_rts || g.lastop == op_rti) && int8_t(cpu->s - g.s0) > 0;
        g.lastop = opcodeat(cpu, address);
        return back;
    }
    default: return !first && address == g.target;
    }
}

// The debugger's own frame counts follow the scheduler's place in its frame.
void followscheduler(debugger &d, const CVemraApp &app) {
    const uint32_t mainline = d.m_mainframe / framelines, soundline = d.m_soundframe / framelines;
    d.m_maincount = app.m_scanline * mainline;
    d.m_soundcount = app.m_scanline * soundline;
    if (app.m_host->m_slicecpu == 0) d.m_maincount += app.m_host->m_sliceused;
    if (app.m_host->m_slicecpu == 1) {
        d.m_maincount += mainline;
        d.m_soundcount += app.m_host->m_sliceused;
    }
}

// Runs the whole machine as the scheduler does, frame after frame, until
// the goal (null: none) stops the selected CPU, a breakpoint or watchpoint
// of either CPU hits, a bad opcode, or F1 (asked between frames). One
// frame at most with once set. A hit on the other CPU shows that CPU.
void runmachine(debugger &d, CVemraApp &app, rungoal *goal, bool once = false) {
    // The machine draws its picture as it runs: not without a blitter.
    if (!machineloaded(d) || !app.m_blitter) return;
    debugsession &s = debugtools;
    desktop &desk = app.m_desktop;
    s.runcpu = goal ? d.currentcpu : -1;
    s.runcheck = goal ? goalreached : nullptr;
    s.runuser = goal;
    s.accesspc = -1;
    applybreakpoints(s, d.m_maincpu, d.m_soundcpu);
    resumefrom(s, d.m_maincpu);
    resumefrom(s, d.m_soundcpu);
    int stopped = -1;
    {
        runscope run(desk);
        for (;;) {
            stopped = app.runtostop();
            if (stopped != -1 || once || desk.keystate(vk_f1)) break;
        }
    }
    s.runcpu = -1;
    s.runcheck = nullptr;
    s.runuser = nullptr;
    applybreakpoints(s, d.m_maincpu, d.m_soundcpu);
    followscheduler(d, app);
    if (stopped >= 0 && stopped != d.currentcpu) {
        d.currentcpu = uint8_t(stopped);
        d.m_cpu = stopped ? d.m_soundcpu : d.m_maincpu;
    }
    selectcpu(d.m_cpu);
    d.m_viewaddr = d.m_cpu->pc;
}

} // namespace

bool stepovercommand(debugger &d, CVemraApp &app) {
    if (machineloaded(d)) {
        rungoal g;
        g.kind = rungoal::over;
        g.pc0 = d.m_cpu->pc;
        g.s0 = d.m_cpu->s;
        uint8_t op = opcodeat(d.m_cpu, g.pc0);
        g.call = op == op_jsr || op == op_brk;
        g.after = uint16_t(g.pc0 + (op == op_jsr ? 3 : 2));
        runmachine(d, app, &g);
    }
    buildview(d);
    return true;
}

bool stepoutcommand(debugger &d, CVemraApp &app) {
    if (machineloaded(d)) {
        rungoal g;
        g.kind = rungoal::out;
        g.s0 = d.m_cpu->s;
        runmachine(d, app, &g);
    }
    buildview(d);
    return true;
}

bool runtocommand(debugger &d, uint16_t target, CVemraApp &app) {
    if (machineloaded(d)) {
        rungoal g;
        g.kind = rungoal::to;
        g.target = target;
        runmachine(d, app, &g);
    }
    buildview(d);
    return true;
}

bool runtolinecommand(debugger &d, int line, CVemraApp &app) {
    if (line < 0 || line >= (int)d.m_lineaddrs.size()) return false;
    return runtocommand(d, d.m_lineaddrs[line], app);
}

bool continuecommand(debugger &d, CVemraApp &app) {
    runmachine(d, app, nullptr);
    buildview(d);
    return true;
}

bool framecommand(debugger &d, CVemraApp &app) {
    runmachine(d, app, nullptr, true);
    buildview(d);
    return true;
}

bool tracecommand(debugger &d, const std::string &path, const std::string &count,
                  const std::string &range, const std::string &fromframe, bool both,
                  std::string *error) {
    auto whole = [](const std::string &text, uint64_t most, uint64_t *value) {
        size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
        if (a == std::string::npos) return false;
        std::string digits = text.substr(a, b - a + 1);
        if (digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = strtoull(digits.c_str(), nullptr, 10);
        return *value <= most;
    };
    auto empty = [](const std::string &text) {
        return text.find_first_not_of(" \t") == std::string::npos;
    };
    uint64_t lines = 0, frame = 0;
    if (!empty(count) && !whole(count, UINT64_MAX, &lines)) {
        *error = "trace: \"" + quotetext(count) + "\" is no count of instructions";
        return false;
    }
    if (!empty(fromframe) && !whole(fromframe, UINT32_MAX, &frame)) {
        *error = "trace: \"" + quotetext(fromframe) + "\" is no frame number";
        return false;
    }
    const int cpu = d.currentcpu & 1;
    uint16_t first = 0, last = 0xFFFF;
    if (!empty(range)) {
        // A range as the breakpoint list takes one, with the CPU's labels.
        breakpoint b;
        std::string why;
        size_t a = range.find_first_not_of(" \t"), z = range.find_last_not_of(" \t");
        const std::string word = range.substr(a, z - a + 1);
        if (word.find_first_of(" \t") != std::string::npos ||
            !parsebreakpoint(std::string(cpu ? "sound" : "main") + " exec " + word,
                             cpulabels(debugtools, cpu), &b, &why)) {
            *error = "trace: " + (why.empty() ? "\"" + quotetext(range) + "\" is no range" : why);
            return false;
        }
        first = b.first;
        last = b.last;
    }
    if (!starttrace(debugtools, path, both ? 3 : 1u << cpu, lines, error)) return false;
    debugtools.tracefirst = first;
    debugtools.tracelast = last;
    debugtools.tracefrom = uint32_t(frame);
    debugtools.tracelabels = true;
    applybreakpoints(debugtools, d.m_maincpu, d.m_soundcpu);
    return true;
}

void stoptracecommand() {
    stoptrace(debugtools);
    applybreakpoints(debugtools, debugtools.cpus[0], debugtools.cpus[1]);
}

bool loadlabelscommand(debugger &d, int cpu, const std::string &path, std::string *error) {
    if (!loadlabels(debugtools, cpu & 1, path, error)) return false;
    buildview(d);
    return true;
}
