/*
 * Parses typed watch expressions, evaluates them against a CPU's registers and memory, and keeps
 * the list in a text file. addwatch runs the parser once and stores its nodes in postfix order;
 * refreshwatches then evaluates those nodes with a small stack and records whether the value
 * changed, which watchvalue formats. The file holds the typed expressions, not the nodes, so
 * loading sends each line through addwatch again. openwatches and storewatches share a watchstore,
 * which blocks saving over a file that could not be loaded.
 */
#include "debug/watchlist.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "host/files.h"
#include "host/vemra.h"

namespace {

// 1,048,576 bytes, the limit loadwatches passes to readregularfile.
const size_t watchfilelimit = 1u << 20;

// A recursive descent parser: expression and term call each other for brackets, move at along the
// text and append to out. It holds references to the text and labels, so both must outlive it.
struct parser {
    const std::string &text;
    const labelset &labels;
    size_t at = 0;
    std::vector<watchnode> out;
    std::string error;

    parser(const std::string &t, const labelset &l) : text(t), labels(l) {}

    void skip() {
        while (at < text.size() && isspace((unsigned char)text[at]))
            at++;
    }
    // Keeps the first error, and returns false so that a caller can report and leave in one
    // statement.
    bool fail(const std::string &why) {
        if (error.empty()) error = why;
        return false;
    }
    // An address up to the closing bracket, in parseaddress's forms.
    bool address(uint16_t *a) {
        // The first ] ends the address, so brackets do not nest and no expression or register is
        // read inside them; the text goes to parseaddress alone.
        size_t close = text.find(']', at);
        if (close == std::string::npos) return fail("\"" + text + "\" has a [ without its ]");
        std::string inside = text.substr(at, close - at), why;
        if (!parseaddress(inside, labels, a, &why)) return fail(why);
        at = close + 1;
        return true;
    }
    // Reads one value and leaves at just behind it. A group in round brackets adds no node of its
    // own, because the postfix order already holds the grouping.
    bool term() {
        skip();
        if (at >= text.size()) return fail("\"" + text + "\" ends where a value should be");
        watchnode n;
        char c = text[at];
        if (c == '(') {
            at++;
            if (!expression()) return false;
            skip();
            if (at >= text.size() || text[at] != ')')
                return fail("\"" + text + "\" has a ( without its )");
            at++;
            return true;
        }
        // A w counts as a word read only with [ directly behind it; otherwise it begins an
        // ordinary name.
        if (c == '[' || ((c == 'w' || c == 'W') && at + 1 < text.size() && text[at + 1] == '[')) {
            n.kind = c == '[' ? watchnode::byte : watchnode::word;
            at += c == '[' ? 1 : 2;
            if (!address(&n.value)) return false;
            out.push_back(n);
            return true;
        }
        // A word: a number, a register or a label, up to the next operator.
        size_t end = at;
        while (end < text.size() && !strchr("+-&|^()[] \t", text[end]))
            end++;
        std::string w = text.substr(at, end - at);
        if (w.empty()) return fail("\"" + text + "\" has no value at \"" + text.substr(at) + "\"");
        std::string lw;
        for (char ch : w)
            lw += char(tolower((unsigned char)ch));
        // Register names are tested first, so a bare "a" is the register even where a label has
        // that name. "pc" is stored as 'c' because 'p' is the status register.
        if (lw == "a" || lw == "x" || lw == "y" || lw == "s" || lw == "p" || lw == "pc") {
            n.kind = watchnode::reg;
            n.c = lw == "pc" ? 'c' : lw[0];
        } else {
            std::string why;
            if (!parseaddress(w, labels, &n.value, &why)) return fail(why);
        }
        at = end;
        out.push_back(n);
        return true;
    }
    // Operators have equal rank and apply from left to right, since each is appended right after
    // its right-hand term. "a&x+y" becomes a x & y +, so with a=6, x=3 and y=1 the result is
    // 2+1=3; grouping otherwise takes round brackets.
    bool expression() {
        if (!term()) return false;
        for (;;) {
            skip();
            if (at >= text.size() || !strchr("+-&|^", text[at])) return true;
            watchnode n;
            n.kind = watchnode::op;
            n.c = text[at++];
            if (!term()) return false;
            out.push_back(n);
        }
    }
};

// The value of a parsed watch; false when a byte it reads has no value.
bool evaluate(const std::vector<watchnode> &nodes, cpu6502 *cpu, long *value) {
    // Values stay signed longs and are not cut to 8 or 16 bits, so a difference can be negative.
    std::vector<long> stack;
    for (const watchnode &n : nodes) {
        long v = 0;
        switch (n.kind) {
        case watchnode::number: v = n.value; break;
        case watchnode::reg:
            switch (n.c) {
            case 'a': v = cpu->a; break;
            case 'x': v = cpu->x; break;
            case 'y': v = cpu->y; break;
            case 's': v = cpu->s; break;
            case 'p': v = cpu->p; break;
            default: v = cpu->pc; break;
            }
            break;
        case watchnode::byte:
        case watchnode::word: {
            int lo = peekbyte(cpu, n.value);
            // The high byte comes from the next address, wrapping from 0xFFFF to 0. With $34 at
            // the address and $12 behind it, the word is $1234.
            int hi = n.kind == watchnode::word ? peekbyte(cpu, uint16_t(n.value + 1)) : 0;
            if (lo < 0 || hi < 0) return false;
            v = hi << 8 | lo;
            break;
        }
        case watchnode::op: {
            if (stack.size() < 2) return false;
            // The right operand was pushed last and comes off first; the order matters for '-'.
            long r = stack.back();
            stack.pop_back();
            long l = stack.back();
            stack.pop_back();
            switch (n.c) {
            case '+': v = l + r; break;
            case '-': v = l - r; break;
            case '&': v = l & r; break;
            case '|': v = l | r; break;
            default: v = l ^ r; break;
            }
            break;
        }
        }
        stack.push_back(v);
    }
    if (stack.size() != 1) return false;
    *value = stack.back();
    return true;
}

} // namespace

bool addwatch(watchlist &w, const std::string &typed, const labelset &labels, std::string *error) {
    std::string text = trim(typed);
    watchentry e;
    // The text is trimmed, so a match here has something after the prefix. The prefix is left out
    // of e.text, and watchline puts "sound " back.
    if (text.size() > 6 && text.compare(0, 6, "sound ") == 0) {
        e.cpu = 1;
        text = trim(text.substr(6));
    } else if (text.size() > 5 && text.compare(0, 5, "main ") == 0) {
        text = trim(text.substr(5));
    }
    if (text.empty()) {
        *error = "no expression given";
        return false;
    }
    parser p(text, labels);
    bool ok = p.expression();
    p.skip();
    // A complete value followed by leftovers, such as "x y" or a stray ), stops the parser early
    // without an error of its own.
    if (ok && p.at < text.size())
        ok = p.fail("\"" + text + "\" has more after its value: \"" + text.substr(p.at) + "\"");
    if (!ok) {
        *error = p.error;
        return false;
    }
    // One address alone is the byte there.
    if (p.out.size() == 1 && p.out[0].kind == watchnode::number) p.out[0].kind = watchnode::byte;
    // Sets the display width: a word read or pc anywhere in the expression asks for four hex
    // digits.
    e.word = false;
    for (const watchnode &n : p.out)
        e.word |= n.kind == watchnode::word || (n.kind == watchnode::reg && n.c == 'c');
    e.text = text;
    e.parsed = std::move(p.out);
    w.entries.push_back(e);
    return true;
}

void removewatch(watchlist &w, size_t index) {
    if (index >= w.entries.size()) return;
    w.entries.erase(w.entries.begin() + long(index));
}

void refreshwatches(watchlist &w) {
    for (watchentry &e : w.entries) {
        long value = 0;
        bool known = emuloaded && evaluate(e.parsed, e.cpu ? &soundcpu : &maincpu, &value);
        // Compared before known and value are overwritten below. A value appearing or disappearing
        // counts as a change, but the first refresh of a fresh entry does not.
        e.changed = !e.fresh && (known != e.known || (known && value != e.value));
        e.known = known;
        e.value = known ? value : 0;
        e.fresh = false;
    }
}

std::string watchvalue(const watchentry &e) {
    if (e.fresh || !e.known) return "--";
    char text[48];
    // The sign is printed apart from the digits, so -3 shows as "-$03  -3" and not as a long run
    // of F digits.
    if (e.value < 0)
        snprintf(text, sizeof text, "-$%0*lX  %ld", e.word ? 4 : 2, -e.value, e.value);
    else
        snprintf(text, sizeof text, "$%0*lX  %ld", e.word || e.value > 0xFF ? 4 : 2, e.value,
                 e.value);
    return text;
}

std::string watchline(const watchentry &e) { return (e.cpu ? "sound " : "") + e.text; }

std::string watchpath(const std::string &datahome, const char *set) {
    return datahome + "/Kelpmoor/vemra/states/" + set + ".watches";
}

bool loadwatches(watchlist &w, const std::string &path, const labelset &labels,
                 std::string *error) {
    std::vector<uint8_t> data;
    std::string why;
    if (readregularfile(path, watchfilelimit, &data, &why) != 0) {
        // A file that does not exist is an empty list, not an error. access sets errno afresh, so
        // the test does not depend on what the failed read left there.
        if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
            w = watchlist();
            return true;
        }
        *error = why;
        return false;
    }
    // Lines are collected here and reach w only when all of them parse, so a bad line leaves the
    // caller's list unchanged.
    watchlist read;
    std::string text(data.begin(), data.end()), line;
    int number = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines are counted too, so the number in an error matches the file.
        number++;
        if (line.find('\0') != std::string::npos) {
            *error = path + " line " + std::to_string(number) + ": a NUL byte";
            return false;
        }
        if (trim(line).empty()) continue;
        if (!addwatch(read, line, labels, &why)) {
            *error = path + " line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    w = read;
    return true;
}

bool savewatches(const watchlist &w, const std::string &path, std::string *error) {
    std::string text;
    for (const watchentry &e : w.entries)
        text += watchline(e) + "\n";
    return writewholefile(path, text.data(), text.size(), error) == 0;
}

bool openwatches(watchlist &w, watchstore &store, const std::string &path, const labelset &labels,
                 std::string *error) {
    // The path is kept and an old refusal cleared before loading; a failed load leaves w empty and
    // its error in refused.
    store.path = path;
    store.refused.clear();
    w = watchlist();
    if (loadwatches(w, path, labels, error)) return true;
    store.refused = *error;
    return false;
}

bool storewatches(const watchlist &w, const watchstore &store, std::string *error) {
    // After a failed load the list in memory lacks the file's watches, and saving it would
    // overwrite them. Only a later openwatches that succeeds lifts the refusal.
    if (!store.refused.empty()) {
        *error = "the list is not saved over " + store.path + ": " + store.refused;
        return false;
    }
    return savewatches(w, store.path, error);
}
