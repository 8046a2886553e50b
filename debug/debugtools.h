// The debugger's tools beside its window: labels from ld65's
// label files, addresses and conditions as typed, the list of breakpoints
// and watchpoints with their hit counts, traces, and the memory window's
// view of a CPU's address space or a board region. Free of any window
// system; the Qt windows show these records.
//
//     debugsession &s = debugtools;               // one for the program
//     std::string error;
//     breakpoint b;
//     parsebreakpoint("main exec reset", s.labels, &b, &error);
//     s.list.push_back(b);
//     applybreakpoints(s);                        // the CPUs check from now on
//     ... a run stops: s.reason says why ("break at C000")
//
// The list is kept per set in the data folder beside the save states, one
// breakpoint a line in the form parsebreakpoint reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cpu/cpudebug.h"
#include "games/games.h"
#include "host/files.h"

// A text without the spaces, tabs and line ends around it.
std::string trim(const std::string &text);

// ---- labels ----

struct labelset {
    std::map<uint16_t, std::string> byaddress; // the first name given to each address
    std::map<std::string, uint16_t> byname;
    // What the last parselabels read: its label lines, the names kept, the
    // names given again, and the lines of another form (the first of them
    // and why).
    int lines = 0, kept = 0, duplicates = 0, badlines = 0, firstbad = 0;
    std::string badreason;
};

// The lines of an ld65 label file (-Ln), such as "al 00C000 .reset", added
// to labels: the name without its dot, a local label ("@done", which ld65
// writes without its scope) after the name of the nearest label below it
// ("waitvblank@done"). Blank lines are skipped; a name given again keeps
// its first address, and a line of another form is skipped, each counted.
// Always true.
bool parselabels(const std::string &text, labelset *labels, std::string *error);
// What the counts say: "128 of 140 lines, 6 duplicates, 1 bad line 137:
// address above $FFFF".
std::string labelsummary(const labelset &labels);
bool loadlabelfile(const std::string &path, labelset *labels, std::string *error);
// The name at address, or empty.
std::string labelat(const labelset &labels, uint16_t address);

// An address as typed: "$C23E" or "0xC23E" (hex), digits alone (decimal),
// or a label's name (with or without its dot), optionally followed by "+N"
// (and after a label "-N") in the same forms. Out of 0-$FFFF, or unknown,
// is an error.
bool parseaddress(const std::string &text, const labelset &labels, uint16_t *address,
                  std::string *error);

// ---- conditions ----

// A condition as a tree of nodes: numbers, registers (a x y s p pc),
// flags by name (n v b d i z c, 0 or 1), memory bytes "[$0010]" (an
// address, a label, with +N or -N), and the operators || && == != < <= >
// >= & | + - (|| weakest, then &&, the comparisons, and & | + - binding
// closest), grouped by parentheses. A value alone
// holds when it is not 0 ("p & $80").
struct conditionnode {
    enum kind_t : uint8_t { literal, cpureg, flag, memory, binary } kind = literal;
    char reg = 0; // 'a' 'x' 'y' 's' 'p', 'c' for pc; a flag's letter
    uint16_t value = 0;
    std::string op;            // binary
    int left = -1, right = -1; // binary: indexes of its two sides
};

// "a == $20", "[$0010] != 0 && (c == 1 || x >= 3)"; empty: always true.
struct condition {
    bool always = true;
    std::vector<conditionnode> nodes;
    int root = -1;
};

// A comparison that can never hold ("a == $100") is refused.
bool parsecondition(const std::string &text, const labelset &labels, condition *c,
                    std::string *error);
// The byte at address of cpu read without side effects; -1 where only a
// handler of the board could answer.
int peekbyte(cpu6502 *cpu, uint16_t address);
bool conditionholds(const condition &c, cpu6502 *cpu);
// The condition with numbers for its labels: "[$0012] != $00".
std::string conditiontext(const condition &c);
// The text of node i of c.
std::string termtext(const condition &c, int i);

// A line of the disassembler ("C000:\tAD 12 00\t\tLDA\t$0012", or a
// trace's "LDA $0012") with labels in its operand: "LDA credits", "JSR
// readinputs", "LDA table,X"; a branch's offset becomes its target, by
// name and address ("BNE @loop ($D012)": a local label within the routine
// at pc as the source writes it). op is the instruction's opcode; a name
// longer than width (0: any) is cut and marked "~".
std::string labelledline(const std::string &line, uint16_t pc, uint8_t op, const labelset &labels,
                         size_t width = 0);

// ---- breakpoints ----

struct breakpoint {
    int cpu = 0;                  // 0 main, 1 sound
    uint8_t kinds = watchexec;    // watchexec, or watchread and/or watchwrite
    uint16_t first = 0, last = 0; // an address or a range, both ends included
    std::string condition;        // as typed; empty: none
    uint32_t count = 0;           // stops from this hit on (0 and 1: every hit)
    bool enabled = true;
    uint32_t hits = 0; // since the list was applied, conditions held
    struct condition parsed;
    // The entry as typed (without "off"), read again whenever labels
    // change; why it reads no more (a label gone), when it does not: it
    // is then out of force.
    std::string source, problem;
    bool watch = false; // a hit is said and the run goes on (vemra-headless -watch)
};

// "main exec $C23E", "sound write $0200-$020F if a == 3 count 5",
// "main access buffer", "main read $00B6 off", "main exec $C000-$C0FF":
// the CPU, the kind (exec, read, write, access), an address or a range,
// then optionally "if" and a condition, "count N", and "off" for a
// disabled one.
bool parsebreakpoint(const std::string &text, const labelset &labels, breakpoint *b,
                     std::string *error);
// The entry as typed (and "off"), so that its labels are read afresh when
// it is read again; an entry made without a text is written with numbers.
std::string breakpointtext(const breakpoint &b, const labelset &labels);
// What the breakpoint list shows in its columns.
std::string kindtext(uint8_t kinds);
std::string rangetext(const breakpoint &b, const labelset &labels);

struct debugsession {
    std::vector<breakpoint> list;
    // Lines of the list's file that are no breakpoint, as they were written:
    // saved again after the list, so that no save loses a line the user
    // wrote; and what was wrong with them, for the list's note.
    std::vector<std::string> kept;
    std::string keptproblem;
    // Why the list's file could not be read at all; while set, the file is
    // never written over.
    std::string unreadable;
    labelset labels;      // the main CPU's
    labelset soundlabels; // the sound CPU's
    // The label file each CPU's labels came from (empty: none), and its
    // time stamp and size when it was read.
    std::string labelpath[2];
    long long labelstamp[2] = {0, 0};
    cpu6502 *cpus[2] = {nullptr, nullptr}; // bound by applybreakpoints
    cpudebug debug[2];
    // Why the last hit stopped, as the messages window says it; and which CPU.
    std::string reason;
    int stoppedcpu = -1;
    bool watchstop = false; // the last hit was of watches alone

    // A trace being written: the CPUs it covers (bit 0 main, bit 1 sound)
    // and the instructions it still writes (0: until stopped).
    FILE *trace = nullptr; // tracefile's, while it is written
    safefile tracefile;
    unsigned tracecpus = 0;
    uint64_t traceleft = 0;
    bool tracelimited = false;
    // Its filters: the instructions from tracefirst to tracelast, from
    // frame tracefrom on; and whether its lines show labels.
    uint16_t tracefirst = 0, tracelast = 0xFFFF;
    uint32_t tracefrom = 0;
    bool tracelabels = false;
    // The set whose labels and list these are (followset).
    std::string setname;
    // Where the trace's frame and line come from; null: shown as 0.
    const uint32_t *frame = nullptr;
    const uint16_t *line = nullptr;

    // A run of the debugger's own asks runcheck at every opcode fetch of
    // CPU runcpu, before the instruction; true stops there, between two
    // instructions, with nothing said. Null: no such run.
    int runcpu = -1;
    bool (*runcheck)(void *user, cpu6502 *cpu, uint16_t address) = nullptr;
    void *runuser = nullptr;
    // The instruction whose access made the last data hit, and its CPU
    // (-1: the last stop was no data hit).
    int accesspc = -1, accesscpu = -1;
};

extern debugsession debugtools;

// The labels of a CPU (0 main, 1 sound).
const labelset &cpulabels(const debugsession &s, int cpu);
// An entry read with the labels of its own CPU.
bool parseentry(const std::string &text, const debugsession &s, breakpoint *b, std::string *error);
// Reads every entry's text again with the labels as they are now; an entry
// whose label is gone keeps its place with the reason in problem. False
// when any has one.
bool resolvebreakpoints(debugsession &s);
// Reads path as cpu's labels and follows it from then on; the log says how
// many ("labels: 128 of 140 lines, 6 duplicates (PATH)"), and the entries
// are read again and put in force. False with error (said in the log too)
// when it cannot be read; the labels stay as they were.
bool loadlabels(debugsession &s, int cpu, const std::string &path, std::string *error);
// Reads each followed label file again when its time stamp or size moved.
void followlabels(debugsession &s);

// Takes the enabled entries into both CPUs' checks (attaching only a CPU
// that has any, or a trace) and sets every hit count back to 0.
void applybreakpoints(debugsession &s, cpu6502 *main, cpu6502 *sound);
// Takes every check out; the list stays.
void releasebreakpoints(debugsession &s);
// After cpurun: whether the last stop of cpu was a hit (a data hit still
// waiting for the next fetch counts, and is taken), with s.reason set.
bool takehit(debugsession &s, cpu6502 *cpu);
// The next run of cpu goes past a breakpoint at its pc once.
void resumefrom(debugsession &s, cpu6502 *cpu);

// A trace to path of the given CPUs, for count instructions (0: until
// stoptrace). False with error when the file cannot be written.
bool starttrace(debugsession &s, const std::string &path, unsigned cpus, uint64_t count,
                std::string *error);
// After each command: what the trace holds so far is in its file, under its
// name (the first call puts the file in place).
void publishtrace(debugsession &s);
void stoptrace(debugsession &s);

// The per-set list file, beside the states:
// DATAHOME/Kelpmoor/vemra/states/SET.breakpoints.
std::string breakpointpath(const std::string &datahome, const char *set);
// Writes the list and then the kept lines (through the safe write); false
// with error.
bool savebreakpoints(const debugsession &s, const std::string &path, std::string *error);
// Reads a list: a missing file is an empty list. Its good lines are the
// list; a bad line is kept as it is (s.kept), and false then comes with an
// error naming each bad line, also in s.keptproblem. A file that cannot be
// read leaves the list as it was.
bool loadbreakpoints(debugsession &s, const std::string &path, std::string *error);

// The largest label file and breakpoints file read.
enum : size_t { labelfilelimit = 16u << 20, breakpointfilelimit = 1u << 20 };

class CVemraApp;
// When the loaded set is not the one s holds: the set's label file beside
// its archive (DIR/SET.lbl, when there is one) and its stored list are read
// and taken into the CPUs; frame and line follow app. A bad file is said in
// the log and leaves the labels or the list empty.
void followset(debugsession &s, CVemraApp &app);

// ---- memory view ----

// A space of the memory window: a CPU's address space as it sees it, or one
// of the board's regions.
struct memspace {
    std::string name;
    int cpu = -1;                      // a CPU's address space: 0 or 1
    const memregion *region = nullptr; // else a region of the board
    uint32_t size = 0;
};

// Both CPUs' spaces, then the board's regions.
std::vector<memspace> memspaces();

struct memview {
    memspace space;
    uint32_t first = 0;        // the first byte shown, a multiple of 16
    uint32_t rows = 16;        // 16 bytes a row
    std::vector<int> bytes;    // shown now (-1: "--")
    std::vector<bool> changed; // since the refresh before
};

// The region's bytes in the host, or null while no set is loaded.
uint8_t *regionbase(const memregion &r);
// A byte of the space without side effects, -1 where there is none to show.
int memviewpeek(const memspace &space, uint32_t offset);
// A byte written as the board takes it: through the CPU's write path for an
// address space and for a region the CPU reaches, straight into the others.
// False when no set is loaded or the offset is outside the space.
bool memviewpoke(const memspace &space, uint32_t offset, uint8_t value);
// Reads the rows shown again, marking the bytes that differ.
void refreshmemview(memview &v);
// The text of one row: "C000  A9 20 ...  text".
std::string memrowtext(const memview &v, uint32_t row);
// A byte typed into the view: one or two hex digits.
bool parsebyte(const std::string &text, uint8_t *value);
