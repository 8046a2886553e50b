#include "debug/callstack.h"

#include <cstdio>

#include "cpu/cpudebug.h"
#include "host/vemra.h"

namespace {

// The byte at address as cpu fetches it as an opcode, read without side
// effects: through its direct pages, the regions the board lets be read
// back, or, in the 4 KiB block that pc runs in (the routine's own ROM,
// which a board with no direct pages answers by its handler), the CPU's
// own fetch. -1 elsewhere, so that no stray byte of the stack makes the
// board report an unmapped read.
int codebyte(cpu6502 *cpu, uint16_t address) {
    if (const uint8_t *page = debugpage(cpu, watchexec, address >> 11))
        return page[address & 0x7FF];
    int b = peekbyte(cpu, address);
    if (b >= 0) return b;
    if ((address & 0xF000) != (cpu->pc & 0xF000) || !cpu->opread) return -1;
    debugquiet quiet;
    return cpu->opread(address);
}

bool iscode(cpu6502 *cpu, uint16_t address) { return codebyte(cpu, address) >= 0; }

int stackbyte(cpu6502 *cpu, unsigned at) { return peekbyte(cpu, uint16_t(0x0100 | (at & 0xFF))); }

} // namespace

std::string nearlabel(const labelset &labels, uint16_t address) {
    // ld65's cheap local labels (@name) repeat in every routine: the
    // routine's own name says more.
    auto it = labels.byaddress.upper_bound(address);
    char text[64];
    while (it != labels.byaddress.begin()) {
        --it;
        unsigned offset = address - it->first;
        if (offset >= 0x400) break;
        if (it->second.empty() || it->second[0] == '@') continue;
        if (offset == 0) return it->second;
        snprintf(text, sizeof text, "%s+%u", it->second.c_str(), offset);
        return text;
    }
    snprintf(text, sizeof text, "$%04X", address);
    return text;
}

std::vector<stackframe> callstack(cpu6502 *cpu, const labelset &labels) {
    std::vector<stackframe> frames;
    if (!emuloaded || !cpu) return frames;
    // From the last byte pushed (s + 1) up to the top of the page.
    for (unsigned at = unsigned(cpu->s) + 1; at <= 0xFF;) {
        int lo = stackbyte(cpu, at), hi = at + 1 <= 0xFF ? stackbyte(cpu, at + 1) : -1;
        if (lo < 0) break;
        stackframe f;
        f.at = uint16_t(0x0100 + at);
        if (hi >= 0) {
            // A JSR pushes the address of its own last byte.
            uint16_t pushed = uint16_t(hi << 8 | lo), jsr = uint16_t(pushed - 2);
            if (codebyte(cpu, jsr) == 0x20) {
                f.code = jsr;
                f.returnto = uint16_t(pushed + 1);
                int tl = codebyte(cpu, uint16_t(jsr + 1)), th = codebyte(cpu, uint16_t(jsr + 2));
                uint16_t target = uint16_t((th < 0 ? 0 : th) << 8 | (tl < 0 ? 0 : tl));
                f.text = nearlabel(labels, f.returnto) + "  jsr " + nearlabel(labels, target);
                frames.push_back(f);
                at += 2;
                continue;
            }
        }
        int pcl = hi, pch = at + 2 <= 0xFF ? stackbyte(cpu, at + 2) : -1;
        if (pcl >= 0 && pch >= 0 && (lo & 0x20)) {
            uint16_t back = uint16_t(pch << 8 | pcl);
            // A BRK (status with B set) pushes the address two past itself.
            bool brk = lo & 0x10;
            if (iscode(cpu, back) && (!brk || codebyte(cpu, uint16_t(back - 2)) == 0x00)) {
                f.interrupt = true;
                f.p = uint8_t(lo);
                f.returnto = back;
                f.code = brk ? uint16_t(back - 2) : back;
                char status[24];
                snprintf(status, sizeof status, "  %s (p %02X)", brk ? "brk" : "interrupted",
                         unsigned(lo & 0xFF));
                f.text = nearlabel(labels, f.code) + status;
                frames.push_back(f);
                at += 3;
                continue;
            }
        }
        at += 1;
    }
    return frames;
}
