// vemra-headless run as a program: its exit code and what it printed, each
// stream in a file of its own until it has ended.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/e2e.h"

namespace {

std::string readandremove(const std::string &path) {
    std::string bytes = readfile(path);
    std::remove(path.c_str());
    return bytes;
}

// A new empty file in the case's temporary folder.
std::string tempfile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "headless-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    return fd >= 0 ? pattern : std::string();
}

} // namespace

std::string readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string headlessresult::crc() const {
    size_t at = out.rfind("crc=");
    return code == 0 && at != std::string::npos ? out.substr(at + 4, 8) : "failed: " + out + err;
}

headlessresult runvemraheadless(const std::string &arguments) {
    headlessresult r;
    std::string out = tempfile(), err = tempfile();
    if (out.empty() || err.empty()) {
        r.err = "no temporary file for the output";
        return r;
    }
    // A run that hangs ends as a failure instead of stopping the suite.
    std::string command = std::string("timeout 120 '") + VEMRA_HEADLESS + "' " + arguments + " >'" +
                          out + "' 2>'" + err + "'";
    int status = system(command.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readandremove(out);
    r.err = readandremove(err);
    return r;
}
