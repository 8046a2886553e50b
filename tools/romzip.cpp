// romzip: packs ROM images cut out of binary files into a romset archive.
//
//     romzip OUT.zip NAME FILE OFFSET SIZE [NAME FILE OFFSET SIZE ...]
//
// Each group of four makes one deflated entry NAME at the top level of the
// archive, holding SIZE bytes of FILE from OFFSET (both decimal or 0x hex).
// The archive is written under a temporary name and renamed at the end, so a
// failed run leaves no damaged archive behind. Entries carry a fixed date, so
// the same inputs always give the same archive.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zip.h>
#include <zlib.h>

namespace {

struct entry {
    const char *name;
    const char *file;
    unsigned long offset, size;
};

bool number(const char *text, unsigned long *value) {
    if (!*text || *text == '-' || *text == '+') return false;
    errno = 0;
    char *end = nullptr;
    *value = strtoul(text, &end, 0);
    return errno == 0 && *end == 0;
}

bool readslice(const entry &e, std::vector<uint8_t> *bytes) {
    FILE *in = fopen(e.file, "rb");
    if (!in) {
        fprintf(stderr, "romzip: cannot read %s\n", e.file);
        return false;
    }
    bytes->assign(e.size, 0);
    bool ok =
        fseek(in, (long)e.offset, SEEK_SET) == 0 && fread(bytes->data(), 1, e.size, in) == e.size;
    fclose(in);
    if (!ok)
        fprintf(stderr, "romzip: %s has no 0x%lX bytes at offset 0x%lX (for %s)\n", e.file, e.size,
                e.offset, e.name);
    return ok;
}

bool addentry(zipFile zip, const entry &e, const std::vector<uint8_t> &bytes) {
    zip_fileinfo info;
    memset(&info, 0, sizeof info);
    info.tmz_date.tm_year = 2000;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    if (zipOpenNewFileInZip(zip, e.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_BEST_COMPRESSION) != ZIP_OK) {
        fprintf(stderr, "romzip: cannot add %s\n", e.name);
        return false;
    }
    bool ok = zipWriteInFileInZip(zip, bytes.data(), (unsigned)bytes.size()) == ZIP_OK;
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    if (!ok) fprintf(stderr, "romzip: cannot write %s\n", e.name);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 6 || (argc - 2) % 4 != 0) {
        fprintf(stderr,
                "usage: romzip OUT.zip NAME FILE OFFSET SIZE [NAME FILE OFFSET SIZE ...]\n");
        return 2;
    }
    std::vector<entry> entries;
    for (int i = 2; i < argc; i += 4) {
        entry e{argv[i], argv[i + 1], 0, 0};
        if (!number(argv[i + 2], &e.offset) || !number(argv[i + 3], &e.size) || e.size == 0) {
            fprintf(stderr, "romzip: bad offset or size for %s\n", e.name);
            return 2;
        }
        entries.push_back(e);
    }

    std::string path = argv[1];
    std::string temporary = path + ".tmp";
    zipFile zip = zipOpen(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        fprintf(stderr, "romzip: cannot create %s\n", temporary.c_str());
        return 1;
    }
    bool ok = true;
    for (const entry &e : entries) {
        std::vector<uint8_t> bytes;
        ok = readslice(e, &bytes) && addentry(zip, e, bytes);
        if (!ok) break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        if (ok) fprintf(stderr, "romzip: cannot finish %s\n", temporary.c_str());
        ok = false;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "romzip: cannot rename %s to %s\n", temporary.c_str(), path.c_str());
        ok = false;
    }
    if (!ok) {
        remove(temporary.c_str());
        return 1;
    }
    return 0;
}
