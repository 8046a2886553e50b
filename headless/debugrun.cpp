// vemra-headless's -trace and -break: the CPU core's checks on both CPUs, a
// trace line for every instruction and a stop at the first execution of an
// address.
#include "headless/debugrun.h"

#include <string>

#include "cpu/cpudebug.h"
#include "debug/debugtools.h"
#include "host/vemra.h"

namespace {

struct debugrun {
    cpudebug debug[2];
    cpu6502 *cpus[2] = {&maincpu, &soundcpu};
    FILE *trace = nullptr;
    int breakat = -1;
    bool hit = false;
    const CVemraApp *app = nullptr;
};

debugrun *current;

bool hook(void *user, uint8_t kind, uint16_t address, uint8_t value) {
    (void)value;
    int which = int(reinterpret_cast<intptr_t>(user));
    debugrun &r = *current;
    if (r.trace) {
        cpu6502 &cpu = *r.cpus[which];
        char line[160];
        int n = traceline(line, sizeof line, cpu, cpu.cycles + runcycles);
        fprintf(r.trace, "%.*s  F:%u L:%u %s\n", n, line, r.app->m_framecount,
                unsigned(r.app->m_scanline), which ? "sound" : "main");
    }
    if (kind == watchexec && which == 0 && address == r.breakat) {
        r.hit = true;
        return true;
    }
    return false;
}

} // namespace

bool readbreakaddress(const char *text, int *address) {
    // The debugger's own reading of a typed address, with no labels.
    uint16_t value = 0;
    std::string error;
    if (!parseaddress(text, labelset(), &value, &error)) return false;
    *address = value;
    return true;
}

void startdebugrun(const CVemraApp &app, FILE *trace, int breakat) {
    static debugrun run;
    run = debugrun();
    current = &run;
    run.trace = trace;
    run.breakat = breakat;
    run.app = &app;
    for (int which = 0; which < 2; which++) {
        cpudebug &d = run.debug[which];
        d.hook = hook;
        d.user = reinterpret_cast<void *>(intptr_t(which));
        d.everyfetch = trace != nullptr;
        if (which == 0 && breakat >= 0) d.watch[breakat] = watchexec;
        if (d.everyfetch || (which == 0 && breakat >= 0)) debugattach(run.cpus[which], &d);
    }
}

void enddebugrun() {
    if (!current) return;
    debugdetach(&maincpu);
    debugdetach(&soundcpu);
    current = nullptr;
}

bool breakreached() { return current && current->hit; }

void printbreak(FILE *out, const CVemraApp &app) {
    const cpu6502 &c = maincpu;
    fprintf(out,
            "break at %04X frame=%u line=%u pc=%04X a=%02X x=%02X y=%02X s=%02X p=%02X "
            "cycles=%u\n",
            c.pc, app.m_framecount, unsigned(app.m_scanline), c.pc, c.a, c.x, c.y, c.s, c.p,
            c.cycles);
}
