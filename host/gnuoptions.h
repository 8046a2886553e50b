// The options Linux users expect of a program, beside the ones the command
// line has always had: --help and --version answer on standard output and end
// the program before any window exists, and --test-romset stands for the
// words that start the test romset installed with the program.
//
//     int code = gnuanswer(argc, argv, vemratexts(testromsdir(programfile())), stdout);
//     if (code >= 0) return code;                         // --help, --version
//     std::vector<std::string> words = commandwords(argc, argv, testromsdir(programfile()));
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// What a program answers to --help and --version.
struct programtexts {
    const char *name; // as the user types it
    std::string help; // the whole --help text
};

// romsdir is the test romset's folder this copy of the program uses
// (testromsdir), which --test-romset names.
programtexts vemratexts(const std::string &romsdir);
// The lines vemra-headless adds to its own usage text, with the same folder.
std::string gnuoptionlines(const std::string &romsdir);

// The first --help or --version among argv[1] .. argv[argc - 1] is answered
// on out; returns the exit code (0, or 1 when out cannot be written), or -1
// when neither is given.
int gnuanswer(int argc, char *const *argv, const programtexts &texts, FILE *out);

// argv[1] .. argv[argc - 1], with each --test-romset replaced by
// "-roms ROMSDIR -romset btime" (a later -roms or -romset still wins), and
// "-romset /a b/btime.zip", an archive path with spaces, by
// "-roms /a b -romset btime". Each --limit-fps is taken out and sets
// *limitfps (when given): frames paced for this run, whatever framelimit says.
std::vector<std::string> commandwords(int argc, char *const *argv, const std::string &romsdir,
                                      bool *limitfps = nullptr);

// The running program's file, or the empty text when it cannot be read.
std::string programfile();
// The folder of the test romset: roms/ beside the program when it holds the
// set (a build tree), else the one installed with it.
std::string testromsdir(const std::string &programfile);
