// Shared by the fuzz targets, their seed generator and the reliability tests:
// a scratch folder per process and small file and zip writers. Their desktop,
// registry and blitter are the fakes of platform/fake and video/fake (the
// quiet desktop, so that a target or a long run stays flat in memory however
// many times it is called).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fakeplatform.h"
#include "video/fake/memblitter.h"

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

// What no reader of vemra takes, each kind named name in a folder of its own
// below folder: a FIFO, a folder, a character device (made with mknod, as
// /dev/zero is; left out where mknod is not permitted, *nodevice then set),
// a symbolic link to /dev/zero, and a sparse file one byte over limit. why
// is what the reader says after the path.
struct oddfile {
    std::string kind, path, why;
};
std::vector<oddfile> oddfiles(const std::string &folder, const std::string &name, uint64_t limit,
                              bool *nodevice);

// Cuts data at the first occurrence of mark: the part before and the part
// after. Without the mark the whole input is the first part.
void splitat(const uint8_t *data, size_t size, const std::string &mark, std::string *first,
             std::string *second);

// Between the clone's and the parent's archive in a loaderpair input.
inline constexpr char pairmark[] = "\n--vemra-parent-archive--\n";

// The memory blitter for the fuzz targets and long runs: a colour index
// outside the table aborts, since the board has 16 entries and the table 256.
class checkedblitter : public memblitter {
  public:
    void setcolor(int index, uint8_t r, uint8_t g, uint8_t b) override {
        if (index < 0 || index > 255) abort();
        memblitter::setcolor(index, r, g, b);
    }
    void getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) override {
        if (index < 0 || index > 255) abort();
        memblitter::getcolor(index, r, g, b);
    }
};

// The images of a set's own list, byte i of image k being fill(k, i).
std::vector<zipitem> setimages(const romset *set,
                               const std::function<uint8_t(int image, unsigned i)> &fill);
