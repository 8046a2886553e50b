// Many frames of the test romset in vemra-headless with random inputs: the
// run ends without an error, and its memory stays flat. The peak anonymous
// resident size (heap and stacks) over the second half of a run of all the
// frames is compared with that of a run that stops after the warm-up, both
// with the same inputs, so anything that grows with the frames shows as the
// difference. The whole
// resident size would also count the mapped pages of the program's files,
// which the kernel maps in more or fewer at a time as the machine's load
// varies (a few hundred KiB either way).
//
// VEMRA_SOAK_FRAMES sets the length (default 50,000; the long label runs a
// million); VEMRA_SOAK_SEED repeats the inputs of an earlier run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef VEMRA_HEADLESS
#error "VEMRA_HEADLESS names vemra-headless"
#endif
#ifndef VEMRA_ROMS
#error "VEMRA_ROMS names the folder of the test romset"
#endif

namespace {

const char *const inputs[9] = {"coina", "coinb", "start1", "start2", "up1",
                               "down1", "left1", "right1", "button1"};

// Random presses over the frames: coins and starts now and then, the
// joystick and the button held for stretches.
std::string randomkeys(unsigned seed, unsigned frames) {
    std::mt19937 random(seed);
    std::string script;
    unsigned ranges = 150 + frames / 2000;
    if (ranges > 600) ranges = 600;
    for (unsigned r = 0; r < ranges; r++) {
        int input = (int)(random() % 9);
        unsigned first = (unsigned)(random() % frames);
        unsigned length = input < 4 ? 1 + random() % 3 : 1 + random() % 240;
        unsigned last = first + length < frames ? first + length : frames - 1;
        if (!script.empty()) script += ",";
        script +=
            std::string(inputs[input]) + "@" + std::to_string(first) + "-" + std::to_string(last);
    }
    return script;
}

struct run {
    int status = -1;
    long peakkb = 0;  // the largest RssAnon of the second half of the run
    long maxrss = 0;  // ru_maxrss, files included
    std::string last; // the last line printed
};

// RssAnon of a running process in KiB, 0 once it is gone.
long anonkb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return strtol(line.c_str() + 8, nullptr, 10);
    return 0;
}

run headless(const std::string &set, unsigned frames, const std::string &keys) {
    int fds[2];
    run r;
    if (pipe(fds) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::string count = std::to_string(frames);
        execl(VEMRA_HEADLESS, VEMRA_HEADLESS, "-roms", VEMRA_ROMS, "-romset", set.c_str(),
              "-frames", count.c_str(), "-keys", keys.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    // Sampled every few milliseconds until the program closes its output:
    // what grows with the frames is largest at the end, where the samples
    // are as dense as anywhere.
    std::string out;
    char buffer[512];
    std::vector<long> samples;
    for (;;) {
        samples.push_back(anonkb(pid));
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 5) == 0) continue;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, (size_t)n);
    }
    close(fds[0]);
    // Loading the set unpacks its archives into buffers that are freed
    // again; a sample may or may not catch them, so only the frames count.
    for (size_t i = samples.size() / 2; i < samples.size(); i++)
        if (samples[i] > r.peakkb) r.peakkb = samples[i];
    struct rusage usage {};
    wait4(pid, &r.status, 0, &usage);
    r.maxrss = usage.ru_maxrss;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    r.last = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
    return r;
}

class soak : public ::testing::TestWithParam<const char *> {};

TEST_P(soak, RandomInputsEndCleanWithFlatMemory) {
    std::string set = GetParam();
    if (access((std::string(VEMRA_ROMS) + "/" + set + ".zip").c_str(), R_OK) != 0 ||
        access(VEMRA_HEADLESS, X_OK) != 0)
        GTEST_SKIP() << "the test romset or vemra-headless is not built";
    const char *given = getenv("VEMRA_SOAK_FRAMES");
#ifdef VEMRA_SANITIZED
    const unsigned defaultframes = 20000; // the sanitizers make each frame far slower
#else
    const unsigned defaultframes = 50000;
#endif
    unsigned frames = given ? (unsigned)strtoul(given, nullptr, 10) : defaultframes;
    ASSERT_GE(frames, 1000u);
    const char *seedtext = getenv("VEMRA_SOAK_SEED");
    unsigned seed = seedtext ? (unsigned)strtoul(seedtext, nullptr, 10) : std::random_device{}();
    std::printf("soak %s: %u frames, seed %u (VEMRA_SOAK_SEED repeats it)\n", set.c_str(), frames,
                seed);
    std::string keys = randomkeys(seed, frames);

    unsigned warmup = frames / 10;
    run shortrun = headless(set, warmup, keys);
    ASSERT_TRUE(WIFEXITED(shortrun.status) && WEXITSTATUS(shortrun.status) == 0)
        << "the warm-up run failed (status " << shortrun.status << "): " << shortrun.last;
    run longrun = headless(set, frames, keys);
    ASSERT_TRUE(WIFEXITED(longrun.status) && WEXITSTATUS(longrun.status) == 0)
        << "the run failed (status " << longrun.status << "): " << longrun.last;
    EXPECT_EQ(longrun.last.rfind("frames=" + std::to_string(frames) + " ", 0), 0u) << longrun.last;

#ifdef VEMRA_SANITIZED
    std::printf("the resident size is not judged under the sanitizers\n");
    return;
#endif
    // Allocator and page granularity leave some slack; a few bytes a frame
    // over the rest of the run would not fit in it.
    long growth = longrun.peakkb - shortrun.peakkb;
    std::printf("peak anonymous resident: %ld KiB after %u frames, %ld KiB after %u (whole "
                "resident size %ld and %ld KiB)\n",
                shortrun.peakkb, warmup, longrun.peakkb, frames, shortrun.maxrss, longrun.maxrss);
    ASSERT_GT(shortrun.peakkb, 0) << "no RssAnon in /proc/PID/status";
    EXPECT_LE(growth, 192) << "the peak grew by " << growth << " KiB from frame " << warmup
                           << " to frame " << frames;
}

INSTANTIATE_TEST_SUITE_P(sets, soak, ::testing::Values("btime", "btime2", "btimem"));

} // namespace
