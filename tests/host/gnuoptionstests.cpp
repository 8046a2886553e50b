/*
 * Checks how the host program's GNU-style options are handled: what gnuanswer writes and returns,
 * what vemratexts puts in the help, how commandwords turns argv into the words the program goes on
 * with, and which folder testromsdir picks. Each test keeps its command line as a vector of
 * strings and passes pointers into them, so the vector has to outlive the call. Answers go to a
 * stream in memory, except in the test of failed writes. The tests share no state and can run in
 * any order.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/gnuoptions.h"
#include "host/installdirs.h"

namespace {

// The pointers lead into the caller's strings, so the result is valid only while words lives
// unchanged. No null pointer ends the array; callers pass its size as argc.
std::vector<char *> argvof(std::vector<std::string> &words) {
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    return argv;
}

// What gnuanswer writes and returns for a command line.
struct answer {
    int code;
    std::string out;
};

// Taking the words by value gives argv a private, writable copy that lasts for the whole call.
answer answerfor(std::vector<std::string> words) {
    std::vector<char *> argv = argvof(words);
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    int code = gnuanswer((int)argv.size(), argv.data(), {"prog", "the help\n"}, out);
    // The stream brings text and size up to date only on a flush or close, so the close has to
    // come before the string is built. The buffer is then the caller's to free.
    fclose(out);
    answer a{code, std::string(text, size)};
    free(text);
    return a;
}

// The closing newline is part of the expected prefix, so a longer version number would not match.
const char version[] = "prog " VEMRA_VERSION "\n";

TEST(gnuoptions, HelpAndVersionAnswerTheFirstOneGiven) {
    const struct {
        std::vector<std::string> words;
        // -1 means that neither option was found and the caller should go on; 0 means that an
        // answer was written.
        int code;
        std::string begins; // the answer's start; empty: nothing written
    } cases[] = {
        {{"prog"}, -1, ""},
        {{"prog", "-romset", "btime"}, -1, ""},
        // The command line's own -help is its usage box, not this.
        {{"prog", "-help"}, -1, ""},
        {{"prog", "-HELP"}, -1, ""},
        // Two dashes are case-sensitive, and whole words only.
        {{"prog", "--HELP"}, -1, ""},
        {{"prog", "--helpme"}, -1, ""},
        {{"prog", "--help"}, 0, "the help\n"},
        {{"prog", "-romset", "btime", "--help"}, 0, "the help\n"},
        {{"prog", "--version"}, 0, version},
        {{"prog", "--version", "--help"}, 0, version},
        {{"prog", "--help", "--version"}, 0, "the help\n"},
    };
    for (const auto &c : cases) {
        answer a = answerfor(c.words);
        EXPECT_EQ(a.code, c.code) << c.words.back();
        // An empty prefix would match any output, so these cases need an equality check. In the
        // other branch rfind from position 0 can match only at the very start.
        if (c.begins.empty())
            EXPECT_EQ(a.out, "") << c.words.back();
        else
            EXPECT_EQ(a.out.rfind(c.begins, 0), 0u) << a.out;
    }
    // --version in the usual form: name and version, copyright, license.
    answer v = answerfor({"prog", "--version"});
    EXPECT_NE(v.out.find("\nCopyright (C) 2026 the vemra developers\n"), std::string::npos);
    EXPECT_NE(v.out.find("\nLicense MIT"), std::string::npos);
}

// Writes to /dev/full fail for lack of space, but stdio may hold a short text in its buffer and
// meet the error only when flushing. The expected 1 therefore needs gnuanswer to look for errors
// after the flush, not just after printing.
TEST(gnuoptions, AnAnswerThatCannotBeWrittenFails) {
    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::vector<std::string> words{"prog", "--version"};
    std::vector<char *> argv = argvof(words);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gnuanswer(2, argv.data(), {"prog", "help"}, full), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("prog: write error: ", 0), 0u);
    fclose(full);
}

TEST(gnuoptions, VemraHelpNamesTheTestRomsetFolderItUses) {
    programtexts t = vemratexts("/the build/roms");
    EXPECT_STREQ(t.name, "vemra");
    EXPECT_EQ(t.help.rfind("Usage: vemra ", 0), 0u);
    for (const char *text :
         {"--test-romset", "--help", "--version", "-roms DIR", "-romset NAME",
          "start the test romset, in /the build/roms\n", VEMRA_DOCDIR "/README.md"})
        EXPECT_NE(t.help.find(text), std::string::npos) << text;
    // The help shows the folder it was given, so the installed one must be absent here and appear
    // once it is passed in.
    EXPECT_EQ(t.help.find(VEMRA_ROMSDIR), std::string::npos);
    EXPECT_NE(vemratexts(VEMRA_ROMSDIR).help.find(VEMRA_ROMSDIR), std::string::npos);
    EXPECT_NE(gnuoptionlines("/x/roms").find("-roms /x/roms -romset btime\n"), std::string::npos);
}

// commandwords leaves out the program name and puts four words where --test-romset stood. The rest
// keep their order and case, and both -romset options stay: duplicates are not resolved here.
TEST(gnuoptions, TestRomsetStandsForItsWordsInPlace) {
    std::vector<std::string> words{"prog", "-ROMS", "/a", "--test-romset", "-romset", "btime2"};
    std::vector<char *> argv = argvof(words);
    EXPECT_EQ(commandwords((int)argv.size(), argv.data(), "/the roms"),
              (std::vector<std::string>{"-ROMS", "/a", "-roms", "/the roms", "-romset", "btime",
                                        "-romset", "btime2"}));
    // --test-romsets only begins like the option, so it passes through untouched.
    std::vector<std::string> plain{"prog", "-romset", "/x/btime.zip", "--test-romsets"};
    argv = argvof(plain);
    EXPECT_EQ(commandwords((int)argv.size(), argv.data(), "/r"),
              (std::vector<std::string>{"-romset", "/x/btime.zip", "--test-romsets"}));
}

// With a pointer for the flag, --limit-fps is removed at both places, first and last.
TEST(gnuoptions, LimitFpsIsTakenOutOfTheWordsWhereAsked) {
    std::vector<std::string> words{"prog",    "--limit-fps", "-roms",      "/a",
                                   "-romset", "btime",       "--limit-fps"};
    std::vector<char *> argv = argvof(words);
    bool limitfps = false;
    EXPECT_EQ(commandwords((int)argv.size(), argv.data(), "/r", &limitfps),
              (std::vector<std::string>{"-roms", "/a", "-romset", "btime"}));
    EXPECT_TRUE(limitfps);
    // Not asked (vemra-headless): a word like any other; absent: not set.
    EXPECT_EQ(commandwords((int)argv.size(), argv.data(), "/r").front(), "--limit-fps");
    std::vector<std::string> plain{"prog", "--test-romset"};
    argv = argvof(plain);
    // Cleared by hand because the first call left it true; the check then shows that a line
    // without the option does not set it.
    limitfps = false;
    commandwords((int)argv.size(), argv.data(), "/r", &limitfps);
    EXPECT_FALSE(limitfps);
    EXPECT_NE(vemratexts("/r").help.find("--limit-fps"), std::string::npos);
}

// A -romset path with spaces is split at its last slash and last dot: "/a b/c d/btime.x.zip"
// becomes folder "/a b/c d" and set btime.x. A value without a slash, such as "my set", and a
// final -romset without a value stay as they are.
TEST(gnuoptions, AnArchivePathWithSpacesGoesToRomsAndRomset) {
    const struct {
        std::vector<std::string> words, expected;
    } cases[] = {
        {{"prog", "-romset", "/my roms/btime2.zip"}, {"-roms", "/my roms", "-romset", "btime2"}},
        {{"prog", "-ROMSET", "/a b/c d/btime.x.zip", "-h"},
         {"-roms", "/a b/c d", "-romset", "btime.x", "-h"}},
        {{"prog", "-romset", "/btime 2.zip"}, {"-roms", "/", "-romset", "btime 2"}},
        // No '.' in the file name: no set, the option is dropped.
        {{"prog", "-romset", "/my roms/btime", "-roms", "/r"}, {"-roms", "/r"}},
        // Without spaces the command line's own rules apply unchanged.
        {{"prog", "-romset", "/roms/btime.zip"}, {"-romset", "/roms/btime.zip"}},
        {{"prog", "-romset", "my set"}, {"-romset", "my set"}},
        {{"prog", "-romset"}, {"-romset"}},
    };
    // Copied because argvof needs strings it can point into for writing, and the table is const.
    for (auto c : cases) {
        std::vector<char *> argv = argvof(c.words);
        EXPECT_EQ(commandwords((int)argv.size(), argv.data(), "/r"), c.expected) << c.words.back();
    }
}

TEST(gnuoptions, TestRomsetBesideABuiltProgramElseTheInstalledOne) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/vemra-gnuoptions-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    // No file of this name is created: the choice rests on the folder beside the path.
    std::string program = (dir / "vemra").string();
    EXPECT_EQ(testromsdir(program), VEMRA_ROMSDIR);
    // A roms folder without btime.zip is not the test romset.
    fs::create_directory(dir / "roms");
    EXPECT_EQ(testromsdir(program), VEMRA_ROMSDIR);
    // The content is no real archive, so the file's presence has to be enough. The unnamed stream
    // closes at the end of the statement, before the next check.
    std::ofstream(dir / "roms" / "btime.zip") << "zip";
    EXPECT_EQ(testromsdir(program), (dir / "roms").string());
    EXPECT_EQ(testromsdir(""), VEMRA_ROMSDIR);
    fs::remove_all(dir);
}

} // namespace
