// The debugger's field reading and the commands that use it, on arbitrary
// field texts, against a small machine loaded once through the session. The
// number read must match an independent reading of the rule ("$" or "0x"
// first selects base 16, then strtol's white space, sign and digits, results
// saturating to the signed 32-bit range); jump shows that address, step runs
// at least that many cycles, and break reports the address it wanted.
//
// Input: a selector byte (bit 0: the sound CPU's tab; bits 1-3: view up,
// view down, reset first), then the field text.
#include <cstring>
#include <string>

#include "debug/debugger.h"
#include "host/log.h"
#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "testsupport/check.h"
#include "testsupport/support.h"

namespace {

bool digitof(char c, int base, int *value) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'z' ? c - 'a' + 10
            : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                   : 99;
    *value = d;
    return d < base;
}

bool referencefield(const std::string &text, int32_t *out) {
    if (text.empty()) return false;
    const char *s = text.c_str();
    int base = 10;
    if (s[0] == '$') {
        s += 1;
        base = 16;
    } else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        base = 16;
    }
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        s++;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') s++;
    int d;
    // strtol in base 16 takes its own optional 0x after the sign.
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digitof(s[2], 16, &d)) s += 2;
    long long value = 0;
    for (; digitof(*s, base, &d); s++)
        if (value < (1LL << 40)) value = value * base + d;
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *out = (int32_t)value;
    return true;
}

// F1 comes down after a while, so a break that never reaches its target ends.
class f1desktop : public quietdesktop {
  public:
    int queries = 0;
    int keystate(int vkey) override { return vkey == vk_f1 && ++queries > 300; }
};

blitter *makememblitter(int) { return new checkedblitter; }

// The program: copy a table into RAM (writes reach mainwrite and the opcode
// decoding), call a subroutine, start again. The table is every byte value,
// which the listing shows as every instruction.
std::vector<zipitem> machineimages() {
    const romset *set = setnamed("btime");
    static const uint8_t program[] = {0xA2, 0x00, 0xBD, 0x00, 0xC1, 0x9D, 0x00, 0x02, 0xE8,
                                      0xD0, 0xF7, 0x20, 0x11, 0xC0, 0x4C, 0x00, 0xC0, 0x60};
    return setimages(set, [](int image, unsigned i) -> uint8_t {
        if (image == 0) { // aa04.9b at 0xC000
            if (i < sizeof program) return program[i];
            if (i == 0x80) return 0x40; // RTI for both interrupts
            if (i >= 0x100 && i < 0x200) return (uint8_t)i;
            return 0xEA;
        }
        if (image == 3) { // aa07.15b at 0xF000: NMI, reset, IRQ
            static const uint8_t vectors[6] = {0x80, 0xC0, 0x00, 0xC0, 0x80, 0xC0};
            return i >= 0xFFA ? vectors[i - 0xFFA] : 0xEA;
        }
        if (image == 4) { // ab14.12h, the sound CPU at 0xF000: JMP $F000
            static const uint8_t loop[3] = {0x4C, 0x00, 0xF0};
            static const uint8_t vectors[6] = {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0};
            return i < 3 ? loop[i] : i >= 0xFFA ? vectors[i - 0xFFA] : 0xEA;
        }
        return (uint8_t)(i * 7 + image);
    });
}

struct machine {
    f1desktop desk;
    fakeregistry store;
    uifactory ui{makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr};
    CVemraApp *app = nullptr;
    cpu6502 main0{}, sound0{};
    std::vector<uint8_t> mainmem0, soundmem0, opcodemem0;
};

machine *m;

// The break's own line among what the listing logs after it.
std::string breakline;
void catchbreak(const char *text) {
    if (std::strncmp(text, "break at ", 9) == 0) breakline = text;
}

void restore() {
    maincpu = m->main0;
    soundcpu = m->sound0;
    std::memcpy(mainmem, m->mainmem0.data(), mainmemsize);
    std::memcpy(soundmem, m->soundmem0.data(), soundmemsize);
    std::memcpy(opcodemem, m->opcodemem0.data(), opcodememsize);
    port3 = 0x80;
    m->desk.queries = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    m = new machine;
    if (!writezip(scratchdir() + "/btime.zip", machineimages())) std::abort();
    m->app = new CVemraApp(m->desk, m->store, m->ui);
    std::string cmdline = "-roms " + scratchdir() + " -romset btime";
    if (!m->app->InitInstance(cmdline.c_str()) || !emuloaded) {
        std::fprintf(stderr, "debugfield: the machine did not load: %s\n", m->desk.lastbox.c_str());
        std::abort();
    }
    m->app->stopemu(); // as opening the debugger does
    m->main0 = maincpu;
    m->sound0 = soundcpu;
    m->mainmem0.assign(mainmem, mainmem + mainmemsize);
    m->soundmem0.assign(soundmem, soundmem + soundmemsize);
    m->opcodemem0.assign(opcodemem, opcodemem + opcodememsize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    restore();
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    int32_t value = 0, expected = 0;
    bool read = readfield(text, &value);
    fuzzcheck(read == referencefield(text, &expected), "readfield says %d for an empty text", read);
    if (read) fuzzcheck(value == expected, "readfield %d, the rule gives %d", value, expected);

    debugger d;
    setmachine(d, &maincpu, &soundcpu, currentromset);
    selecttab(d, data[0] & 1, m->desk);
    fuzzcheck(machineloaded(d), "the machine is not loaded");
    cpu6502 &cpu = *d.m_cpu;
    if (data[0] & 2) viewupcommand(d);
    if (data[0] & 4) viewdowncommand(d);
    if (data[0] & 8) resetcommand(d);

    // The jump and break fields take an address as parseaddress reads it,
    // and say why not in the note.
    uint16_t address = 0;
    std::string why;
    const bool valid = parseaddress(text, cpulabels(debugtools, d.currentcpu), &address, &why);
    d.m_jumpaddr = text;
    fuzzcheck(jumpcommand(d) == (valid && !text.empty()),
              "jump ran on a bad field or not on a good one");
    fuzzcheck(valid || text.empty() || d.m_note == why, "jump's note \"%s\", the reason \"%s\"",
              d.m_note.c_str(), why.c_str());
    if (valid) {
        fuzzcheck(d.m_viewaddr == address, "jump shows %04X for %04X", d.m_viewaddr, address);
        fuzzcheck(d.m_lines.size() == listinglines, "the listing has %zu lines", d.m_lines.size());
        fuzzcheck(d.m_selected >= -1 && d.m_selected < (int)listinglines, "selected line %d",
                  d.m_selected);
    }

    d.m_stepcount = text;
    if (read && (uint32_t)value <= 4096) {
        uint32_t before = cpu.cycles;
        quietdesktop nokeys; // F1 would end the step early
        fuzzcheck(stepcommand(d, nokeys), "step did nothing");
        fuzzcheck(cpu.cycles - before >= (uint32_t)value, "step %d ran %u cycles", value,
                  cpu.cycles - before);
        fuzzcheck(d.m_viewaddr == cpu.pc, "step left the view at %04X, pc %04X", d.m_viewaddr,
                  cpu.pc);
    }

    d.m_breakaddr = text;
    breakline.clear();
    logsink = catchbreak;
    bool broke = breakcommand(d, m->desk);
    logsink = nullptr;
    fuzzcheck(broke == (valid && !text.empty()), "break ran on a bad field or not on a good one");
    if (valid) {
        char wanted[64];
        std::snprintf(wanted, sizeof wanted, "break at %04X (wanted %04X) ", cpu.pc, address);
        fuzzcheck(breakline == wanted, "break logged \"%s\", expected \"%s\"", breakline.c_str(),
                  wanted);
    }
    return 0;
}
