#include "host/files.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderof(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameof(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string randomletters() {
    thread_local std::mt19937_64 generator{std::random_device{}() ^
                                           ((uint64_t)getpid() << 32 ^ (uint64_t)time(nullptr))};
    std::string six;
    for (int i = 0; i < 6; i++)
        six += letters[generator() % (sizeof letters - 1)];
    return six;
}

// Temporary files of earlier saves of the same target whose writer is gone:
// a live writer holds a lock on its file, and one made in the last seconds
// may not have taken its lock yet.
const int leftoverage = 10;
void clearleftovers(const std::string &path) {
    std::string folder = folderof(path);
    DIR *d = opendir(folder.c_str());
    if (!d) return;
    std::string target = nameof(path);
    while (dirent *e = readdir(d)) {
        if (!istemporaryof(target, e->d_name)) continue;
        std::string leftover = folder + "/" + e->d_name;
        int fd = open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat s {};
        bool old =
            fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && s.st_mtime + leftoverage < time(nullptr);
        if (old && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(leftover.c_str());
        close(fd);
    }
    closedir(d);
}

// A device or a FIFO that stands at the target: opened for writing as it
// is. A FIFO without a reader refuses a non-blocking open; one that gets a
// reader within a second is taken.
int opendirect(const std::string &path, safefile *f, std::string *error) {
    int fd = -1;
    for (int waited = 0;; waited += 10) {
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO || waited >= 1000) break;
        usleep(10000);
    }
    if (fd < 0) {
        *error = "cannot write " + path + ": " +
                 (errno == ENXIO ? std::string("no program reads the FIFO") : strerror(errno));
        return 1;
    }
    struct stat s {};
    if (fstat(fd, &s) != 0 || !(S_ISCHR(s.st_mode) || S_ISFIFO(s.st_mode))) {
        // Replaced by something else since it was looked at.
        close(fd);
        *error = "cannot write " + path + ": it changed while being opened";
        return 1;
    }
    // Writes wait for a slow reader rather than fail.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f->file = fdopen(fd, "wb");
    if (!f->file) {
        *error = "cannot write " + path + ": " + strerror(errno);
        close(fd);
        return 1;
    }
    f->direct = true;
    return 0;
}

} // namespace

bool istemporaryof(const std::string &target, const std::string &name) {
    const std::string head = "." + nameof(target) + ".";
    if (name.size() != head.size() + 6 + 4) return false;
    if (name.compare(0, head.size(), head) != 0) return false;
    if (name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
    for (size_t i = head.size(); i < head.size() + 6; i++)
        if (!strchr(letters, name[i]) || !name[i]) return false;
    return true;
}

int safecreate(const std::string &path, safefile *f, std::string *error, bool makefolders) {
    f->path = path;
    f->file = nullptr;
    f->direct = false;
    f->temporary.clear();
    struct stat target {};
    if (stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            *error = "cannot write " + path + ": it is a folder";
            return 1;
        }
        if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)) return opendirect(path, f, error);
        if (!S_ISREG(target.st_mode)) {
            *error =
                "cannot write " + path + ": it is not a regular file, a character device or a FIFO";
            return 1;
        }
    }
    std::string folder = folderof(path);
    std::error_code ec;
    if (makefolders) std::filesystem::create_directories(folder, ec);
    clearleftovers(path);
    int fd = -1;
    int saved = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        f->temporary = folder + "/." + nameof(path) + "." + randomletters() + ".tmp";
        fd = open(f->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        saved = errno;
        if (fd < 0 && saved != EEXIST) break;
    }
    if (fd >= 0) {
        // Held until the file is renamed or removed: a lock tells later
        // saves that this one still runs.
        flock(fd, LOCK_EX | LOCK_NB);
        f->file = fdopen(fd, "wb");
        saved = errno;
        if (f->file) return 0;
        close(fd);
        unlink(f->temporary.c_str());
    }
    *error = "cannot write " + path + ": " + strerror(saved);
    return 1;
}

int safepublish(safefile *f, std::string *error) {
    if (!f->file) {
        *error = "cannot write " + f->path + ": it is not open";
        return 1;
    }
    if (fflush(f->file) != 0) {
        *error = "cannot write " + f->path + ": " + strerror(errno);
        return 1;
    }
    if (f->direct) return 0;
    if (rename(f->temporary.c_str(), f->path.c_str()) != 0) {
        *error = "cannot write " + f->path + ": " + strerror(errno);
        return 1;
    }
    f->temporary.clear();
    f->direct = true;
    return 0;
}

int safecommit(safefile *f, bool written, std::string *error, bool replace, bool sync) {
    if (!f->file) {
        *error = "cannot write " + f->path + ": it is not open";
        return 1;
    }
    int saved = EIO;
    bool ok = written && !ferror(f->file);
    if (f->direct) {
        // A write that failed left its reason (a full device, a reader
        // gone) in errno, as nothing ran since.
        if (ferror(f->file) && errno) saved = errno;
        if (fflush(f->file) != 0) {
            ok = false;
            saved = errno;
        }
        if (fclose(f->file) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        f->file = nullptr;
        if (ok) return 0;
        *error = "cannot write " + f->path + ": " + strerror(saved);
        return 1;
    }
    if (ok && (fflush(f->file) != 0 || (sync && fsync(fileno(f->file)) != 0))) {
        ok = false;
        saved = errno;
    }
    // Renamed while the lock is held, so that no other save takes the file
    // for a leftover. A link never replaces a file.
    if (ok && !replace) {
        if (link(f->temporary.c_str(), f->path.c_str()) == 0) {
            unlink(f->temporary.c_str());
        } else if (errno == EEXIST) {
            return 2;
        } else {
            // A file system without hard links: a name seen free is taken.
            struct stat s {};
            if (lstat(f->path.c_str(), &s) == 0) return 2;
            if (rename(f->temporary.c_str(), f->path.c_str()) != 0) {
                ok = false;
                saved = errno;
            }
        }
    } else if (ok && rename(f->temporary.c_str(), f->path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) unlink(f->temporary.c_str());
    if (fclose(f->file) != 0 && ok) {
        // The data were synced before the rename; a failing close loses nothing.
    }
    f->file = nullptr;
    if (ok && sync) {
        int dir = open(folderof(f->path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    if (ok) return 0;
    *error = "cannot write " + f->path + ": " + strerror(saved);
    return 1;
}

void safeabandon(safefile *f) {
    if (!f->file) return;
    if (!f->direct) unlink(f->temporary.c_str());
    fclose(f->file);
    f->file = nullptr;
}

int writewholefile(const std::string &path, const void *data, size_t size, std::string *error,
                   bool sync) {
    safefile f;
    if (safecreate(path, &f, error) != 0) return 1;
    bool written = size == 0 || fwrite(data, 1, size, f.file) == size;
    return safecommit(&f, written, error, true, sync);
}

namespace {

// What the checks of a file to read say: kept in one place, as callers and
// tests read them.
std::string notregular(const std::string &path) { return path + " is not a regular file"; }
std::string toolarge(const std::string &path, size_t limit) {
    return path + " is too large (more than " + std::to_string(limit) + " bytes)";
}

// 0: st is a regular file of at most limit bytes; else 1 with *why.
int checkstat(const struct stat &st, const std::string &path, size_t limit, std::string *why) {
    if (!S_ISREG(st.st_mode)) {
        *why = notregular(path);
        return 1;
    }
    if ((uint64_t)st.st_size > limit) {
        *why = toolarge(path, limit);
        return 1;
    }
    return 0;
}

} // namespace

int checkregularfile(const std::string &path, size_t limit, std::string *why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        *why = "cannot read " + path + ": " + strerror(errno);
        return -1;
    }
    return checkstat(st, path, limit, why);
}

int readregularfile(const std::string &path, size_t limit, std::vector<uint8_t> *data,
                    std::string *why) {
    data->clear();
    // Non-blocking, so that opening a FIFO with no writer returns at once.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot read " + path + ": " + strerror(errno);
        return 1;
    }
    struct stat s {};
    if (fstat(fd, &s) != 0) {
        *why = "cannot read " + path + ": " + strerror(errno);
        close(fd);
        return 1;
    }
    if (checkstat(s, path, limit, why) != 0) {
        close(fd);
        return 1;
    }
    data->reserve((size_t)s.st_size);
    uint8_t chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *why = "cannot read " + path + ": " + strerror(errno);
            close(fd);
            data->clear();
            return 1;
        }
        if (got == 0) break;
        if (data->size() + (size_t)got > limit) {
            // It grew while being read.
            close(fd);
            data->clear();
            *why = toolarge(path, limit);
            return 1;
        }
        data->insert(data->end(), chunk, chunk + got);
    }
    close(fd);
    return 0;
}
