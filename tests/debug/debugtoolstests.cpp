// The debugger tools' texts: label files, breakpoint entries and conditions
// as typed, and the stored list, with the errors each gives.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "debug/debugtools.h"
#include "machine.h"
#include "testsupport/support.h"

namespace {

// Gives the set the other tests resolve names against: reset $C000, credits $0012, nmi $F000. The
// blank line in the text is not counted, hence the later summary of 3 of 3 lines. EXPECT is used
// since an ASSERT returns without a value and so cannot stand in a function that returns one.
labelset somelabels() {
    labelset l;
    std::string error;
    EXPECT_TRUE(parselabels("al 00C000 .reset\nal 000012 .credits\n\nal 00F000 .nmi\n", &l, &error))
        << error;
    return l;
}

// A bad line does not fail the parse: parselabels still returns true, and what was left out shows
// only in labelsummary. A caller that looks at the return value alone would miss it.
TEST(labelfile, ReadsAlLinesSkippingAndCountingBadLinesAndDuplicates) {
    labelset l = somelabels();
    EXPECT_EQ(l.byname.at("reset"), 0xC000);
    EXPECT_EQ(labelat(l, 0x0012), "credits");
    EXPECT_EQ(labelat(l, 0x0013), "");
    EXPECT_EQ(labelsummary(l), "3 of 3 lines");
    struct badcase {
        const char *line;
        const char *reason;
    };
    const badcase bad[] = {
        {"al 00C000 reset", "not a label line (al ADDRESS .name)"},
        {"al 01C000 .big", "address above $FFFF"},
        {"xx 00C000 .reset", "not a label line (al ADDRESS .name)"},
        {"al C0Z0 .reset", "not a label line (al ADDRESS .name)"},
        {"al 00C000", "not a label line (al ADDRESS .name)"},
        {"al 00C000 .", "not a label line (al ADDRESS .name)"},
    };
    for (const badcase &c : bad) {
        std::string error;
        labelset read;
        EXPECT_TRUE(parselabels(std::string("al 00D000 .fine\n") + c.line + "\nal 00D010 .next\n",
                                &read, &error))
            << c.line;
        EXPECT_EQ(read.byname.size(), 2u) << "the lines around it are kept: " << c.line;
        EXPECT_EQ(labelsummary(read), std::string("2 of 3 lines, 1 bad line 2: ") + c.reason)
            << c.line;
    }

    // ld65 writes local labels without their scope; the first of a name holds.
    labelset read;
    std::string error;
    ASSERT_TRUE(parselabels("al 00E010 .@done\n" // after wait's start: wait@done
                            "al 00E000 .wait\n"
                            "al 00E020 .draw\n"
                            "al 00E02A .@done\n" // draw@done
                            "al 00E030 .draw\n"  // a duplicate name: skipped
                            "al 00E020 .paint\n" // a second name of one address: kept
                            "al 0000 .@orphan\n" // no label below it: as written
                            "al 10000 .far\n"
                            "garbage\n",
                            &read, &error));
    EXPECT_EQ(read.byname.at("wait@done"), 0xE010);
    EXPECT_EQ(read.byname.at("draw@done"), 0xE02A);
    EXPECT_EQ(read.byname.at("draw"), 0xE020);
    EXPECT_EQ(read.byname.at("paint"), 0xE020);
    EXPECT_EQ(read.byname.at("@orphan"), 0x0000);
    // Two names share $E020. Both can be looked up by name, but the way back from address to name
    // gives just one.
    EXPECT_EQ(labelat(read, 0xE020), "draw");
    EXPECT_EQ(labelsummary(read), "6 of 9 lines, 1 duplicate, 2 bad lines, the first 8: address "
                                  "above $FFFF");

    // Position 0 means the message starts with these words; what follows them is left open.
    EXPECT_FALSE(loadlabelfile("/nonexistent/x.lbl", &l, &error));
    EXPECT_EQ(error.find("cannot read /nonexistent/x.lbl"), 0u) << error;
}

TEST(breakpointentry, ReadsEveryFormAndKeepsItsText) {
    const labelset l = somelabels();
    // One row serves both outcomes: a null where says the entry must be refused, and that changes
    // the meaning of written from the text kept to the error expected.
    struct entrycase {
        const char *typed;
        const char *where;   // the address or range it reads to; null: refused
        const char *written; // the text kept, or the reason when refused
    };
    // Numbers may be hexadecimal with $ or decimal, and a label may carry an offset: nmi+2 is
    // $F000 + 2 = $F002. Runs of blanks shrink to one in the kept text, while case and label names
    // stay as typed. A comparison that no register value can meet is refused at entry: a holds at
    // most $FF, so a == $100 could not stop anything, and the flag c ends at 1.
    const entrycase cases[] = {
        {"main exec reset", "$C000", "main exec reset"},
        {"MAIN EXEC nmi+2", "$F002", "MAIN EXEC nmi+2"},
        {"sound write $0200-$020F if a == 3 count 5", "$0200-$020F",
         "sound write $0200-$020F if a == 3 count 5"},
        {"main access credits off", "$0012", "main access credits off"},
        {"main read  $00B6   if [credits] != 0", "$00B6", "main read $00B6 if [credits] != 0"},
        {"main exec nmi if pc>=reset", "$F000", "main exec nmi if pc>=reset"},
        {"main read 0-65535", "$0000-$FFFF", "main read 0-65535"},
        {"main exec $C000-$C010", "$C000-$C010", "main exec $C000-$C010"},
        {"main exec reset if c == 1 && (x > 2 || [credits] & $80)", "$C000",
         "main exec reset if c == 1 && (x > 2 || [credits] & $80)"},
        {"main exec", nullptr, "\"main exec\": give a CPU, a kind and an address"},
        {"video exec $C000", nullptr, "\"video\" is no CPU (main or sound)"},
        {"main jump $C000", nullptr, "\"jump\" is no kind (exec, read, write or access)"},
        {"main write $0300-$0200", nullptr,
         "\"$0300-$0200\" is no address (a range goes low-high)"},
        {"main exec nosuch", nullptr, "\"nosuch\" is no address or label"},
        {"main exec $C000 count", nullptr, "\"count\" is not understood (if, count N, off)"},
        {"main exec $C000 count -1", nullptr, "\"-1\" is no hit count"},
        {"main exec $C000 if", nullptr, "\"if\" needs a condition"},
        {"main exec $C000 if a = 3", nullptr, "condition: \"=\" is not understood in a condition"},
        {"main exec $C000 if q == 3", nullptr, "condition: \"q\" is no address or label"},
        {"main exec $C000 if [$10000] == 3", nullptr, "condition: \"$10000\" is outside 0-$FFFF"},
        {"main exec $C000 if a == $100", nullptr, "condition: never holds: a is at most $FF"},
        {"main exec $C000 if $100 <= x", nullptr, "condition: never holds: x is at most $FF"},
        {"main exec $C000 if c == 2", nullptr, "condition: never holds: c is at most $01"},
        {"main exec $C000 if (a == 1", nullptr, "condition: a \"(\" has no \")\""},
        {"main exec $C000 if a == 1 )", nullptr,
         "condition: \")\" is not understood in a condition"},
    };
    for (const entrycase &c : cases) {
        breakpoint b;
        std::string error;
        bool ok = parsebreakpoint(c.typed, l, &b, &error);
        EXPECT_EQ(ok, c.where != nullptr) << c.typed << ": " << error;
        if (ok) {
            char where[16];
            // A single address has first equal to last and is printed alone. The shorter format
            // then leaves the last argument unused, which snprintf permits. The longest text, such
            // as $C000-$C010, is 11 characters and fits.
            snprintf(where, sizeof where, b.first == b.last ? "$%04X" : "$%04X-$%04X", b.first,
                     b.last);
            EXPECT_EQ(where, std::string(c.where)) << c.typed;
            EXPECT_EQ(breakpointtext(b, l), c.written) << c.typed;
            breakpoint again;
            // The text must read back to the same breakpoint, because text is the form in which
            // the list is stored. Conditions are compared through conditiontext, which shows the
            // resolved addresses and not the words typed.
            ASSERT_TRUE(parsebreakpoint(breakpointtext(b, l), l, &again, &error));
            EXPECT_EQ(again.first, b.first) << c.typed;
            EXPECT_EQ(again.last, b.last) << c.typed;
            EXPECT_EQ(again.enabled, b.enabled) << c.typed;
            EXPECT_EQ(conditiontext(again.parsed), conditiontext(b.parsed)) << c.typed;
        } else {
            EXPECT_EQ(error, c.written) << c.typed;
        }
    }
}

// The list keeps entries as typed: labels loaded again move them, and one
// whose label is gone says so and is out of force.
TEST(breakpointentry, EntriesFollowTheirLabelsAndSayWhenOneIsGone) {
    // A session holds a label set for each CPU, and parseentry picks the one belonging to the CPU
    // the entry names. That is why poll resolves for sound and is refused for main.
    debugsession s;
    std::string error;
    ASSERT_TRUE(parselabels("al 00D400 .logframe\nal 000012 .histidx\n", &s.labels, &error));
    ASSERT_TRUE(parselabels("al 00F010 .poll\n", &s.soundlabels, &error));
    breakpoint b;
    ASSERT_TRUE(parseentry("main exec logframe if [histidx] == 4", s, &b, &error)) << error;
    s.list.push_back(b);
    ASSERT_TRUE(parseentry("sound exec poll", s, &b, &error)) << error;
    EXPECT_EQ(b.first, 0xF010) << "the sound CPU's own labels";
    s.list.push_back(b);
    EXPECT_FALSE(parseentry("main exec poll", s, &b, &error));

    // The routine moved by three bytes; the variable too.
    labelset moved;
    ASSERT_TRUE(parselabels("al 00D403 .logframe\nal 000013 .histidx\n", &moved, &error));
    // New labels alone move nothing; the entries keep their old addresses until resolvebreakpoints
    // runs, so it has to follow every change of a label set.
    s.labels = moved;
    EXPECT_TRUE(resolvebreakpoints(s));
    EXPECT_EQ(s.list[0].first, 0xD403);
    // The condition is resolved again along with the address: histidx went from $0012 to $0013.
    // The next check shows the typed words unchanged, which is what lets an entry be resolved any
    // number of times.
    EXPECT_EQ(conditiontext(s.list[0].parsed), "[$0013] == $04");
    EXPECT_EQ(breakpointtext(s.list[0], s.labels), "main exec logframe if [histidx] == 4");

    s.labels = labelset();
    // A count set by hand, to show below that neither a failed nor a successful resolve starts the
    // hits over.
    s.list[0].hits = 3;
    // False means at least one entry did not resolve. The others are still handled: the sound
    // entry has its own labels and stays without a problem.
    EXPECT_FALSE(resolvebreakpoints(s));
    EXPECT_EQ(s.list[0].problem, "\"logframe\" is no address or label");
    EXPECT_EQ(s.list[0].first, 0xD403) << "kept where it was, out of force";
    EXPECT_TRUE(s.list[1].problem.empty());
    s.labels = moved;
    EXPECT_TRUE(resolvebreakpoints(s));
    EXPECT_TRUE(s.list[0].problem.empty());
    EXPECT_EQ(s.list[0].hits, 3u);
}

TEST(breakpointfile, KeepsTheListAndItsBadLinesThroughEverySave) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vemra-bp-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = breakpointpath(dir, "btime");
    EXPECT_EQ(path, std::string(dir) + "/Kelpmoor/vemra/states/btime.breakpoints");
    debugsession s;
    std::string error;
    ASSERT_TRUE(loadbreakpoints(s, path, &error)) << "a missing file is an empty list";
    EXPECT_TRUE(s.list.empty());
    breakpoint b;
    ASSERT_TRUE(parsebreakpoint("main exec $C000 count 2", s.labels, &b, &error));
    s.list.push_back(b);
    ASSERT_TRUE(parsebreakpoint("sound read $0010-$001F off", s.labels, &b, &error));
    s.list.push_back(b);
    // Only the top directory was made by the test, yet the save succeeds several levels below it.
    ASSERT_TRUE(savebreakpoints(s, path, &error)) << error;
    debugsession t;
    ASSERT_TRUE(loadbreakpoints(t, path, &error)) << error;
    ASSERT_EQ(t.list.size(), 2u);
    EXPECT_EQ(t.list[0].count, 2u);
    EXPECT_FALSE(t.list[1].enabled);

    // Four good lines and two bad ones, one of them long and with a control byte.
    std::string longline = "main exec $C000 if a == " + std::string(60, '1') + "\x01";
    {
        std::ofstream out(path, std::ios::app);
        out << "main fly $C000\nmain write $0200-$02FF\n" << longline << "\nsound exec $F000\n";
    }
    // t already holds two entries. Four after this load, and not six, shows that loading replaces
    // the list. The false result reports the bad lines and does not mean that nothing was read.
    EXPECT_FALSE(loadbreakpoints(t, path, &error));
    EXPECT_EQ(t.list.size(), 4u) << "the good lines are the list";
    EXPECT_EQ(t.kept, (std::vector<std::string>{"main fly $C000", longline}));
    std::string first = path +
                        " line 3 \"main fly $C000\" is kept as it is: \"fly\" is no kind (exec, "
                        "read, write or access)";
    // The error has one line of text per bad line, so it is cut at the newline to check each by
    // itself.
    EXPECT_EQ(error.substr(0, error.find('\n')), first);
    EXPECT_EQ(t.keptproblem, error);
    std::string second = error.substr(error.find('\n') + 1);
    // rfind from position 0 tests for a prefix. The quoted line is cut after 40 characters: 24 up
    // to the first 1, then sixteen of the sixty.
    EXPECT_EQ(second.rfind(path + " line 5 \"main exec $C000 if a == 1111111111111111...\"", 0), 0u)
        << second;
    EXPECT_EQ(second.find('\x01'), std::string::npos) << "a control byte is shown as \\xNN";

    // A save after one more entry loses no line the user wrote.
    ASSERT_TRUE(parsebreakpoint("main access $0012", t.labels, &b, &error));
    t.list.push_back(b);
    ASSERT_TRUE(savebreakpoints(t, path, &error)) << error;
    debugsession u;
    // Still false after a successful save, since the two bad lines were written back and are met
    // again. The entries are now the four good ones plus the one added.
    EXPECT_FALSE(loadbreakpoints(u, path, &error));
    EXPECT_EQ(u.list.size(), 5u);
    EXPECT_EQ(u.kept, t.kept);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("main fly $C000\n"), std::string::npos) << text;
    // The shortening and the \xNN form belong to the message only; the file gets the whole line
    // back, control byte included.
    EXPECT_NE(text.find(longline + "\n"), std::string::npos) << text;

    // Removed from the inside out, as rmdir takes only empty directories. A stray file left by a
    // save would make the last rmdir fail.
    remove(path.c_str());
    std::string states = std::string(dir) + "/Kelpmoor/vemra/states";
    rmdir(states.c_str());
    rmdir((std::string(dir) + "/Kelpmoor/vemra").c_str());
    rmdir((std::string(dir) + "/Kelpmoor").c_str());
    EXPECT_EQ(rmdir(dir), 0) << "no file left behind";
}

TEST(debugfiles, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnceAndNeverWrittenOver) {
    char dir[] = "/tmp/vemra-odd-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    struct kind {
        const char *name;
        uint64_t limit;
    };
    bool nodevice = false;
    for (const kind &k :
         {kind{"btime.lbl", labelfilelimit}, kind{"btime.breakpoints", breakpointfilelimit}}) {
        for (const oddfile &f : oddfiles(dir, k.name, k.limit, &nodevice)) {
            SCOPED_TRACE(f.kind + " as " + k.name);
            struct stat before {};
            // lstat looks at the entry itself and does not follow a link, so the comparison at the
            // end would notice a link replaced by a file.
            ASSERT_EQ(lstat(f.path.c_str(), &before), 0);
            std::string error;
            auto start = std::chrono::steady_clock::now();
            // The limit also tells which loader is under test, which works only while the two
            // limits differ.
            if (k.limit == labelfilelimit) {
                labelset l = somelabels();
                EXPECT_FALSE(loadlabelfile(f.path, &l, &error));
                EXPECT_EQ(l.byname.size(), 3u) << "the labels as they were";
            } else {
                debugsession s;
                EXPECT_FALSE(loadbreakpoints(s, f.path, &error));
                EXPECT_TRUE(s.list.empty());
                // The session remembers why the load failed. This is what makes the save below
                // refuse, even with a valid entry in the list.
                EXPECT_EQ(s.unreadable, error);
                // What the list could not read it never writes over.
                breakpoint b;
                ASSERT_TRUE(parsebreakpoint("main exec $C000", s.labels, &b, &error));
                s.list.push_back(b);
                EXPECT_FALSE(savebreakpoints(s, f.path, &error));
                EXPECT_EQ(error, "the list is not saved, " + s.unreadable);
                // The refused save put its own message into error; the load's message is put back
                // so that the check after the branches fits both loaders.
                error = s.unreadable;
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_EQ(error, f.path + f.why);
            struct stat after {};
            ASSERT_EQ(lstat(f.path.c_str(), &after), 0);
            // The mode includes the file type, so this catches a special file turned into a
            // regular one as well as changed permissions.
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
        }
    }
    std::filesystem::remove_all(dir);
    // The skip comes last, so that the other kinds have been checked and the directory is gone
    // before the test ends as skipped.
    if (nodevice) GTEST_SKIP() << "mknod is not permitted here: no device was tried";
}

} // namespace
