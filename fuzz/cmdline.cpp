// The command line on arbitrary text and word lists. The input's text up to
// its first NUL is split as the program's command line; the input's lines
// are also handed to the option reader as words, with spaces and quotes where
// the splitter would never leave them. Splitting keeps every non-space
// character in order and never stores more than 63 words; reading leaves both
// fields NUL-terminated inside their buffers.
#include <cstring>
#include <string>
#include <vector>

#include "host/cmdline.h"
#include "platform/fake/fakeplatform.h"
#include "testsupport/check.h"

namespace {

void checkfields(int argc, char *const *argv) {
    fakedesktop desk;
    desk.currentdir = "/home/user";
    commandline cl;
    std::strcpy(cl.romsdir, "/home/user");
    cl.romsetname[0] = 0;
    parsecommandline(argc, argv, desk, &cl);
    fuzzcheck(memchr(cl.romsdir, 0, sizeof cl.romsdir), "romsdir is not terminated");
    fuzzcheck(memchr(cl.romsetname, 0, sizeof cl.romsetname), "romsetname is not terminated");
    for (const fakedesktop::box &b : desk.boxes)
        fuzzcheck(b.caption == "error", "a box captioned \"%s\"", b.caption.c_str());
    // A set name comes from a word: the word itself, or an archive's file
    // name up to its last '.'.
    if (cl.romsetname[0]) {
        bool found = false;
        for (int i = 1; i < argc && !found; i++) {
            std::string w = argv[i];
            size_t slash = w.rfind('/');
            if (slash == std::string::npos) {
                found = w == cl.romsetname;
            } else {
                std::string file = w.substr(slash + 1);
                size_t dot = file.rfind('.');
                found = dot != std::string::npos && file.substr(0, dot) == cl.romsetname;
            }
        }
        fuzzcheck(found, "the set name \"%s\" comes from no word", cl.romsetname);
    }
}

void checksplit(const std::string &text) {
    char *argv[maxargs] = {};
    int argc = 1;
    bool complete = splitcommandline(text.c_str(), argv, &argc);
    fuzzcheck(argc >= 1 && argc <= maxargs, "argc %d", argc);
    std::string joined;
    for (int i = 1; i < argc; i++) {
        fuzzcheck(argv[i] && argv[i][0], "word %d is empty", i);
        fuzzcheck(!std::strchr(argv[i], ' '), "word %d holds a space", i);
        joined += argv[i];
    }
    std::string letters;
    for (char c : text)
        if (c != ' ') letters += c;
    if (complete)
        fuzzcheck(joined == letters, "the words lost or changed characters");
    else
        fuzzcheck(argc == maxargs && letters.compare(0, joined.size(), joined) == 0,
                  "a cut line kept %d words that do not start it", argc - 1);
    // The words as start-up hands them on.
    argv[0] = const_cast<char *>("/usr/bin/vemra");
    checkfields(argc, argv);
    for (int i = 1; i < argc; i++)
        delete[] argv[i];
}

void checkparse(const uint8_t *data, size_t size) {
    std::vector<std::string> words{"/usr/bin/vemra"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < maxargs; i++) {
        if (data[i] == '\n') {
            words.push_back(word);
            word.clear();
        } else if (data[i]) {
            word += (char)data[i];
        }
    }
    if (words.size() < maxargs && !word.empty()) words.push_back(word);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);

    checkfields((int)argv.size(), argv.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), strnlen((const char *)data, size));
    checksplit(text);
    checkparse(data, size);
    return 0;
}
