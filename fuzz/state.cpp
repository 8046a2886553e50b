// The save state reader: a mode byte, then the bytes of a state file, read
// against a running machine of the set the mode names. A refused state says
// why and changes nothing; an accepted one is taken whole, so writing the
// machine's state again gives back exactly the bytes read; the machine then
// runs a frame from it, and the state it had before loads back.
//
// Mode: bits 0-1 the set (btime, btime2, btimem; 3 is btime), bit 2: the
// trailing CRC-32 is made right first, so that the checks behind it are
// reached by inputs that change anything else.
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "fuzz/statemachine.h"
#include "host/savestate.h"
#include "testsupport/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static statemachine machine;
    if (size < 1) return 0;
    static const char *const names[4] = {"btime", "btime2", "btimem", "btime"};
    uint8_t mode = data[0];
    fuzzcheck(machine.load(names[mode & 3]), "the set did not load: %s",
              machine.desk.lastbox.c_str());
    CVemraApp &app = *machine.app;

    std::vector<uint8_t> state(data + 1, data + size);
    if ((mode & 4) && state.size() >= 4) {
        uint32_t crc = (uint32_t)crc32(0L, state.data(), (uInt)(state.size() - 4));
        for (int i = 0; i < 4; i++)
            state[state.size() - 4 + i] = (uint8_t)(crc >> (8 * i));
    }

    std::vector<uint8_t> before = writestate(app);
    statefields fields{};
    std::string why;
    if (checkstate(state.data(), state.size(), &fields, &why) != 0) {
        fuzzcheck(!why.empty(), "a refusal without a reason");
        fuzzcheck(writestate(app) == before, "a refused state changed the machine");
        return 0;
    }
    applystate(app, fields);
    // A state of format 1 is written again in the format of today.
    if (fields.version == stateversion)
        fuzzcheck(writestate(app) == state, "the state written after a load is not the one read");
    machine.run(1, 0);

    statefields back{};
    fuzzcheck(checkstate(before.data(), before.size(), &back, &why) == 0,
              "the machine's own state is refused: %s", why.c_str());
    applystate(app, back);
    fuzzcheck(writestate(app) == before, "the machine's own state did not load back");
    return 0;
}
