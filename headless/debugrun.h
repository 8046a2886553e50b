// vemra-headless's -trace and -break on the CPU core's checks.
#pragma once

#include <cstdio>

class CVemraApp;

// "$C23E", "0xC23E" or decimal, 0 to 0xFFFF.
bool readbreakaddress(const char *text, int *address);
// After the load: a trace line of every instruction of both CPUs to trace
// (null: none), and a stop at the main CPU's first execution of breakat
// (-1: none). The frame and line come from app.
void startdebugrun(const CVemraApp &app, FILE *trace, int breakat);
void enddebugrun();
// Whether the run stopped at the break address.
bool breakreached();
// The registers, the frame and the line of the stop, one line.
void printbreak(FILE *out, const CVemraApp &app);
