// Shared by the fuzz targets, their seed generator and the reliability tests:
// a scratch folder per process, small file and zip writers, a blitter that
// draws into plain memory and a desktop that keeps nothing, so that a target
// or a long run stays flat in memory however many times it is called.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "video/blitter.h"

struct romset;

// A folder of this process's own, made once (in /dev/shm when it exists) and
// removed at exit.
const std::string &scratchdir();

bool writefile(const std::string &path, const void *data, size_t size);
bool writefile(const std::string &path, const std::string &text);
bool readfile(const std::string &path, std::vector<uint8_t> *data);

struct zipitem {
    std::string name;
    std::vector<uint8_t> data;
    bool deflate = false;
};

// Writes the archive with minizip's zip API; false when any step fails.
bool writezip(const std::string &path, const std::vector<zipitem> &items);
// The same archive as bytes, for inputs that carry whole archives.
std::vector<uint8_t> zipbytes(const std::vector<zipitem> &items);

// Cuts data at the first occurrence of mark: the part before and the part
// after. Without the mark the whole input is the first part.
void splitat(const uint8_t *data, size_t size, const std::string &mark, std::string *first,
             std::string *second);

// Between the clone's and the parent's archive in a loaderpair input.
inline constexpr char pairmark[] = "\n--vemra-parent-archive--\n";

// The set of that name in the games table, or null.
const romset *setnamed(const char *name);

// A blitter over exactly 65,536 bytes of heap, so a write past the frame
// shows under AddressSanitizer, with a plain 8-bit palette.
class memblitter : public blitter {
  public:
    memblitter();
    ~memblitter() override;
    memblitter(const memblitter &) = delete;
    memblitter &operator=(const memblitter &) = delete;

    int init(int width, int height, int colours, windowhandle window) override;
    void shutdown() override {}
    void setcolor(int index, uint8_t r, uint8_t g, uint8_t b) override;
    void getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) override;
    void updaterect() override {}
    uint8_t *framestart() override { return frame; }
    void blit() override { blits++; }
    void savepalette(palettecopy **out) override { *out = nullptr; }
    void restorepalette(const palettecopy *) override {}

    uint8_t *frame;
    uint8_t palette[256][3] = {};
    unsigned long blits = 0;
};

// A desktop that answers without keeping anything: boxes and titles are only
// counted, the keys are a bit mask the caller sets, and the counter advances
// a fixed step per read.
class quietdesktop : public desktop {
  public:
    unsigned long boxes = 0, titles = 0;
    std::string lastbox; // text of the last box shown
    // Virtual-key code -> held; keyheld(code) below.
    bool held[256] = {};
    int64_t now = 0, step = 1000;
    std::string currentdir = "/";

    void messagebox(const char *text, const char *caption, unsigned flags) override;
    void settitle(const char *) override { titles++; }
    void enablecommand(unsigned, bool) override {}
    void checkcommand(unsigned, bool) override {}
    int keystate(int vkey) override { return vkey >= 0 && vkey < 256 && held[vkey]; }
    int64_t perffrequency() override { return 1000000000; }
    int64_t perfcounter() override { return now += step; }
    void sleepuntil(int64_t until) override { now = until > now ? until : now; }
    void wakeidle() override {}
    bool openfile(const char *, const char *const *, const char *, char *, size_t) override {
        return false;
    }
    bool modulefilename(char *result, size_t size) override;
    bool currentdirectory(char *result, size_t size) override;
    bool fullpathname(const char *path, char *result, size_t size) override;
    void createmainframe() override {}
    void movemainframe(int, int) override {}
    void setclientsize(int, int) override {}
    void showmainframe() override {}
    windowhandle mainwindow() override { return this; }
};

// The images of a set's own list, byte i of image k being fill(k, i).
std::vector<zipitem> setimages(const romset *set,
                               const std::function<uint8_t(int image, unsigned i)> &fill);
