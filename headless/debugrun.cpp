// vemra-headless's -trace, -break, -watch and -labels: the debugger's
// session of breakpoints and labels on both CPUs, a trace line for every
// instruction, and the run stopped at a -break entry's hit or, for -watch,
// said and gone on with, exactly as if it had never stopped.
#include "headless/debugrun.h"

#include <cstring>
#include <unistd.h>

#include "cpu/cpudebug.h"
#include "debug/debugtools.h"
#include "host/log.h"
#include "host/vemra.h"

namespace {

bool running = false, reached = false;

// "break at F000 frame=110 line=240 pc=F000 a=.. x=.. y=.. s=.. p=.. cycles=N".
void printhit(FILE *out, const CVemraApp &app) {
    const cpu6502 &c = debugtools.stoppedcpu == 1 ? soundcpu : maincpu;
    fprintf(out,
            "%s frame=%u line=%u pc=%04X a=%02X x=%02X y=%02X s=%02X p=%02X "
            "cycles=%u\n",
            debugtools.reason.c_str(), app.m_framecount, unsigned(app.m_scanline), c.pc, c.a, c.x,
            c.y, c.s, c.p, c.cycles);
}

} // namespace

bool preparedebugrun(const debugoptions &o, const std::string &roms, const std::string &set,
                     std::string *error) {
    debugtools = debugsession();
    std::string why;
    // The set's own label files, when the build wrote them.
    const char *const files[2] = {".lbl", ".sound.lbl"};
    for (int cpu = 0; cpu < 2; cpu++) {
        std::string path = roms + "/" + set + files[cpu];
        if (access(path.c_str(), R_OK) == 0) loadlabels(debugtools, cpu, path, &why);
    }
    for (const std::string &l : o.labels) {
        size_t eq = l.find('=');
        std::string cpu = l.substr(0, eq == std::string::npos ? 0 : eq);
        if (eq == std::string::npos || (cpu != "main" && cpu != "sound")) {
            *error = "-labels \"" + quotetext(l) + "\": give main=FILE or sound=FILE";
            return false;
        }
        if (!loadlabels(debugtools, cpu == "sound", l.substr(eq + 1), &why)) {
            *error = "-labels: " + why;
            return false;
        }
    }
    for (int watch = 0; watch < 2; watch++)
        for (const std::string &text : watch ? o.watches : o.breaks) {
            breakpoint b;
            // An address alone is the main CPU's exec breakpoint, as -break always took.
            bool alone = text.find_first_of(" \t") == std::string::npos;
            uint16_t address;
            bool ok = alone ? parseaddress(text, debugtools.labels, &address, &why) &&
                                  parseentry("main exec " + text, debugtools, &b, &why)
                            : parseentry(text, debugtools, &b, &why);
            if (!ok) {
                *error = std::string(watch ? "-watch" : "-break") + " \"" + quotetext(text) +
                         "\": " + why;
                return false;
            }
            b.watch = watch;
            debugtools.list.push_back(b);
        }
    return true;
}

void startdebugrun(CVemraApp &app, const debugoptions &o) {
    debugtools.frame = &app.m_framecount;
    debugtools.line = &app.m_scanline;
    if (o.trace) {
        debugtools.trace = o.trace;
        debugtools.tracecpus = 3;
    }
    applybreakpoints(debugtools, &maincpu, &soundcpu);
    running = true;
    reached = false;
}

void enddebugrun() {
    if (!running) return;
    releasebreakpoints(debugtools);
    // The caller closes the trace's file.
    debugtools.trace = nullptr;
    debugtools = debugsession();
    running = false;
}

bool debugrunning() { return running; }

bool rundebugframe(CVemraApp &app, FILE *out) {
    for (;;) {
        int stopped = app.runtostop();
        if (stopped == -1) return true;
        if (stopped < 0) return false;
        printhit(out, app);
        if (!debugtools.watchstop) {
            reached = true;
            return false;
        }
        // A watch: the run goes on from the instruction it stopped at,
        // inside the slice the stop cut.
    }
}

bool breakreached() { return reached; }
