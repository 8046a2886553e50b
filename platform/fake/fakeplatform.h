// In-memory fakes of the registry, desktop and gamepad seams, for the tests,
// the fuzz targets and vemra-headless's registry: they keep what they are
// asked in plain members a test can read, and can be told to fail.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gamepad.h"
#include "platform/registry.h"

// An in-memory registry: key path -> value name -> stored bytes.
class fakeregistry : public registry {
  public:
    std::map<std::string, std::map<std::string, std::string>> keys;

    std::set<std::string> failopen;   // paths whose openkey fails
    std::set<std::string> failcreate; // paths whose createkey (from the root) fails
    std::set<std::string> failclose;  // paths whose handles report a failed write on close
    // Value name -> number of setvalue calls on it that still fail.
    std::map<std::string, int> failwrites;

    // Every operation, in order: "open PATH", "create PATH", "query NAME",
    // "set NAME=DATA", "close PATH".
    std::vector<std::string> calls;
    int openhandles = 0; // handles not yet closed

    int openkey(const char *path, regkey **result) override;
    int createkey(const char *path, regkey **result) override;

    // Convenience for tests: the text stored under a key, or "" when absent.
    std::string value(const std::string &path, const std::string &name) const;
    bool hasvalue(const std::string &path, const std::string &name) const;
};

class fakedesktop : public desktop {
  public:
    struct box {
        std::string text, caption;
        unsigned flags;
    };
    std::vector<box> boxes;
    std::vector<std::string> titles; // every title set, in order
    std::vector<std::string> notes;  // every note shown, in order
    // Boxes and titles however quiet (below): the count, and the last box's text.
    unsigned long boxcount = 0, titlecount = 0;
    std::string lastbox;
    // A quiet desktop keeps no lists of boxes, titles, notes or key queries,
    // only the counts, so a long run (fuzz targets, soak tests) stays flat in
    // memory however many times it is called.
    bool quiet = false;
    std::map<unsigned, bool> enabled; // command id -> last enable state set
    std::map<unsigned, bool> checked; // command id -> last check state set

    // Key state: down now, and pressed since the last query (cleared by it).
    std::set<int> keysdown;
    std::set<int> keyspressed;
    std::vector<int> keyqueries; // every key queried, in order
    // Runs begun and ended, and the key queries made while one was open.
    int runsbegun = 0, runsended = 0;
    size_t queriesinrun = 0;

    // Counter: every perfcounter() call returns counter, then adds step.
    int64_t frequency = 1000000000;
    int64_t counter = 0;
    int64_t step = 0;
    int counterreads = 0;
    // Sleeps: how many, and the last target. A sleep leaves the counter as
    // it is unless sleepadvances is set; then the counter moves on to the
    // target plus sleeplate, as a wake-up that late would find it.
    int sleeps = 0;
    int64_t sleptuntil = 0;
    bool sleepadvances = false;
    int64_t sleeplate = 0;

    int wakes = 0; // wakeidle calls

    // File dialog: cancelled unless chosenfile is set.
    bool cancelfile = true;
    std::string chosenfile;
    std::string filetitle, fileinitialdir;
    std::vector<std::string> filefilters;

    std::string modulepath = "/usr/bin/vemra";
    std::string currentdir = "/home/user";

    // Main frame.
    bool framecreated = false, frameshown = false;
    std::vector<std::pair<int, int>> moves, clientsizes;

    void messagebox(const char *text, const char *caption, unsigned flags) override;
    void settitle(const char *text) override;
    void enablecommand(unsigned id, bool enabled) override;
    void checkcommand(unsigned id, bool checked) override;
    void shownote(const char *text) override {
        if (!quiet) notes.push_back(text);
    }
    int keystate(int vkey) override;
    void beginrun() override;
    void endrun() override;
    int64_t perffrequency() override;
    int64_t perfcounter() override;
    void sleepuntil(int64_t until) override;
    void wakeidle() override { wakes++; }
    bool openfile(const char *title, const char *const *filters, const char *initialdir,
                  char *result, size_t size) override;
    bool modulefilename(char *result, size_t size) override;
    bool currentdirectory(char *result, size_t size) override;
    bool fullpathname(const char *path, char *result, size_t size) override;
    void createmainframe() override;
    void movemainframe(int x, int y) override;
    void setclientsize(int cx, int cy) override;
    void showmainframe() override;
    windowhandle mainwindow() override;

    std::string title() const { return titles.empty() ? std::string() : titles.back(); }
    bool isenabled(unsigned id) const; // never set counts as enabled, as a new menu
    bool ischecked(unsigned id) const;
};

// The fake desktop set up for long runs: quiet, its counter moving on a
// microsecond per read and to the target of every sleep, at "/".
class quietdesktop : public fakedesktop {
  public:
    quietdesktop() {
        quiet = true;
        step = 1000;
        sleepadvances = true;
        currentdir = "/";
    }
};

// Pads that hold what the test sets, counting the polls.
class fakepads : public gamepads {
  public:
    padstate state;
    int polls = 0;
    std::vector<std::string> names{"test pad"}; // what connected() reports

    padstate poll() override {
        polls++;
        return state;
    }
    std::vector<std::string> connected() const override { return names; }
};
