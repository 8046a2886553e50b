/*
 * Provides the scratch folder, file and archive helpers, and sample inputs for tests. The scratch
 * folder is made on the first call to scratchdir, after folders left by dead processes are cleared
 * away, and is removed at normal exit. zipbytes builds on it: it writes an archive there, reads it
 * back and deletes it. Most failures come back as false, an empty result or a missing item, but
 * failing to make the scratch folder aborts.
 */
#include "testsupport/support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <zip.h>

#include "games/games.h"

namespace {

// A run that found something ends without its exit handlers: the folders of
// processes that are gone are removed by the next one.
void removestale(const std::string &base) {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(base, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("vemra-fuzz-", 0) != 0) continue;
        // The number starts after the 11-character prefix and strtol stops at the next dash. A
        // name without digits gives 0, which must not reach kill, where 0 means the caller's whole
        // process group.
        long pid = strtol(name.c_str() + 11, nullptr, 10);
        // Signal 0 sends nothing and only tests for the process. Just ESRCH proves it gone; a
        // process of another user gives EPERM and keeps its folder.
        if (pid > 0 && kill((pid_t)pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

std::string makescratch() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // TMPDIR counts only when /dev/shm is not writable; /tmp is the last choice.
    if (const char *tmp = getenv("TMPDIR"); tmp && access("/dev/shm", W_OK) != 0) base = tmp;
    removestale(base);
    std::string pattern = base + "/vemra-fuzz-" + std::to_string(getpid()) + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a closing
    // zero. The process id in the name is what removestale reads in later runs.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        perror("mkdtemp");
        abort();
    }
    return name.data();
}

std::string *scratch;

void removescratch() {
    std::error_code ignored;
    if (scratch) std::filesystem::remove_all(*scratch, ignored);
}

} // namespace

const std::string &scratchdir() {
    if (!scratch) {
        // The string is never deleted, so it is still valid when removescratch runs at exit.
        scratch = new std::string(makescratch());
        atexit(removescratch);
    }
    return *scratch;
}

bool writefile(const std::string &path, const void *data, size_t size) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    // fclose comes first so that the file is closed even after a short write, and because buffered
    // data may fail to reach the file only here.
    return fclose(f) == 0 && ok;
}

bool writefile(const std::string &path, const std::string &text) {
    return writefile(path, text.data(), text.size());
}

bool readfile(const std::string &path, std::vector<uint8_t> *data) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    // Cleared only once the file is open: if opening fails, the caller's old contents remain.
    // After a read error the bytes read so far stay, with false returned.
    data->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        data->insert(data->end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool writezip(const std::string &path, const std::vector<zipitem> &items) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const zipitem &item : items) {
        zip_fileinfo fileinfo;
        // Zeroing also sets the month, which minizip counts from 0, and the time: each entry is
        // dated 1 January 2000, 00:00:00.
        std::memset(&fileinfo, 0, sizeof fileinfo);
        // A fixed date keeps the same items giving the same bytes.
        fileinfo.tmz_date.tm_year = 2000;
        fileinfo.tmz_date.tm_mday = 1;
        if (zipOpenNewFileInZip(zip, item.name.c_str(), &fileinfo, nullptr, 0, nullptr, 0, nullptr,
                                item.deflate ? Z_DEFLATED : 0,
                                item.deflate ? Z_DEFAULT_COMPRESSION : 0) != ZIP_OK) {
            ok = false;
            break;
        }
        // An empty item skips the write but still gets its entry. After a failed write the entry
        // is closed before the loop ends, and the archive is closed on each path.
        if (!item.data.empty() &&
            zipWriteInFileInZip(zip, item.data.data(), (unsigned)item.data.size()) != ZIP_OK)
            ok = false;
        if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
        if (!ok) break;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    return ok;
}

std::vector<uint8_t> zipbytes(const std::vector<zipitem> &items) {
    std::string path = scratchdir() + "/zipbytes.zip";
    std::vector<uint8_t> bytes;
    if (!writezip(path, items) || !readfile(path, &bytes)) bytes.clear();
    unlink(path.c_str());
    return bytes;
}

void splitat(const uint8_t *data, size_t size, const std::string &mark, std::string *first,
             std::string *second) {
    std::string all(reinterpret_cast<const char *>(data), size);
    // Only the first mark cuts; a later one stays inside the second part.
    size_t at = all.find(mark);
    if (at == std::string::npos) {
        *first = all;
        second->clear();
        return;
    }
    *first = all.substr(0, at);
    *second = all.substr(at + mark.size());
}

std::vector<zipitem> setimages(const romset *set,
                               const std::function<uint8_t(int image, unsigned i)> &fill) {
    std::vector<zipitem> items;
    // The list ends at the first entry without a name, or after 16 entries.
    for (int k = 0; k < 16 && set->roms[k].name; k++) {
        zipitem item;
        item.name = set->roms[k].name;
        item.data.resize(set->roms[k].size);
        for (unsigned i = 0; i < item.data.size(); i++)
            item.data[i] = fill(k, i);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<oddfile> oddfiles(const std::string &folder, const std::string &name, uint64_t limit,
                              bool *nodevice) {
    std::vector<oddfile> made;
    // Gives each kind its own folder, so that all of them can carry the same file name.
    auto place = [&](const char *kind) {
        std::string sub = folder + "/" + kind;
        std::error_code ec;
        std::filesystem::create_directories(sub, ec);
        return sub + "/" + name;
    };
    const std::string notregular = " is not a regular file";
    std::string path = place("fifo");
    // A kind that cannot be made is left out of the result. That includes a path that already
    // exists from an earlier call with the same folder.
    if (mkfifo(path.c_str(), 0600) == 0) made.push_back({"fifo", path, notregular});
    path = place("folder");
    if (mkdir(path.c_str(), 0700) == 0) made.push_back({"folder", path, notregular});
    path = place("device");
    *nodevice = mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0;
    if (!*nodevice) made.push_back({"device", path, notregular});
    path = place("zerolink");
    if (symlink("/dev/zero", path.c_str()) == 0)
        made.push_back({"link to /dev/zero", path, notregular});
    path = place("large");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Extending the empty file makes it sparse: a limit of 100 gives 101 bytes without writing
    // data. The descriptor is closed below even if this fails.
    if (fd >= 0 && ftruncate(fd, (off_t)limit + 1) == 0)
        made.push_back({"over the limit", path,
                        " is too large (more than " + std::to_string(limit) + " bytes)"});
    if (fd >= 0) close(fd);
    return made;
}
