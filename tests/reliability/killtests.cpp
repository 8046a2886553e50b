// A process killed (SIGKILL) at random moments while it saves the settings
// and the DIP switches over and over must leave a configuration file that
// reads whole: every line complete, every value one that a save wrote, and
// the values as one save in its order leaves them (a first stretch from the
// newer set, the rest from the older). The seed of the random moments is
// printed, and VEMRA_KILL_SEED repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/reliability/valuesets.h"

#ifndef VEMRA_SAVER
#error "VEMRA_SAVER names the saver program"
#endif

namespace {

// The native format's text as groups and keys: "group/key" -> value text.
// False when any line is not a section, a key=value pair or blank.
bool parseconf(const std::string &text, std::map<std::string, std::string> *values,
               std::string *why) {
    if (!text.empty() && text.back() != '\n') {
        *why = "the last line is cut";
        return false;
    }
    std::istringstream lines(text);
    std::string line, group;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0 || group.empty()) {
            *why = "a line that is no value: \"" + line + "\"";
            return false;
        }
        (*values)[group + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
}

std::string readtext(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a file holds: for each value in save order, 'A', 'B', or '?'.
std::string labels(const std::map<std::string, std::string> &values) {
    std::string out;
    for (int i = 0; i < 23; i++) {
        auto v = values.find(savedorder[i]);
        if (v == values.end())
            out += '?';
        else if (v->second == std::to_string(savedvalue(valueseta(), i)))
            out += 'A';
        else if (v->second == std::to_string(savedvalue(valuesetb(), i)))
            out += 'B';
        else
            out += '?';
    }
    return out;
}

// How many times the label changes along the save order.
int switches(const std::string &l) {
    int n = 0;
    for (size_t i = 1; i < l.size(); i++)
        n += l[i] != l[i - 1];
    return n;
}

// What one run of the looping saver can leave, from the file it found: its
// first save (of the set first) part done over that file, or, after whole
// saves, the save of one set part done over the other set whole.
bool reachable(const std::string &now, const std::string &before, char first) {
    for (size_t k = 0; k <= now.size(); k++)
        if (now == std::string(k, first) + before.substr(k)) return true;
    return switches(now) <= 1;
}

struct saver {
    pid_t pid = -1;
    int out = -1;
};

saver startsaver(const char *mode, const char *set) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl(VEMRA_SAVER, VEMRA_SAVER, mode, set, (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

bool waitready(const saver &s) {
    pollfd p{s.out, POLLIN, 0};
    char buffer[16] = {};
    return poll(&p, 1, 20000) == 1 && read(s.out, buffer, sizeof buffer - 1) > 0 &&
           std::strncmp(buffer, "ready", 5) == 0;
}

int finish(saver &s) {
    int status = 0;
    waitpid(s.pid, &status, 0);
    close(s.out);
    return status;
}

class killedsave : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *base = getenv("XDG_CONFIG_HOME");
        ASSERT_NE(base, nullptr) << "the test runs with its own XDG_CONFIG_HOME";
        original = base;
        std::string pattern = std::string(base) + "/kills-XXXXXX";
        mkdir(base, 0700);
        std::vector<char> dir(pattern.begin(), pattern.end());
        dir.push_back(0);
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        home = dir.data();
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        conf = home + "/Kelpmoor/vemra.conf";
        const char *given = getenv("VEMRA_KILL_SEED");
        seed = given ? (unsigned)strtoul(given, nullptr, 10) : std::random_device{}();
        std::printf("kill seed %u (VEMRA_KILL_SEED repeats it)\n", seed);
    }
    void TearDown() override {
        if (!original.empty()) setenv("XDG_CONFIG_HOME", original.c_str(), 1);
    }

    // Files beside the configuration file: what killed saves left behind.
    std::string strayfiles() const {
        std::string names;
        for (const auto &e : std::filesystem::directory_iterator(home + "/Kelpmoor"))
            if (e.path().filename() != "vemra.conf" && e.path().filename() != "vemra.conf.lock")
                names += " " + e.path().filename().string();
        return names.empty() ? " none" : names;
    }

    // Kills the looping saver count times at random moments; calls inspect
    // with the labels of the file after each kill, those before it and the
    // set the saver began with.
    template <typename check> void killrepeatedly(int count, check inspect) {
        auto started = std::chrono::steady_clock::now();
        saver initial = startsaver("once", "A");
        ASSERT_EQ(finish(initial), 0) << "the first save failed";
        // A save takes what the disk's syncs take: spread the kills over
        // about one and a half saves, so they fall at every point of one.
        long saveus = (long)std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
        long spread = std::min(std::max(saveus * 3 / 2, 5000L), 500000L);
        std::printf("one save with start-up took %ld us; kills within %ld us\n", saveus, spread);
        std::mt19937 random(seed);
        std::uniform_int_distribution<long> delay(0, spread); // microseconds
        std::string previous(23, 'A');
        for (int i = 0; i < count; i++) {
            // Either set first, so that a first save cut short shows too.
            const char *first = random() % 2 ? "A" : "B";
            saver s = startsaver("loop", first);
            ASSERT_GT(s.pid, 0);
            ASSERT_TRUE(waitready(s)) << "the saver did not start";
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            kill(s.pid, SIGKILL);
            int status = finish(s);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself, status " << status;

            std::string text = readtext(conf), why;
            std::map<std::string, std::string> values;
            ASSERT_TRUE(parseconf(text, &values, &why))
                << "kill " << i << " left a damaged file: " << why << "\n"
                << text;
            std::string l = labels(values);
            ASSERT_EQ(l.find('?'), std::string::npos)
                << "kill " << i << " left values of neither set: " << l << "\n"
                << text;
            inspect(i, l, previous, first[0]);
            previous = l;
        }
    }

    std::string original, home, conf;
    unsigned seed = 0;
};

TEST_F(killedsave, FileIsAlwaysWholeAndInSaveOrder) {
    int whole = 0, midsave = 0;
    killrepeatedly(100, [&](int i, const std::string &l, const std::string &before, char first) {
        // One save writes the values in order, each replacing its file, so a
        // kill in the middle leaves a first stretch of the newer values over
        // what the file held.
        EXPECT_TRUE(reachable(l, before, first))
            << "kill " << i << " left values out of save order: " << l << " from " << before;
        (switches(l) == 0 ? whole : midsave)++;
    });
    std::printf("kills: %d left one whole set, %d a save half done; files beside it:%s\n", whole,
                midsave, strayfiles().c_str());
}

// Each save is a single write of the file: the 17 settings are one save and
// each set's two DIP banks another, so every save reads wholly from one set
// whatever moment the kill came at.
TEST_F(killedsave, FileHoldsEverySaveWhole) {
    const struct {
        size_t first, count;
        const char *what;
    } saves[] = {
        {0, 17, "settings"}, {17, 2, "btime dips"}, {19, 2, "btime2 dips"}, {21, 2, "btimem dips"}};
    killrepeatedly(100, [&](int i, const std::string &l, const std::string &, char) {
        for (const auto &save : saves) {
            std::string part = l.substr(save.first, save.count);
            EXPECT_EQ(switches(part), 0)
                << "kill " << i << " left half a save of the " << save.what << ": " << l;
        }
    });
}

} // namespace
