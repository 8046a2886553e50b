/*
 * Runs command lines through splitting and parsing against a fake desktop and compares the
 * resulting directory, set name, usage flag and message boxes with tables. The parse helper does
 * the steps in the order they depend on: split the text into words, put the current directory in
 * as the default, then let the options replace it. One table covers lines that are accepted, two
 * cover values or directories that do not fit, and the last test checks the splitter alone at its
 * word limit.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/cmdline.h"
#include "hostfixtures.h"

namespace {

// Holds copies, because the character buffers and the desktop they come from end with the parse
// call.
struct parsed {
    std::string romsdir, romsetname;
    bool usage;
    std::vector<fakedesktop::box> boxes;
};

// Splits and reads text as InitInstance does, from the directory /home/user
// or one given; a directory too long for romsdir is handed in as empty.
parsed parse(const std::string &text, const std::string &cwd = "/home/user") {
    fakedesktop desk;
    desk.currentdir = cwd;
    // Starts as all nulls, so the loop that frees the words can run over the whole array: delete[]
    // on an unused slot does nothing.
    char *argv[maxargs] = {};
    // Words are stored from slot 1 on. Slot 0 is left for the program's own path, which is not
    // part of the text.
    int argc = 1;
    splitcommandline(text.c_str(), argv, &argc);
    commandline cl;
    // The default has to be in place before parsing, since relative -roms values are resolved
    // against it and lines without a directory keep it.
    if (!desk.currentdirectory(cl.romsdir, sizeof cl.romsdir)) cl.romsdir[0] = 0;
    cl.romsetname[0] = 0;
    parsecommandline(argc, argv, desk, &cl);
    for (char *arg : argv)
        delete[] arg;
    return {cl.romsdir, cl.romsetname, cl.usage, desk.boxes};
}

// A -romset with a path and an extension sets both values: the text up to the last slash becomes
// the directory and the name ends at the dot, so the dot in "v1.2" does no harm. For "/btimem.zip"
// nothing stands before the slash, so the directory is empty and means the root.
TEST(cmdline, OptionsAsATable) {
    // Exactly the longest directory that is accepted.
    const std::string longdir = "/" + std::string(510, 'd'); // 511 characters
    const struct {
        std::string text, romsdir, romsetname;
        bool usage;
    } cases[] = {
        {"", "/home/user", "", false},
        {"-romset btime", "/home/user", "btime", false},
        {"-roms \"/my roms\" -romset btime", "/my roms", "btime", false},
        {"-roms   \"/a   b c\"   -romset btime", "/a b c", "btime", false},
        {"-roms \"/roms\"", "/roms", "", false},
        {"-roms \"\" -romset btime", "/home/user", "btime", false}, // empty: the current one
        {"-roms roms", "/home/user/roms", "", false},
        {"-roms ../other", "/home/other", "", false},
        {"-ROMSET btime", "/home/user", "btime", false},
        {"-RoMs /x", "/x", "", false},
        {"-romset BTIME", "/home/user", "BTIME", false}, // the name keeps its case
        {"-romset /games/btime2.zip", "/games", "btime2", false},
        {"-romset /games/v1.2/btime.bin", "/games/v1.2", "btime", false},
        {"-romset /btimem.zip", "", "btimem", false},
        {"-romset /games/noextension", "/home/user", "", false},
        {"-romset btime -h", "/home/user", "btime", true},
        {"-h -romset btime", "/home/user", "", true},
        {"-HELP", "/home/user", "", true},
        {"-?", "/home/user", "", true},
        {"-roms /a -roms /b -romset x -romset y", "/b", "y", false},
        {"-romset btime -romset", "/home/user", "btime", false},
        {"-romset btime -roms", "/home/user", "btime", false},
        {"-roms \"/never closed -romset btime", "/home/user", "", false},
        {"-roms -romset btime", "/home/user/-romset", "", false}, // -roms takes the next word
        {"help -rom btime", "/home/user", "", false},
        {"-roms " + longdir, longdir, "", false},
        {"-romset " + std::string(31, 'n'), "/home/user", std::string(31, 'n'), false},
    };
    for (const auto &c : cases) {
        parsed p = parse(c.text);
        EXPECT_EQ(p.romsdir, c.romsdir) << c.text;
        EXPECT_EQ(p.romsetname, c.romsetname) << c.text;
        EXPECT_EQ(p.usage, c.usage) << c.text;
        EXPECT_TRUE(p.boxes.empty()) << c.text;
    }
}

// The limits apply to the finished value. 505 letters would fit alone, but "/home/user/" adds 11
// and makes 516, over 511. The limit for a name depends on its form: 31 characters when given
// plain, 11 when taken from a path.
TEST(cmdline, InputThatDoesNotFitIsRefusedAndChangesNothing) {
    const struct {
        std::string text, message;
    } cases[] = {
        {"-roms /" + std::string(511, 'd'), "roms directory too long (at most 511 characters)"},
        {"-roms " + std::string(505, 'r'), "roms directory too long (at most 511 characters)"},
        {"-roms \"/" + std::string(300, 'a') + " " + std::string(300, 'b') + "\"",
         "roms directory too long (at most 511 characters)"},
        {"-romset " + std::string(32, 'n'), "romset name too long (at most 31 characters)"},
        {"-romset /games/" + std::string(12, 'n') + ".zip",
         "romset name too long (at most 11 characters)"},
        {"-romset /" + std::string(511, 'd') + "/btime.zip",
         "roms directory too long (at most 511 characters)"},
    };
    for (const auto &c : cases) {
        // Valid options come first, so a refused one can be seen to leave both earlier values as
        // they were.
        parsed p = parse("-roms /kept -romset kept " + c.text);
        // The label is cut to 40 characters to keep a failure readable with inputs of over 500.
        EXPECT_EQ(p.romsdir, "/kept") << c.text.substr(0, 40);
        EXPECT_EQ(p.romsetname, "kept") << c.text.substr(0, 40);
        ASSERT_EQ(p.boxes.size(), 1u) << c.text.substr(0, 40);
        EXPECT_EQ(p.boxes[0].text, c.message);
        EXPECT_EQ(p.boxes[0].caption, "error");
    }
}

// A current directory too long for romsdir: a set that would be looked for
// there is refused as an over-long -roms is, and no set is named.
TEST(cmdline, ACurrentDirectoryTooLongIsRefusedWhereTheSetWouldBeLookedFor) {
    // 601 characters, so parse hands the directory in as empty.
    const std::string cwd = "/" + std::string(600, 'c');
    const char toolong[] = "roms directory too long (at most 511 characters)";
    const struct {
        std::string text, romsdir, romsetname;
        int boxes;
    } cases[] = {
        {"", "", "", 0},
        {"-romset btime", "", "", 1},
        {"-roms \"\" -romset btime", "", "", 1},
        {"-roms roms -romset btime", "", "", 1},
        {"-roms roms", "", "", 1},
        {"-roms /roms -romset btime", "/roms", "btime", 0},
        {"-romset /games/btime2.zip", "/games", "btime2", 0},
        {"-romset /btime.zip", "", "btime", 0}, // the root directory
        {"-romset btime -h", "", "btime", 0},   // the usage box ends the program
    };
    // An empty directory has two meanings here that must stay apart: "-romset btime" has none to
    // look in and is refused, while "-romset /btime.zip" names the root and is accepted. An
    // absolute -roms also rescues the line, but a relative or empty one still needs the current
    // directory.
    for (const auto &c : cases) {
        parsed p = parse(c.text, cwd);
        EXPECT_EQ(p.romsdir, c.romsdir) << c.text;
        EXPECT_EQ(p.romsetname, c.romsetname) << c.text;
        ASSERT_EQ((int)p.boxes.size(), c.boxes) << c.text;
        for (const fakedesktop::box &b : p.boxes)
            EXPECT_EQ(b.text, toolong) << c.text;
    }
}

// argc counts slot 0 too, so 63 words give 64 and are complete. A 64th word makes the result false
// while argc stays at 64.
TEST(cmdline, SplitStoresAtMost63Words) {
    const struct {
        int words;
        bool complete;
        int argc;
    } cases[] = {{0, true, 1}, {1, true, 2}, {63, true, 64}, {64, false, 64}, {100, false, 64}};
    for (const auto &c : cases) {
        // Leading blanks and runs of three between the words and at the end must not produce empty
        // words.
        std::string text = "  ";
        for (int i = 1; i <= c.words; i++)
            text += "w" + std::to_string(i) + "   ";
        char *argv[maxargs] = {};
        int argc = 1;
        EXPECT_EQ(splitcommandline(text.c_str(), argv, &argc), c.complete) << c.words;
        EXPECT_EQ(argc, c.argc) << c.words;
        EXPECT_EQ(argv[0], nullptr);
        // The words are numbered, so this shows that the first ones are kept, in order, when the
        // rest are dropped.
        for (int i = 1; i < argc; i++)
            EXPECT_STREQ(argv[i], ("w" + std::to_string(i)).c_str());
        for (char *arg : argv)
            delete[] arg;
    }
}

} // namespace
