#include "host/cmdline.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "host/vemra.h"

namespace {

// The path that follows -roms at argv[first], with the quote rules: a quoted
// path may span words. Returns the index of the last word used, or -1 when
// there is no word or the closing quote never comes.
int takepath(int argc, char *const *argv, int first, std::string *path) {
    if (first >= argc) return -1;
    const char *word = argv[first];
    size_t length = strlen(word);
    if (word[0] != '"') {
        *path = word;
        return first;
    }
    if (length > 1 && word[length - 1] == '"') {
        path->assign(word + 1, length - 2);
        return first;
    }
    *path = std::string(word + 1) + " ";
    for (int i = first + 1; i < argc; i++) {
        const char *next = argv[i];
        if (strchr(next, '"')) {
            path->append(next, strlen(next) - 1);
            return i;
        }
        path->append(next).append(" ");
    }
    return -1;
}

const char romsdirtoolong[] = "roms directory too long (at most 511 characters)";

// An empty path is the current directory itself.
bool setromsdir(const std::string &path, desktop &desk, commandline *cl) {
    char full[sizeof cl->romsdir];
    bool fits = path.empty()     ? desk.currentdirectory(full, sizeof full)
                : path[0] == '/' ? copytext(full, sizeof full, path.c_str(), path.size())
                                 : desk.fullpathname(path.c_str(), full, sizeof full);
    if (!fits) {
        errorbox(desk, romsdirtoolong);
        return false;
    }
    strcpy(cl->romsdir, full);
    return true;
}

// A word with '/' is the path of a set archive: its folder is the roms
// directory and its file name up to the last '.' the set name.
// Returns whether the roms directory was set.
bool setarchive(const char *word, desktop &desk, commandline *cl) {
    const char *slash = strrchr(word, '/');
    const char *file = slash + 1;
    const char *dot = strrchr(file, '.');
    if (!dot) return false;
    size_t dirlength = (size_t)(slash - word), namelength = (size_t)(dot - file);
    // A romset record holds at most 11 characters, so a longer name is no set.
    if (dirlength >= sizeof cl->romsdir || namelength > 11) {
        errorbox(desk, dirlength >= sizeof cl->romsdir
                           ? romsdirtoolong
                           : "romset name too long (at most 11 characters)");
        return false;
    }
    copytext(cl->romsdir, sizeof cl->romsdir, word, dirlength);
    copytext(cl->romsetname, sizeof cl->romsetname, file, namelength);
    return true;
}

struct reading {
    bool dirgiven = false;   // an option set the roms directory
    bool dirrefused = false; // an option's directory did not fit (its box is shown)
};

void readoptions(int argc, char *const *argv, desktop &desk, commandline *cl, reading *r) {
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        if (!strcasecmp(word, "-roms")) {
            std::string path;
            int last = takepath(argc, argv, i + 1, &path);
            // Without a word, or without its closing quote, the option is
            // ignored; an open quote has taken the rest of the line.
            if (last < 0) return;
            if (setromsdir(path, desk, cl))
                r->dirgiven = true;
            else
                r->dirrefused = true;
            i = last;
        } else if (!strcasecmp(word, "-romset")) {
            if (i + 1 >= argc) return;
            const char *name = argv[++i];
            if (strchr(name, '/')) {
                if (setarchive(name, desk, cl)) r->dirgiven = true;
            } else if (!copytext(cl->romsetname, sizeof cl->romsetname, name, strlen(name))) {
                errorbox(desk, "romset name too long (at most 31 characters)");
            }
        } else if (!strcasecmp(word, "-help") || !strcasecmp(word, "-h") ||
                   !strcasecmp(word, "-?")) {
            cl->usage = true;
            return;
        }
    }
}

} // namespace

bool copytext(char *buffer, size_t size, const char *text, size_t length) {
    if (length >= size) return false;
    memcpy(buffer, text, length);
    buffer[length] = 0;
    return true;
}

bool splitcommandline(const char *text, char **argv, int *argc) {
    const char *c = text ? text : "";
    for (;;) {
        while (*c == ' ')
            c++;
        if (!*c) return true;
        if (*argc >= maxargs) return false;
        const char *end = c;
        while (*end && *end != ' ')
            end++;
        size_t length = (size_t)(end - c);
        char *word = new char[length + 1];
        copytext(word, length + 1, c, length);
        argv[(*argc)++] = word;
        c = end;
    }
}

void parsecommandline(int argc, char *const *argv, desktop &desk, commandline *cl) {
    cl->usage = false;
    const bool cwdknown = cl->romsdir[0] != 0;
    reading r;
    readoptions(argc, argv, desk, cl, &r);
    // A set to be found in a current directory too long to hold is refused
    // as an over-long -roms is, and no set is named.
    if (!cl->usage && !cwdknown && !r.dirgiven && cl->romsetname[0]) {
        if (!r.dirrefused) errorbox(desk, romsdirtoolong);
        cl->romsetname[0] = 0;
    }
}
