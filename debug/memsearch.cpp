/*
 * Turns typed text into byte patterns and address ranges, looks patterns up in a memory space, and
 * writes ranges out as raw bytes or as a listing. The two parsers fill their outputs only on
 * success and otherwise say why in error, so a parsed pattern can go straight to searchmemory and
 * a parsed range to an export. Search and raw export read through memviewpeek; the listing works
 * on a selected CPU instead and puts the earlier selection back.
 */
#include "debug/memsearch.h"

#include <cctype>
#include <cstdio>

#include "cpu/cpudebug.h"
#include "host/files.h"
#include "host/log.h"
#include "host/vemra.h"

namespace {

// Gives 0-15 for a hex digit in either case and -1 for another character; parsepattern refuses on
// the -1 before it pairs digits.
int hexdigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(tolower((unsigned char)c));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The caller keeps the whole pattern inside the space. The peeked value is compared as an int, so
// a negative one equals no pattern byte.
bool matchesat(const memspace &space, const std::vector<uint8_t> &pattern, uint32_t at) {
    for (size_t i = 0; i < pattern.size(); i++)
        if (memviewpeek(space, at + uint32_t(i)) != pattern[i]) return false;
    return true;
}

} // namespace

bool parsepattern(const std::string &typed, std::vector<uint8_t> *pattern, std::string *error) {
    std::string text = trim(typed);
    std::vector<uint8_t> read;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        read.assign(text.begin() + 1, text.end() - 1);
    } else {
        std::string digits;
        for (size_t i = 0; i < text.size(); i++) {
            char c = text[i];
            // Separators vanish before digits are paired, so "A 9 20" reads as A9 20 and only the
            // total count must be even.
            if (c == ' ' || c == ',' || c == '$') continue;
            // In "0xA9" the pending "0" belongs to the prefix and is dropped. The odd count
            // protects a zero that ends a pair: in "A0x1" the x is refused instead.
            if ((c == 'x' || c == 'X') && !digits.empty() && digits.back() == '0' &&
                digits.size() % 2 == 1) {
                digits.pop_back(); // a 0x prefix
                continue;
            }
            if (hexdigit(c) < 0) {
                *error = "\"" + quotetext(text) +
                         "\" is no byte sequence (hex bytes, or a text in quotes)";
                return false;
            }
            digits += c;
        }
        if (digits.size() % 2) {
            *error = "\"" + quotetext(text) + "\" has an odd number of hex digits";
            return false;
        }
        for (size_t i = 0; i < digits.size(); i += 2)
            read.push_back(uint8_t(hexdigit(digits[i]) << 4 | hexdigit(digits[i + 1])));
    }
    // Blank input, separators alone and an empty pair of quotes all end here.
    if (read.empty()) {
        *error = "nothing to find";
        return false;
    }
    *pattern = std::move(read);
    return true;
}

long searchmemory(const memspace &space, const std::vector<uint8_t> &pattern, uint32_t start,
                  bool forward) {
    if (pattern.empty() || pattern.size() > space.size || !emuloaded) return -1;
    // Counts the offsets where the pattern fits whole: 0x800 bytes and a pattern of 3 give 0x7FE
    // places, 0 to 0x7FD. The check above keeps this at 1 or more, so the modulo is valid.
    const uint32_t places = space.size - uint32_t(pattern.size()) + 1;
    start %= places;
    for (uint32_t k = 0; k < places; k++) {
        // Adding places before subtracting k keeps the unsigned value from wrapping: with 10
        // places and start 2, backwards tries 2, 1, 0, 9 and ends at 3.
        uint32_t at = forward ? (start + k) % places : (start + places - k) % places;
        if (matchesat(space, pattern, at)) return long(at);
    }
    return -1;
}

bool parserange(const std::string &typed, const labelset &labels, uint32_t size, uint32_t *first,
                uint32_t *last, std::string *error) {
    std::string text = trim(typed);
    uint16_t a = 0, b = 0;
    bool ranged = false;
    // "A-B" with A up to B; "reset-1" alone is one address, an offset.
    for (size_t dash = text.find('-', 1); dash != std::string::npos && !ranged;
         dash = text.find('-', dash + 1)) {
        // Errors from the halves are dropped; if no dash splits the text, the parse of the whole
        // text gives the message.
        std::string e1, e2;
        ranged = parseaddress(text.substr(0, dash), labels, &a, &e1) &&
                 parseaddress(text.substr(dash + 1), labels, &b, &e2) && a <= b;
    }
    if (!ranged) {
        if (!parseaddress(text, labels, &a, error)) return false;
        b = a;
    }
    if (b >= size) {
        *error = "\"" + text + "\" is outside the space (0-" + std::to_string(size - 1) + ")";
        return false;
    }
    *first = a;
    *last = b;
    return true;
}

bool exportrange(const memspace &space, uint32_t first, uint32_t last, const std::string &path,
                 std::string *error) {
    if (!emuloaded) {
        *error = "no romset loaded";
        return false;
    }
    if (first > last || last >= space.size) {
        *error = "the range is outside the " + space.name;
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(last - first + 1);
    for (uint32_t at = first; at <= last; at++) {
        int b = memviewpeek(space, at);
        bytes.push_back(uint8_t(b < 0 ? 0 : b));
    }
    return writewholefile(path, bytes.data(), bytes.size(), error) == 0;
}

std::string disassemblytext(int cpu, uint16_t first, uint16_t last, const labelset &labels) {
    std::string text;
    if (!emuloaded) return text;
    cpu6502 *c = cpu ? &soundcpu : &maincpu;
    cpu6502 *before = curcpu;
    selectcpu(c);
    debugquiet quiet;
    // Wider than an address, since a 16-bit counter would wrap to 0 after 0xFFFF and never pass a
    // last of 0xFFFF.
    unsigned a = first;
    while (a <= last) {
        std::string name = labelat(labels, uint16_t(a));
        if (!name.empty()) text += name + ":\n";
        char line[64];
        unsigned next = disassemble(line, a);
        // "C000:\tA9 20\t\tLDA\t#$20" in columns: address, bytes, instruction.
        std::string fields[5];
        // The example splits into "C000:", "A9 20", "", "LDA" and "#$20"; the empty fields[2] is
        // left out of the output line.
        int n = 0;
        for (const char *p = line; *p && n < 5; p++) {
            if (*p == '\t')
                n++;
            else if (*p != '\n')
                fields[n] += *p;
        }
        if (!fields[0].empty() && fields[0].back() == ':') fields[0].pop_back();
        char out[96];
        std::string operand = fields[4];
        snprintf(out, sizeof out, "%-4s  %-8s  %s%s%s", fields[0].c_str(), fields[1].c_str(),
                 fields[3].c_str(), operand.empty() ? "" : " ", operand.c_str());
        text += out;
        text += "\n";
        if (next > 0xFFFF) break;
        a = next;
    }
    if (before) selectcpu(before);
    return text;
}

bool exportdisassembly(int cpu, uint16_t first, uint16_t last, const labelset &labels,
                       const std::string &path, std::string *error) {
    // disassemblytext returns an empty text without a set, so this check makes that case an error
    // instead of an empty file.
    if (!emuloaded) {
        *error = "no romset loaded";
        return false;
    }
    std::string text = disassemblytext(cpu, first, last, labels);
    return writewholefile(path, text.data(), text.size(), error) == 0;
}
