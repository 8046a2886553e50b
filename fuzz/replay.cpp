// Runs a fuzz target's body without libFuzzer: every file named, and every
// file in every folder named (in name order), is handed to
// LLVMFuzzerTestOneInput once. A broken property aborts, so the exit status
// tells. The ordinary test run uses it to replay the seeds and the inputs
// kept from findings.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            for (const auto &entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file()) files.push_back(entry.path().string());
        } else if (std::filesystem::exists(argv[i], error)) {
            files.push_back(argv[i]);
        } else {
            std::fprintf(stderr, "replay: no such input %s\n", argv[i]);
            return 2;
        }
    }
    // Replaying nothing would pass without checking anything.
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 3;
    }
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
        std::vector<uint8_t> data;
        if (!readfile(file, &data)) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 2;
        }
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), data.size());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
