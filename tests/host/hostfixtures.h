// Test doubles and fixtures of the host tests: a blitter that records what it
// is asked, the modeless windows, zip archives written into a temporary
// folder, and an application built on the fake desktop and registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "testsupport/support.h"

// Palette entries held as given (8 bits per component).
class fakeblitter : public blitter {
  public:
    int initresult = 32;
    bool nullframe = false; // framestart returns null
    int inits = 0, shutdowns = 0, setcolors = 0, getcolors = 0, framestarts = 0, blits = 0;
    windowhandle window = nullptr;
    uint8_t palette[256][3] = {};
    std::vector<uint8_t> framebuffer = std::vector<uint8_t>(256 * 256, 0);
    bool *deleted = nullptr; // set true by the destructor

    ~fakeblitter() override {
        if (deleted) *deleted = true;
    }
    int init(int width, int height, int colours, windowhandle w) override;
    void shutdown() override { shutdowns++; }
    void setcolor(int index, uint8_t r, uint8_t g, uint8_t b) override;
    void getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) override;
    void updaterect() override {}
    uint8_t *framestart() override;
    void blit() override { blits++; }
    void savepalette(palettecopy **out) override { *out = nullptr; }
    void restorepalette(const palettecopy *) override {}
};

class fakemessages : public messagesview {
  public:
    std::vector<std::string> lines;
    void addline(const char *text) override { lines.push_back(text); }
};

class fakedebugger : public debuggerview {
  public:
    int refreshes = 0;
    void refreshview() override { refreshes++; }
};

// A temporary folder removed with everything in it.
class tempdir {
  public:
    tempdir();
    ~tempdir();
    tempdir(const tempdir &) = delete;
    tempdir &operator=(const tempdir &) = delete;
    const std::string &path() const { return dir; }
    std::string file(const std::string &name) const { return dir + "/" + name; }

  private:
    std::string dir;
};

// The images of a set's own list, deflated, each filled with its tag byte:
// the tag of image k is base + k. Archives are written with writezip.
std::vector<zipitem> setentries(const romset *set, uint8_t base);

// The last objects the application's factory made.
struct uilog {
    fakeblitter *blitter = nullptr;
    std::vector<int> blitterkinds;
    fakemessages *messages = nullptr;
    fakedebugger *debugger = nullptr;
};
extern uilog madebyui;
uifactory fakeui();

// A fresh application on fresh fakes. The registry starts empty.
struct appfixture {
    fakedesktop desk;
    fakeregistry store;
    std::unique_ptr<CVemraApp> app;

    void make() {
        madebyui = uilog();
        app = std::make_unique<CVemraApp>(desk, store, fakeui());
    }
    // Constructs and runs InitInstance with the words given.
    bool start(const char *cmdline) {
        make();
        return app->InitInstance(cmdline);
    }
    ~appfixture() {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
    }
};

const char settingspath[] = "Software\\Kelpmoor\\vemra\\settings";
const char dipspath[] = "Software\\Kelpmoor\\vemra\\dips";

// Heap allocations counted while countallocations is set (the test program
// replaces operator new).
extern bool countallocations;
extern long allocations;

// Enabled state of the six session commands, in the order start, stop,
// reset, hard reset, debugger, dip switches.
std::string sessionmenu(const fakedesktop &desk);
