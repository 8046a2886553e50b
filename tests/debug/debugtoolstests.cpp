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

labelset somelabels() {
    labelset l;
    std::string error;
    EXPECT_TRUE(parselabels("al 00C000 .reset\nal 000012 .credits\n\nal 00F000 .nmi\n", &l, &error))
        << error;
    return l;
}

TEST(labelfile, ReadsAlLinesAndRefusesAnyOtherWithItsLineLeavingTheLabels) {
    labelset l = somelabels();
    EXPECT_EQ(l.byname.at("reset"), 0xC000);
    EXPECT_EQ(labelat(l, 0x0012), "credits");
    EXPECT_EQ(labelat(l, 0x0013), "");
    const char *bad[] = {"al 00C000 reset\n", "al 01C000 .big\n", "xx 00C000 .reset\n",
                         "al C0Z0 .reset\n",  "al 00C000\n",      "al 00C000 .\n"};
    for (const char *text : bad) {
        std::string error;
        labelset kept = l;
        EXPECT_FALSE(parselabels(std::string("al 00D000 .fine\n") + text, &kept, &error)) << text;
        EXPECT_EQ(error, "line 2 is not a label line (al ADDRESS .name)") << text;
        EXPECT_EQ(kept.byname.size(), l.byname.size()) << "nothing taken from a bad file";
    }
    std::string error;
    EXPECT_FALSE(loadlabelfile("/nonexistent/x.lbl", &l, &error));
    EXPECT_EQ(error.find("cannot read /nonexistent/x.lbl"), 0u) << error;
}

TEST(breakpointentry, ReadsEveryFormAndWritesItBack) {
    const labelset l = somelabels();
    struct entrycase {
        const char *typed;
        const char *written; // null: refused
        const char *error;   // the reason when refused
    };
    const entrycase cases[] = {
        {"main exec reset", "main exec $C000", nullptr},
        {"MAIN EXEC nmi+2", "main exec $F002", nullptr},
        {"sound write $0200-$020F if a == 3 count 5", "sound write $0200-$020F if a == $03 count 5",
         nullptr},
        {"main access credits off", "main access $0012 off", nullptr},
        {"main read $00B6 if [credits] != 0", "main read $00B6 if [$0012] != $00", nullptr},
        {"main exec nmi if pc>=reset", "main exec $F000 if pc >= $C000", nullptr},
        {"main read 0-65535", "main read $0000-$FFFF", nullptr},
        {"main exec", nullptr, "\"main exec\": give a CPU, a kind and an address"},
        {"video exec $C000", nullptr, "\"video\" is no CPU (main or sound)"},
        {"main jump $C000", nullptr, "\"jump\" is no kind (exec, read, write or access)"},
        {"main exec $C000-$C010", nullptr, "an exec breakpoint takes one address"},
        {"main write $0300-$0200", nullptr,
         "\"$0300-$0200\" is no address (a range goes low-high)"},
        {"main exec nosuch", nullptr, "\"nosuch\" is no address or label"},
        {"main exec $C000 count", nullptr, "\"count\" is not understood (if, count N, off)"},
        {"main exec $C000 count -1", nullptr, "\"-1\" is no hit count"},
        {"main exec $C000 if", nullptr, "\"if\" needs a condition"},
        {"main exec $C000 if a = 3", nullptr, "\"a = 3\" has no comparison (== != < <= > >=)"},
        {"main exec $C000 if q == 3", nullptr, "condition: \"q\" is no address or label"},
        {"main exec $C000 if [$10000] == 3", nullptr, "condition: \"$10000\" is outside 0-$FFFF"},
    };
    for (const entrycase &c : cases) {
        breakpoint b;
        std::string error;
        bool ok = parsebreakpoint(c.typed, l, &b, &error);
        EXPECT_EQ(ok, c.written != nullptr) << c.typed << ": " << error;
        if (ok) {
            EXPECT_EQ(breakpointtext(b, l), c.written) << c.typed;
            breakpoint again;
            ASSERT_TRUE(parsebreakpoint(breakpointtext(b, l), labelset(), &again, &error));
            EXPECT_EQ(breakpointtext(again, l), c.written) << "reads back without the labels";
        } else {
            EXPECT_EQ(error, c.error) << c.typed;
        }
    }
}

TEST(breakpointentry, ConditionsCompareRegistersAndMemoryBytes) {
    fakemachine machine;
    const labelset l = somelabels();
    mainmem[0x12] = 0x05;
    maincpu.a = 0x20;
    maincpu.x = 3;
    maincpu.pc = 0xC000;
    struct conditioncase {
        const char *text;
        bool holds;
    };
    const conditioncase cases[] = {
        {"a == $20", true},      {"a != $20", false},      {"x >= 3", true},
        {"x > 3", false},        {"[credits] == 5", true}, {"[$0012] < 5", false},
        {"pc == reset", true},   {"5 <= [credits]", true}, {"", true},
        {"[$4000] == 0", false}, // no page and no region shows it: never holds
    };
    for (const conditioncase &c : cases) {
        condition parsed;
        std::string error;
        ASSERT_TRUE(parsecondition(c.text, l, &parsed, &error)) << c.text << ": " << error;
        EXPECT_EQ(conditionholds(parsed, &maincpu), c.holds) << c.text;
    }
}

TEST(breakpointfile, KeepsTheListAndItsBadLinesThroughEverySave) {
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
    EXPECT_FALSE(loadbreakpoints(t, path, &error));
    EXPECT_EQ(t.list.size(), 4u) << "the good lines are the list";
    EXPECT_EQ(t.kept, (std::vector<std::string>{"main fly $C000", longline}));
    std::string first = path +
                        " line 3 \"main fly $C000\" is kept as it is: \"fly\" is no kind (exec, "
                        "read, write or access)";
    EXPECT_EQ(error.substr(0, error.find('\n')), first);
    EXPECT_EQ(t.keptproblem, error);
    std::string second = error.substr(error.find('\n') + 1);
    EXPECT_EQ(second.rfind(path + " line 5 \"main exec $C000 if a == 1111111111111111...\"", 0), 0u)
        << second;
    EXPECT_EQ(second.find('\x01'), std::string::npos) << "a control byte is shown as \\xNN";

    // A save after one more entry loses no line the user wrote.
    ASSERT_TRUE(parsebreakpoint("main access $0012", t.labels, &b, &error));
    t.list.push_back(b);
    ASSERT_TRUE(savebreakpoints(t, path, &error)) << error;
    debugsession u;
    EXPECT_FALSE(loadbreakpoints(u, path, &error));
    EXPECT_EQ(u.list.size(), 5u);
    EXPECT_EQ(u.kept, t.kept);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("main fly $C000\n"), std::string::npos) << text;
    EXPECT_NE(text.find(longline + "\n"), std::string::npos) << text;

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
            ASSERT_EQ(lstat(f.path.c_str(), &before), 0);
            std::string error;
            auto start = std::chrono::steady_clock::now();
            if (k.limit == labelfilelimit) {
                labelset l = somelabels();
                EXPECT_FALSE(loadlabelfile(f.path, &l, &error));
                EXPECT_EQ(l.byname.size(), 3u) << "the labels as they were";
            } else {
                debugsession s;
                EXPECT_FALSE(loadbreakpoints(s, f.path, &error));
                EXPECT_TRUE(s.list.empty());
                EXPECT_EQ(s.unreadable, error);
                // What the list could not read it never writes over.
                breakpoint b;
                ASSERT_TRUE(parsebreakpoint("main exec $C000", s.labels, &b, &error));
                s.list.push_back(b);
                EXPECT_FALSE(savebreakpoints(s, f.path, &error));
                EXPECT_EQ(error, "the list is not saved, " + s.unreadable);
                error = s.unreadable;
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_EQ(error, f.path + f.why);
            struct stat after {};
            ASSERT_EQ(lstat(f.path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
        }
    }
    std::filesystem::remove_all(dir);
    if (nodevice) GTEST_SKIP() << "mknod is not permitted here: no device was tried";
}

} // namespace
