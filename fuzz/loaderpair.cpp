// The romset loader on a clone's pair of archives from one input: a selector
// byte (even: btime2, odd: btimem), then the clone's archive, the mark, and
// the parent's btime.zip. Without the mark the parent's archive is empty.
#include "fuzz/loadercommon.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    allocateregions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const romset *set = setnamed(data[0] & 1 ? "btimem" : "btime2");
    std::string clone, parent;
    splitat(data + 1, size - 1, pairmark, &clone, &parent);
    const std::string &dir = scratchdir();
    if (!writefile(dir + "/" + set->name + ".zip", clone) || !writefile(dir + "/btime.zip", parent))
        std::abort();
    checkedload(set);
    return 0;
}
