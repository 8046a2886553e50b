/*
 * Answers --help and --version on a stream, and rewrites the other arguments into the -roms and
 * -romset words that the command line parser reads. The folder of the test romset runs through all
 * of it: programfile finds the running executable, testromsdir derives the folder from it, and
 * that folder goes into the help texts and into the words for --test-romset. gnuanswer has to see
 * the arguments first, since commandwords passes --help and --version on as ordinary words.
 */
#include "host/gnuoptions.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "host/installdirs.h"

std::string gnuoptionlines(const std::string &romsdir) {
    return "  --test-romset   the test romset: -roms " + romsdir + " -romset btime\n" +
           "  --help          display this help and exit\n"
           "  --version       output version information and exit\n";
}

namespace {

// vemra's help before and after the test romset's folder.
const char vemrahelphead[] =
    "Usage: vemra [-roms DIR] [-romset NAME | -romset ARCHIVE]\n"
    "  or:  vemra --test-romset [--limit-fps]\n"
    "Emulates the arcade board of the romsets btime, btime2 and btimem in a window.\n"
    "\n"
    "  -roms DIR        read the set archives from DIR (default: the current folder;\n"
    "                   a path with spaces goes in double quotes)\n"
    "  -romset NAME     start the set NAME: btime, btime2 or btimem (DIR/NAME.zip;\n"
    "                   a clone also needs btime.zip in DIR)\n"
    "  -romset ARCHIVE  start the set of the archive at the path ARCHIVE\n"
    "  -help, -h, -?    show the usage box and end\n"
    "      --test-romset\n"
    "                   start the test romset, in ";
// Opens with a line feed because vemrahelphead stops in mid-line after "in ", where vemratexts
// puts the folder.
const char vemrahelptail[] =
    "\n"
    "      --limit-fps  play at the board's 57 frames per second in this run, whatever\n"
    "                   view > settings > limit fps says (the setting stays as it is)\n"
    "      --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Keys: F1 and F2 coins, F3 and F4 start, arrow keys joystick, space button.\n"
    "Settings are kept in ~/.config/Kelpmoor/vemra.conf.\n"
    "Documentation: man vemra, and " VEMRA_DOCDIR "/README.md\n";

} // namespace

programtexts vemratexts(const std::string &romsdir) {
    return {"vemra", vemrahelphead + romsdir + vemrahelptail};
}

// Looks at every word, even one that is the value of another option: "-roms --help" prints the
// help. With both options given, the earlier one decides.
int gnuanswer(int argc, char *const *argv, const programtexts &texts, FILE *out) {
    for (int i = 1; i < argc; i++) {
        bool help = strcmp(argv[i], "--help") == 0;
        if (!help && strcmp(argv[i], "--version") != 0) continue;
        if (help)
            fputs(texts.help.c_str(), out);
        else
            fprintf(out,
                    "%s %s\n"
                    "Copyright (C) 2026 the vemra developers\n"
                    "License MIT: <https://opensource.org/licenses/MIT>.\n"
                    "This is free software: you are free to change and redistribute it.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n",
                    texts.name, VEMRA_VERSION);
        // Output to a file or a full device may fail only when the buffer is written out, so the
        // flush comes before the exit code is chosen.
        if (fflush(out) != 0 || ferror(out)) {
            fprintf(stderr, "%s: write error: %s\n", texts.name, strerror(errno));
            return 1;
        }
        return 0;
    }
    return -1;
}

namespace {

// An archive path with spaces after -romset, as a file manager hands it over.
// The command line is split at spaces later, so its folder goes to -roms,
// whose quotes keep it whole; a file name without '.' names no set, and the
// option is dropped as the command line would ignore it.
void splitarchive(const std::string &path, std::vector<std::string> *words) {
    // The caller has made sure that path holds a '/', so slash is a valid index. For "/a
    // b/btime.zip" it is 4, which gives the folder "/a b" and the set "btime".
    size_t slash = path.rfind('/');
    std::string file = path.substr(slash + 1);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) return;
    // With slash at 0 the substring would be empty, so the root folder is named outright.
    words->insert(words->end(), {"-roms", slash == 0 ? "/" : path.substr(0, slash), "-romset",
                                 file.substr(0, dot)});
}

} // namespace

std::vector<std::string> commandwords(int argc, char *const *argv, const std::string &romsdir,
                                      bool *limitfps) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; i++) {
        // When limitfps is null the word falls through to the last branch and stays in the list.
        if (limitfps && strcmp(argv[i], "--limit-fps") == 0) {
            *limitfps = true;
        } else if (strcmp(argv[i], "--test-romset") == 0) {
            // The words go in at the option's own place, because readoptions lets later ones
            // overwrite earlier ones.
            words.insert(words.end(), {"-roms", romsdir, "-romset", "btime"});
        } else if (strcasecmp(argv[i], "-romset") == 0 && i + 1 < argc &&
                   strchr(argv[i + 1], '/') && strchr(argv[i + 1], ' ')) {
            // The increment skips the path, which would otherwise be added a second time as a word
            // of its own.
            splitarchive(argv[++i], &words);
        } else {
            words.push_back(argv[i]);
        }
    }
    return words;
}

std::string programfile() {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : file.string();
}

std::string testromsdir(const std::string &programfile) {
    if (!programfile.empty()) {
        std::error_code ec;
        std::filesystem::path beside = std::filesystem::path(programfile).parent_path() / "roms";
        // With ec given, a missing or unreadable folder counts as no set instead of throwing.
        if (std::filesystem::is_regular_file(beside / "btime.zip", ec)) return beside.string();
    }
    return VEMRA_ROMSDIR;
}
