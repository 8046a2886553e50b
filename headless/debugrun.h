// vemra-headless's -trace, -break, -watch and -labels on the debugger's
// tools (debug/debugtools.h): entries of the breakpoint list's form, with
// the labels of the set's label files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CVemraApp;

struct debugoptions {
    FILE *trace = nullptr;
    // The entries as typed: -break stops the run at its first hit, -watch
    // says each hit and goes on.
    std::vector<std::string> breaks, watches;
    // -labels CPU=FILE, as typed.
    std::vector<std::string> labels;
};

// Reads the labels (the set's own beside its archives, ROMS/SET.lbl and
// ROMS/SET.sound.lbl, then each -labels) and every entry, before the run.
// False with one line saying what is wrong.
bool preparedebugrun(const debugoptions &o, const std::string &roms, const std::string &set,
                     std::string *error);
// After the load: the checks in force on both CPUs, and the trace.
void startdebugrun(CVemraApp &app, const debugoptions &o);
void enddebugrun();
bool debugrunning();
// One frame with the checks: each hit is printed to out as its line (what
// hit, the frame, the line and the CPU's registers); false when a -break
// entry hit (the run is over) or emulation stopped.
bool rundebugframe(CVemraApp &app, FILE *out);
// Whether a -break entry hit.
bool breakreached();
