/*
 * Finds the process's paths through std::filesystem, taking errors as codes so that a failed
 * lookup returns false. Each result then goes through copyout, which writes the whole text or
 * nothing.
 */
#include "platform/paths.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool copyout(const std::string &text, char *result, size_t size) {
    // The extra byte is the NUL: "/tmp" needs a size of at least 5.
    if (!result || text.size() + 1 > size) return false;
    memcpy(result, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

bool programfilename(char *result, size_t size) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    return copyout(exe.string(), result, size);
}

bool workingdirectory(char *result, size_t size) {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) return false;
    return copyout(cwd.string(), result, size);
}

bool absolutepath(const char *path, char *result, size_t size) {
    if (!path || !*path) return false;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) return false;
    // This works on the text alone: "/a/../b" becomes "/b" even where "a" is a symbolic link.
    full = full.lexically_normal();
    // "roms/" and "roms/." name the folder itself, without a trailing '/'.
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    return copyout(full.string(), result, size);
}
