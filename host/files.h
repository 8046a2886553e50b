// Files as every save and every reader of vemra handles them.
//
// A save is written to a temporary file of a unique name in the target's
// own folder (created exclusively, never through a symbolic link), flushed
// to the disk and renamed over the target, so that the target is always one
// whole file: the old one or the new one. Temporary files that a killed run
// left behind are removed by the next save of the same name (once they are
// ten seconds old: a live save holds a lock on its own).
//
//     safefile f;
//     if (safecreate(path, &f, &error) != 0) ...   // "cannot write PATH: why"
//     fwrite(data, 1, size, f.file);
//     safecommit(&f, true, &error);                // or safeabandon(&f)
//
// A target that is a character device or a FIFO (/dev/null, a pipe a
// program reads) is written straight to, as every Unix tool writes to it,
// never replaced by a file; a folder is refused.
//
// A reader takes only regular files (a FIFO or a device would block, a
// folder is nothing to read) of a bounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct safefile {
    std::string path, temporary;
    FILE *file = nullptr; // open while the save runs
    bool direct = false;  // written straight to a device or FIFO: no temporary
};

// Makes the temporary file, and the folders first when makefolders is
// true; or opens a device or FIFO target itself (a FIFO once a program
// reads it, waiting at most a second for one). Returns 0, or 1 with *error
// ("cannot write PATH: reason", "cannot write PATH: it is a folder").
int safecreate(const std::string &path, safefile *f, std::string *error, bool makefolders = true);
// Flushes, syncs (when sync is true) and renames into place when written is
// true and nothing failed; else removes the temporary file. Returns 0, or 1
// with *error. With replace false an existing file is never replaced: 2
// then says the name is taken, the temporary file kept for another path.
// A device or FIFO is flushed and closed (nothing to sync or rename).
int safecommit(safefile *f, bool written, std::string *error, bool replace = true,
               bool sync = true);
// For a file read while it grows (a trace): flushes it and, the first time,
// renames the temporary into place, so that what is written is under its
// name from then on; later writes go straight to it. Returns 0, or 1 with
// *error.
int safepublish(safefile *f, std::string *error);
// Removes the temporary file of a save that is not finished; nothing when
// none is open.
void safeabandon(safefile *f);

// A whole file in one save. Returns 0, or 1 with *error.
int writewholefile(const std::string &path, const void *data, size_t size, std::string *error,
                   bool sync = true);

// The temporary names a save of path uses: the folder, ".NAME." and ".tmp"
// around six random characters.
bool istemporaryof(const std::string &path, const std::string &name);

// Reads a regular file of at most limit bytes. Returns 0, or 1 with *why,
// the whole reason with the path: "cannot read PATH: reason",
// "PATH is not a regular file", "PATH is too large (more than N bytes)".
int readregularfile(const std::string &path, size_t limit, std::vector<uint8_t> *data,
                    std::string *why);
// The same checks by the path alone (following links), without opening it:
// 0 a regular file of at most limit bytes; 1 with *why as readregularfile
// words it; -1 with *why ("cannot read PATH: reason") where nothing is there
// to look at.
int checkregularfile(const std::string &path, size_t limit, std::string *why);
