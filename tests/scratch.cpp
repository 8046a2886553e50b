// Every test case gets folders of its own: the configuration, data, cache,
// state and runtime homes and TMPDIR point into a fresh folder while the case
// runs, and programs it starts inherit them. ctest runs the cases of one test
// program in parallel, so a folder per program would let cases race on the
// settings file. Linked into every test program; a Qt test that sets
// QSettings' paths itself still reads its folder from here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

const char *const variables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME",  "XDG_RUNTIME_DIR", "TMPDIR"};
const char *const folders[] = {"config", "data", "cache", "state", "runtime", "tmp"};

class scratchfolders : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vemra-case-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) {
            std::perror("vemra tests: mkdtemp");
            std::abort();
        }
        m_root = name.data();
        m_saved.clear();
        for (size_t i = 0; i < std::size(variables); i++) {
            const char *old = getenv(variables[i]);
            m_saved.emplace_back(old != nullptr, old ? old : "");
            std::string folder = m_root + "/" + folders[i];
            // The runtime folder must be private, or Qt refuses it.
            if (mkdir(folder.c_str(), 0700) != 0) {
                std::perror("vemra tests: mkdir");
                std::abort();
            }
            setenv(variables[i], folder.c_str(), 1);
        }
    }

    void OnTestEnd(const ::testing::TestInfo &info) override {
        for (size_t i = 0; i < m_saved.size(); i++) {
            if (m_saved[i].first)
                setenv(variables[i], m_saved[i].second.c_str(), 1);
            else
                unsetenv(variables[i]);
        }
        // A failed case's folders stay, for a look at what it left.
        if (info.result() && info.result()->Failed()) {
            std::printf("scratch folders of this case kept in %s\n", m_root.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string m_root;
    std::vector<std::pair<bool, std::string>> m_saved;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new scratchfolders);
    return true;
}();

} // namespace
