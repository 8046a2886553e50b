// The debugger's stepping and its window's data, free of any window system:
// the windows of ui/ and the scripts of headless/ drive these records, the
// widgets only show texts and forward commands.
//
//     debugger d;                                  // fields "1", "$c000", "$c000"
//     setmachine(d, &maincpu, &soundcpu, currentromset);
//     d.currentcpu = 0;
//     selectview(d, desk);
//     buildview(d);                                // d.m_regtext, d.m_lines, d.m_selected
//     d.m_stepcount = "10";                        // typed into the step field
//     if (stepcommand(d, desk)) show(d);           // ran and rebuilt the view
//
// The debugger is bound, once, to the romset loaded when it was opened. When
// that romset is closed or replaced its regions are freed, so from then on it
// reads no memory and runs nothing: the listing says "no romset loaded".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/cpu6502.h"
#include "debug/debugtools.h"
#include "games/games.h"

class CVemraApp;
class desktop;

struct debugger {
    cpu6502 *m_cpu = nullptr; // the CPU shown and driven: one of the next two
    cpu6502 *m_maincpu = nullptr;
    cpu6502 *m_soundcpu = nullptr;
    const romset *m_romset = nullptr; // only its clocks are used
    uint16_t m_viewaddr = 0;          // the view address: where the listing starts
    // Where it starts as shown: a view at pc starts a few instructions above.
    uint16_t m_listfirst = 0;
    // Cycles into the video frame as the debugger counts them, and where
    // vertical blank and the frame end fall for each CPU.
    uint32_t m_maincount = 0, m_soundcount = 0;
    uint32_t m_mainvblank = 0, m_mainframe = 0;
    uint32_t m_soundvblank = 0, m_soundframe = 0;
    uint8_t currentcpu = 0xFF; // 0 main, 1 sound; 0xFF until the window is set up

    // The texts of the step, jump and break fields and the register panel.
    std::string m_stepcount = "1";
    std::string m_jumpaddr = "$c000";
    std::string m_regtext;
    std::string m_breakaddr = "$c000";
    // Why the last command of a field did nothing (an unknown label, an
    // address out of range); empty after one that ran.
    std::string m_note;

    // The 18-line listing built by buildview and the index of the line at pc
    // (-1: none leads to it).
    std::vector<std::string> m_lines;
    int m_selected = -1;
    // Each line's address and whether an exec breakpoint is set there.
    std::vector<uint16_t> m_lineaddrs;
    std::vector<bool> m_marks;
    // The line of the instruction whose access made the last watchpoint
    // hit (-1: not in view, or no such hit).
    int m_accessline = -1;

    // What the window was bound to when it opened: the loaded set's regions.
    // Null mainmem: nothing was loaded then.
    const uint8_t *m_mainmem = nullptr;
    const uint8_t *m_soundmem = nullptr;
    const uint8_t *m_opcodemem = nullptr;
};

// The listing's lines, and how many instructions it shows above pc.
enum { listinglines = 18, contextlines = 3 };
extern const char nomachinetext[]; // the listing's one line once the set is gone

// Binds the CPUs and the romset that is loaded now, derives the four frame
// thresholds from the clocks and starts both counts at 0.
void setmachine(debugger &d, cpu6502 *main, cpu6502 *sound, const romset *set);
// True while the romset bound by setmachine is still the loaded one.
bool machineloaded(const debugger &d);

// Binds m_cpu to the tab in currentcpu (a bad value is reported and becomes
// 0), makes it the core's current CPU and moves the view to its pc.
void selectview(debugger &d, desktop &desk);
// The tab change: currentcpu = index (low byte), selectview, buildview.
void selecttab(debugger &d, int index, desktop &desk);

// The refresh's data part: the register panel text and the listing.
void buildview(debugger &d);
// "nv-bdIzc" for p = $24: every flag's letter, upper case while set.
std::string flagstring(uint8_t p);
int linenumber(const debugger &d);

// A field's text as the number commands read it: "$" or "0x"/"0X" as the
// very first characters select base 16, then strtol's rules, saturating to
// the signed 32-bit range. False for an empty text (the command does nothing).
bool readfield(const std::string &text, int32_t *value);
// The jump and break fields: an address as parseaddress reads it, a
// number or a label of the CPU shown (with "+N" or "-N"). False with the
// reason for the window's note: an unknown label, an address outside
// 0-$FFFF.
bool readaddressfield(const std::string &text, const labelset &labels, uint16_t *value,
                      std::string *error);

// Counts the cycles c of a successful cpurun into the selected CPU's frame;
// the main CPU's count drives the vertical-blank bit of port3.
void framebookkeeping(debugger &d, uint32_t c);

// The commands of the window. Each returns true when it rebuilt the view
// (buildview), which the window then shows; false when it did nothing visible.
// Runs at least the step field's cycles; a bad opcode or F1
// (desk.keystate(vk_f1), queried after each instruction that leaves cycles
// to run) ends it early.
bool stepcommand(debugger &d, desktop &desk);
// Stops at the target, just after an instruction that covered it, on a bad
// opcode, or when desk.keystate(vk_f1) reports F1 (queried once per
// instruction). Both bracket their run with desk.beginrun and desk.endrun.
// Break and jump do nothing for an address their field cannot give (false,
// with the reason in m_note).
bool breakcommand(debugger &d, desktop &desk);
bool jumpcommand(debugger &d);
// The runs of the whole machine: both CPUs scanline by scanline, the
// picture drawn and shown, the inputs sampled, as the scheduler runs its
// frames (app.runtostop), until they stop between two instructions of the
// selected CPU, a breakpoint or watchpoint of either CPU hits (that CPU is
// shown then), a bad opcode, or F1 (asked between frames). A run that
// stopped and went on ends on the state of one that never stopped.
// Step over: a JSR (or BRK) runs until it has returned, with every
// interrupt that comes in between; any other instruction runs alone, with
// an interrupt that comes first. Step out: until the current routine's RTS
// or RTI. Run to: until pc is the target (runtoline: the listing line's
// address). Continue: until a hit or F1. Frame: to the end of the frame
// (a frame cut short goes on to its end).
bool stepovercommand(debugger &d, CVemraApp &app);
bool stepoutcommand(debugger &d, CVemraApp &app);
bool runtocommand(debugger &d, uint16_t target, CVemraApp &app);
bool runtolinecommand(debugger &d, int line, CVemraApp &app);
bool continuecommand(debugger &d, CVemraApp &app);
bool framecommand(debugger &d, CVemraApp &app);
// "trace...": every instruction to path, of both CPUs or of the one shown,
// with labels: for the count typed (empty: until stopped), of the
// instructions in the range typed ("$C000-$CFFF", a label; empty: all),
// from the frame typed on (empty: from now). False with the reason, and no
// trace started. The lines of a trace reach its file at the end of each
// command of the window.
bool tracecommand(debugger &d, const std::string &path, const std::string &count,
                  const std::string &range, const std::string &fromframe, bool both,
                  std::string *error);
// "stop trace".
void stoptracecommand();
// "load labels...": path as the labels of cpu (0 main, 1 sound), said in
// the log; the listing shows them at once. False with the reason.
bool loadlabelscommand(debugger &d, int cpu, const std::string &path, std::string *error);
bool viewupcommand(debugger &d);
bool viewdowncommand(debugger &d);
bool resetcommand(debugger &d);
void irqcommand(debugger &d);
void nmicommand(debugger &d);
