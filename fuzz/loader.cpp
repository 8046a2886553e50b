// The romset loader on arbitrary archive bytes as the parent set's archive:
// the input is btime.zip.
#include "fuzz/loadercommon.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    allocateregions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!writefile(scratchdir() + "/btime.zip", data, size)) std::abort();
    checkedload(setnamed("btime"));
    return 0;
}
