/*
 * Serves the debugger's breakpoints, traces, labels and memory view from one session record that
 * the CPU hook also works on. Text typed or read from files is resolved through a label set into
 * addresses, then into breakpoints with condition trees, and applybreakpoints turns the list into
 * a map of access kinds per address for each CPU. During a run sessionhook writes the trace, tests
 * the run's own stop and counts hits. Labels must be in place before entries are parsed, and
 * applybreakpoints must follow a change of the list, the trace or the run check. followset keeps
 * that order when another romset is loaded.
 */
#include "debug/debugtools.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "host/files.h"
#include "host/log.h"
#include "host/vemra.h"

// The session the CPU hook works on: sessionhook reads this object directly, whichever session
// applybreakpoints was given. Another debugsession can hold lists and labels, but its breakpoints
// are not the ones tested during a run.
debugsession debugtools;

std::string trim(const std::string &text) {
    size_t a = text.find_first_not_of(" \t\r\n");
    // The early return matters: the second search and the subtraction below need at least one
    // character that stays.
    if (a == std::string::npos) return "";
    size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

namespace {

std::string lower(std::string text) {
    // The cast keeps bytes above $7F valid for tolower, which is undefined for a negative char.
    for (char &c : text)
        c = char(tolower((unsigned char)c));
    return text;
}

// A run of blanks counts as one separator, so no word is empty and a blank text gives an empty
// vector.
std::vector<std::string> words(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// A whole number in the address forms; false when any character is left.
bool number(const std::string &text, long *value) {
    if (text.empty()) return false;
    const char *digits = text.c_str();
    int base = 10;
    if (digits[0] == '$') {
        digits++;
        base = 16;
    } else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits += 2;
        base = 16;
    }
    // strtol would skip blanks and accept a sign. Asking for a hex digit first refuses " 5", "-5"
    // and a bare "$".
    if (!*digits || !isxdigit((unsigned char)*digits)) return false;
    char *end = nullptr;
    errno = 0;
    long v = strtol(digits, &end, base);
    // Leftover characters and overflow both fail: "12a" stops at the a, and a number too large for
    // long sets errno. *value is untouched then.
    if (*end || errno) return false;
    *value = v;
    return true;
}

// pc is returned as 'c', because 'p' already means the status register. Letter case does not
// matter, and *reg is written only on a match.
bool readreg(const std::string &word, char *reg) {
    static const char *const names[] = {"a", "x", "y", "s", "p", "pc"};
    std::string w = lower(word);
    for (const char *n : names)
        if (w == n) {
            *reg = w == "pc" ? 'c' : w[0];
            return true;
        }
    return false;
}

// Anything but 0 means the sound CPU, so the -1 of a region's memspace has to be sorted out before
// the call.
cpu6502 *cpuof(int cpu) { return cpu == 0 ? &maincpu : &soundcpu; }

} // namespace

// ---- labels ----

bool parselabels(const std::string &text, labelset *labels, std::string *error) {
    (void)error;
    // Work on a copy that starts with the labels already there, so a second text adds to the
    // first. The counts start again because they describe this text alone.
    labelset read = *labels;
    read.lines = read.kept = read.duplicates = read.badlines = read.firstbad = 0;
    read.badreason.clear();
    struct named {
        uint16_t address;
        std::string name;
        int line;
    };
    std::vector<named> found;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // The summary names one bad line, so the first one's number and reason are kept and later ones
    // are just counted.
    auto bad = [&](const char *why) {
        if (read.badlines++ == 0) {
            read.firstbad = number;
            read.badreason = why;
        }
    };
    while (std::getline(in, line)) {
        // Blank lines are counted here, so firstbad is the line number an editor shows; read.lines
        // leaves them out.
        number++;
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        read.lines++;
        char *end = nullptr;
        // The address is hexadecimal without a prefix: "al 00C012 .start" gives $C012 and "start".
        // end stays null unless the line has three words, and the test below relies on that.
        unsigned long address = w.size() == 3 ? strtoul(w[1].c_str(), &end, 16) : 0;
        if (w.size() != 3 || w[0] != "al" || !end || *end || w[1].empty() || w[2].size() < 2 ||
            w[2][0] != '.') {
            bad("not a label line (al ADDRESS .name)");
            continue;
        }
        if (address > 0xFFFF) {
            bad("address above $FFFF");
            continue;
        }
        found.push_back({uint16_t(address), w[2].substr(1), number});
    }
    // ld65 names a local label "@done" alone: it belongs to the nearest
    // label below it, and is kept as "waitvblank@done".
    std::map<uint16_t, std::string> scopes;
    // Two passes, since a local label may stand in the text before the one it belongs to. With
    // waitvblank at $C010 and "@done" at $C012, upper_bound finds the first scope above $C012 and
    // the step back lands on $C010. A local label with no scope at or below it keeps its bare
    // name.
    for (const named &n : found)
        if (n.name[0] != '@') scopes.emplace(n.address, n.name);
    for (named &n : found) {
        if (n.name[0] != '@') continue;
        auto it = scopes.upper_bound(n.address);
        if (it != scopes.begin()) n.name = std::prev(it)->second + n.name;
    }
    // The first of a name's lines holds, in both directions.
    for (const named &n : found) {
        // A name already in the set counts as a duplicate too, and keeps the address it had.
        if (!read.byname.emplace(n.name, n.address).second) {
            read.duplicates++;
            continue;
        }
        // Two names at one address both work when typed, but byaddress shows the one that came
        // first.
        read.byaddress.emplace(n.address, n.name);
        read.kept++;
    }
    *labels = std::move(read);
    return true;
}

std::string labelsummary(const labelset &labels) {
    std::string text = std::to_string(labels.kept) + " of " + std::to_string(labels.lines) +
                       (labels.lines == 1 ? " line" : " lines");
    if (labels.duplicates)
        text += ", " + std::to_string(labels.duplicates) +
                (labels.duplicates == 1 ? " duplicate" : " duplicates");
    if (labels.badlines == 1)
        text += ", 1 bad line " + std::to_string(labels.firstbad) + ": " + labels.badreason;
    else if (labels.badlines)
        text += ", " + std::to_string(labels.badlines) + " bad lines, the first " +
                std::to_string(labels.firstbad) + ": " + labels.badreason;
    return text;
}

bool loadlabelfile(const std::string &path, labelset *labels, std::string *error) {
    std::vector<uint8_t> bytes;
    // A file that cannot be read leaves *labels as it was.
    if (readregularfile(path, labelfilelimit, &bytes, error) != 0) return false;
    if (!parselabels(std::string(bytes.begin(), bytes.end()), labels, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Needs a label exactly at address; one just below does not count, and the result is then empty.
std::string labelat(const labelset &labels, uint16_t address) {
    auto it = labels.byaddress.find(address);
    return it == labels.byaddress.end() ? std::string() : it->second;
}

bool parseaddress(const std::string &typed, const labelset &labels, uint16_t *address,
                  std::string *error) {
    std::string text = trim(typed);
    // The offset after the base: the last '+' or '-' that is not the first character.
    size_t sign = text.find_last_of("+-");
    std::string base = text, offset;
    // A sign at the very front is no offset, so "-5" is looked up as a name. Just the last sign
    // splits the text, which allows one offset: "table+4-1" leaves "table+4" as the base, and that
    // is looked up as a name.
    if (sign != std::string::npos && sign > 0) {
        base = trim(text.substr(0, sign));
        offset = trim(text.substr(sign + 1));
    }
    long value = 0;
    // Numbers win over names. A label spelled like a number is still reached with its leading dot,
    // since ".123" does not read as a number and the dot is dropped before the lookup.
    bool numeric = number(base, &value);
    // "A-B" of two numbers is a range, never a difference.
    if (numeric && sign != std::string::npos && sign > 0 && text[sign] == '-') {
        *error = "\"" + quotetext(text) + "\" is no address (a range goes low-high)";
        return false;
    }
    if (!numeric) {
        std::string name = !base.empty() && base[0] == '.' ? base.substr(1) : base;
        auto it = labels.byname.find(name);
        if (it == labels.byname.end()) {
            *error = text.empty() ? "no address given"
                                  : "\"" + quotetext(text) + "\" is no address or label";
            return false;
        }
        value = it->second;
    }
    if (sign != std::string::npos && sign > 0) {
        long add = 0;
        if (!number(offset, &add)) {
            *error = "\"" + quotetext(text) + "\" has a bad offset";
            return false;
        }
        value += text[sign] == '+' ? add : -add;
    }
    // The sum is tested before it is narrowed to 16 bits: "$FFFF+1" gives $10000 and is refused
    // instead of wrapping to 0. *address is written only on success.
    if (value < 0 || value > 0xFFFF) {
        *error = "\"" + quotetext(text) + "\" is outside 0-$FFFF";
        return false;
    }
    *address = uint16_t(value);
    return true;
}

// ---- conditions ----

namespace {

// The words of a condition: numbers, names, [ ] ( ) and the operators.
std::vector<std::string> conditiontokens(const std::string &text, std::string *error) {
    // The two-character operators stand before the one-character ones they begin with, because the
    // first match is taken: with "<" ahead of "<=", the text "<=" would fall apart.
    static const char *const ops[] = {"&&", "||", "==", "!=", "<=", ">=", "<", ">",
                                      "&",  "|",  "+",  "-",  "[",  "]",  "(", ")"};
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            i++;
            continue;
        }
        bool matched = false;
        for (const char *op : ops) {
            size_t n = strlen(op);
            if (text.compare(i, n, op) == 0) {
                out.push_back(op);
                i += n;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        size_t j = i;
        // Signs are not part of a word, so "table+4" comes out as three tokens. Inside brackets
        // they are joined again into an address; elsewhere they become an addition.
        while (j < text.size() && (isalnum((unsigned char)text[j]) || strchr("$_.@", text[j])))
            j++;
        if (j == i) {
            *error = "\"" + quotetext(text.substr(i, 1)) + "\" is not understood in a condition";
            return {};
        }
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

bool readflag(const std::string &word, char *flag) {
    static const char names[] = "nvbdizc";
    std::string w = lower(word);
    // The size is tested first, since an empty word's terminating 0 would be found by strchr at
    // the end of names.
    if (w.size() != 1 || !strchr(names, w[0])) return false;
    *flag = w[0];
    return true;
}

// Recursive descent over the tokens: || below &&, below the comparisons,
// below & | + -, below the terms.
struct conditionparser {
    // tokens and labels are borrowed and must outlive the parser. The parse methods return the
    // index of a node in c, or -1 for a failure whose reason is already in error; the levels above
    // hand the -1 on.
    const std::vector<std::string> &tokens;
    const labelset &labels;
    condition &c;
    std::string *error;
    size_t at = 0;

    bool more() const { return at < tokens.size(); }
    bool next(const char *op) {
        if (more() && tokens[at] == op) {
            at++;
            return true;
        }
        return false;
    }
    // Children are added before their parent. They are linked by index, which stays good when the
    // vector grows, as a pointer or reference would not.
    int add(conditionnode n) {
        c.nodes.push_back(n);
        return int(c.nodes.size()) - 1;
    }
    int binary(const std::string &op, int l, int r) {
        conditionnode n;
        n.kind = conditionnode::binary;
        n.op = op;
        n.left = l;
        n.right = r;
        return add(n);
    }
    int term() {
        if (!more()) {
            *error = "the condition ends too soon";
            return -1;
        }
        if (next("(")) {
            int e = either();
            if (e < 0) return -1;
            if (!next(")")) {
                *error = "a \"(\" has no \")\"";
                return -1;
            }
            return e;
        }
        conditionnode n;
        if (next("[")) {
            // An address inside, with labels and offsets: "[table+4]".
            std::string inside;
            // The tokenizer dropped the blanks, so "[ table + 4 ]" becomes "table+4" here and
            // parseaddress applies the offset. The address is fixed now, while the byte is read
            // each time the condition is tested.
            while (more() && tokens[at] != "]")
                inside += tokens[at++];
            if (!next("]")) {
                *error = "a \"[\" has no \"]\"";
                return -1;
            }
            n.kind = conditionnode::memory;
            if (!parseaddress(inside, labels, &n.value, error)) return -1;
            return add(n);
        }
        const std::string &w = tokens[at++];
        // Registers and flags win over labels. A label named x or c is typed as ".x" or ".c",
        // which matches neither and goes on to parseaddress.
        if (readreg(w, &n.reg)) {
            n.kind = conditionnode::cpureg;
            return add(n);
        }
        if (readflag(w, &n.reg)) {
            n.kind = conditionnode::flag;
            return add(n);
        }
        n.kind = conditionnode::literal;
        if (!parseaddress(w, labels, &n.value, error)) return -1;
        return add(n);
    }
    // These four operators share one rank and group from the left, unlike in C: "p & 1 + 2" means
    // (p & 1) + 2.
    int arith() {
        int l = term();
        while (l >= 0 && more()) {
            std::string op = tokens[at];
            if (op != "&" && op != "|" && op != "+" && op != "-") break;
            at++;
            int r = term();
            if (r < 0) return -1;
            l = binary(op, l, r);
        }
        return l;
    }
    // Takes one comparison and does not chain: in "x < y < 3" the second "<" is left over, and
    // parsecondition refuses it.
    int comparison() {
        int l = arith();
        if (l < 0 || !more()) return l;
        static const char *const ops[] = {"==", "!=", "<=", ">=", "<", ">"};
        for (const char *op : ops)
            if (next(op)) {
                int r = arith();
                if (r < 0) return -1;
                if (neverholds(l, op, r)) return -1;
                return binary(op, l, r);
            }
        return l;
    }
    int both() {
        int l = comparison();
        while (l >= 0 && next("&&")) {
            int r = comparison();
            if (r < 0) return -1;
            l = binary("&&", l, r);
        }
        return l;
    }
    int either() {
        int l = both();
        while (l >= 0 && next("||")) {
            int r = both();
            if (r < 0) return -1;
            l = binary("||", l, r);
        }
        return l;
    }
    // The largest value a side can have: a byte, a flag's 1, pc's $FFFF.
    unsigned largest(int i) const {
        const conditionnode &n = c.nodes[size_t(i)];
        switch (n.kind) {
        case conditionnode::literal: return n.value;
        case conditionnode::flag: return 1;
        case conditionnode::memory: return 0xFF;
        case conditionnode::cpureg: return n.reg == 'c' ? 0xFFFF : 0xFF;
        default: return 0x1FFFE;
        }
    }
    // Needs a literal on exactly one side and compares it with the largest value of the other. For
    // "x > $FF" both are $FF, so the condition is refused; "x >= $FF" can hold and passes.
    bool neverholds(int l, const char *op, int r) {
        const conditionnode &ln = c.nodes[size_t(l)], &rn = c.nodes[size_t(r)];
        bool lit = rn.kind == conditionnode::literal, litleft = ln.kind == conditionnode::literal;
        if (lit == litleft) return false;
        unsigned most = largest(lit ? l : r), value = lit ? rn.value : ln.value;
        std::string o = op;
        // "a == $100", "x > $FF", and "$100 <= a" as it reads the other way.
        if (!lit) o = o == "<" ? ">" : o == ">" ? "<" : o == "<=" ? ">=" : o == ">=" ? "<=" : o;
        bool never = (o == "==" && value > most) || (o == ">=" && value > most) ||
                     (o == ">" && value >= most);
        if (never) {
            char text[16];
            snprintf(text, sizeof text, most > 0xFF ? "$%X" : "$%02X", most);
            *error = "never holds: " + termtext(c, lit ? l : r) + " is at most " + text;
        }
        return never;
    }
};

// Evaluates node i against the registers and memory of this moment. An unreadable byte counts as 0
// and clears *known, which nothing here sets back, so the caller starts it at true and tests it
// afterwards.
unsigned nodevalue(const condition &c, int i, cpu6502 *cpu, bool *known) {
    const conditionnode &n = c.nodes[size_t(i)];
    switch (n.kind) {
    case conditionnode::literal: return n.value;
    case conditionnode::memory: {
        int b = peekbyte(cpu, n.value);
        if (b < 0) *known = false;
        return unsigned(b < 0 ? 0 : b);
    }
    case conditionnode::flag: {
        // A letter's position is its bit in p: c is bit 0, v bit 6, n bit 7. The "-" fills bit 5,
        // which has no flag name.
        static const char names[] = "czidb-vn";
        return (cpu->p >> (strchr(names, n.reg) - names)) & 1;
    }
    case conditionnode::cpureg:
        switch (n.reg) {
        case 'a': return cpu->a;
        case 'x': return cpu->x;
        case 'y': return cpu->y;
        case 's': return cpu->s;
        case 'p': return cpu->p;
        default: return cpu->pc;
        }
    default: break;
    }
    // What is left is a binary node. A right side that is skipped cannot clear *known either: "a
    // == 1 || [$5000] == 2" holds for a = 1 even when $5000 cannot be read.
    unsigned l = nodevalue(c, n.left, cpu, known);
    // || and && look at their right side only when it decides.
    if (n.op == "||") return l || nodevalue(c, n.right, cpu, known);
    if (n.op == "&&") return l && nodevalue(c, n.right, cpu, known);
    unsigned r = nodevalue(c, n.right, cpu, known);
    if (n.op == "==") return l == r;
    if (n.op == "!=") return l != r;
    if (n.op == "<") return l < r;
    if (n.op == "<=") return l <= r;
    if (n.op == ">") return l > r;
    if (n.op == ">=") return l >= r;
    if (n.op == "&") return l & r;
    if (n.op == "|") return l | r;
    if (n.op == "+") return l + r;
    return l - r;
}

} // namespace

// Rebuilds the text from the nodes, which hold resolved addresses and no names: "[table+4]" with
// table at $0200 comes out as "[$0204]", and a decimal 10 as "$0A".
std::string termtext(const condition &c, int i) {
    const conditionnode &n = c.nodes[size_t(i)];
    char text[16];
    switch (n.kind) {
    case conditionnode::literal:
        snprintf(text, sizeof text, n.value > 0xFF ? "$%04X" : "$%02X", n.value);
        return text;
    case conditionnode::memory: snprintf(text, sizeof text, "[$%04X]", n.value); return text;
    case conditionnode::flag: return std::string(1, n.reg);
    case conditionnode::cpureg: return n.reg == 'c' ? "pc" : std::string(1, n.reg);
    default: break;
    }
    // A side that is itself of a looser operator is bracketed.
    auto rank = [](const std::string &op) {
        // A higher rank binds tighter, in the same levels as conditionparser; a change of the
        // grammar has to be made here as well.
        return op == "||"                                           ? 0
               : op == "&&"                                         ? 1
               : (op == "&" || op == "|" || op == "+" || op == "-") ? 3
                                                                    : 2;
    };
    // The parser groups equal ranks from the left, so an equal rank needs brackets on the right
    // side but not on the left: a - (x - y) keeps them, while (a - x) - y prints as a - x - y.
    auto side = [&](int j) {
        const conditionnode &s = c.nodes[size_t(j)];
        std::string t = termtext(c, j);
        return s.kind == conditionnode::binary && rank(s.op) <= rank(n.op) && j == n.right
                   ? "(" + t + ")"
               : s.kind == conditionnode::binary && rank(s.op) < rank(n.op) ? "(" + t + ")"
                                                                            : t;
    };
    return side(n.left) + " " + n.op + " " + side(n.right);
}

bool parsecondition(const std::string &typed, const labelset &labels, condition *c,
                    std::string *error) {
    std::string text = trim(typed);
    // Built apart and copied at the end, so *c stays as it was when the text is refused.
    condition read;
    if (text.empty()) {
        *c = read;
        return true;
    }
    std::vector<std::string> tokens = conditiontokens(text, error);
    // text is not blank here, so an empty token list means that conditiontokens failed and has set
    // the reason.
    if (tokens.empty()) {
        *error = "condition: " + *error;
        return false;
    }
    conditionparser p{tokens, labels, read, error};
    int root = p.either();
    // The whole text must be used up: for "a == 1 x" the parser stops before x, and that is an
    // error.
    if (root >= 0 && p.more()) {
        *error = "\"" + quotetext(tokens[p.at]) + "\" is not understood in a condition";
        root = -1;
    }
    if (root < 0) {
        *error = "condition: " + *error;
        return false;
    }
    read.root = root;
    read.always = false;
    *c = read;
    return true;
}

int peekbyte(cpu6502 *cpu, uint16_t address) {
    if (!emuloaded) return -1;
    // Pages are 2 KB: $C123 is page 24 ($C123 >> 11), byte $123 of it.
    const uint8_t *page = debugpage(cpu, watchread, address >> 11);
    if (page) return page[address & 0x7FF];
    // With no page mapped there, a region of this CPU marked readback can still supply the byte.
    // Read handlers are not called from here, so an address served by one alone gives -1.
    int which = cpu == &maincpu ? 0 : cpu == &soundcpu ? 1 : -1;
    for (const memregion *r = getmemregions(); r->name; r++) {
        if (r->cpu != which || !r->readback || address < r->address ||
            address >= r->address + r->size)
            continue;
        uint8_t *base = regionbase(*r);
        return base ? base[address - r->address] : -1;
    }
    return -1;
}

std::string conditiontext(const condition &c) {
    return c.always ? std::string() : termtext(c, c.root);
}

bool conditionholds(const condition &c, cpu6502 *cpu) {
    if (c.always) return true;
    // A byte no page shows makes the condition fail, whatever it says.
    bool known = true;
    unsigned v = nodevalue(c, c.root, cpu, &known);
    // known has to be tested as well: an unreadable byte counts as 0, and "[$5000] == 0" would
    // otherwise hit on it.
    return known && v != 0;
}

// ---- listings ----

namespace {

// The name an operand shows for address: a local label within the routine
// at pc as ld65's source writes it ("@loop"), any other whole.
std::string operandname(const labelset &labels, uint16_t address, uint16_t pc) {
    std::string name = labelat(labels, address);
    // Local labels are stored as "waitvblank@done". From inside waitvblank the operand shows
    // "@done", from another routine the whole name, since "@done" alone would point to the wrong
    // place there.
    size_t at = name.find('@');
    if (at == std::string::npos || at == 0) return name;
    std::string scope = name.substr(0, at);
    // The routine pc is in: the nearest label below it that is not local.
    for (auto it = labels.byaddress.upper_bound(pc); it != labels.byaddress.begin();) {
        // Walks down over local names, which carry an "@", until the first plain label at or below
        // pc. That one decides, whether or not it matches.
        --it;
        if (it->second.find('@') == std::string::npos)
            return it->second == scope ? name.substr(at) : name;
    }
    return name;
}

} // namespace

// Edits the listing's text: the first "$" after the last blank is taken as the operand. A "#"
// before it marks an immediate value, which is no address and stays a number. A width of 0 cuts
// nothing.
std::string labelledline(const std::string &line, uint16_t pc, uint8_t op, const labelset &labels,
                         size_t width) {
    // A name longer than width is cut, marked "~", so that the line stays whole.
    auto fit = [width](std::string name) {
        if (width && name.size() > width) name = name.substr(0, width - 1) + "~";
        return name;
    };
    size_t tab = line.find_last_of("\t ");
    size_t dollar = line.find('$', tab == std::string::npos ? 0 : tab);
    if (tab == std::string::npos || dollar == std::string::npos || line[dollar - 1] == '#')
        return line;
    size_t end = dollar + 1;
    while (end < line.size() && isxdigit((unsigned char)line[end]))
        end++;
    unsigned value =
        (unsigned)strtoul(line.substr(dollar + 1, end - dollar - 1).c_str(), nullptr, 16);
    // The mask picks out the 6502's eight relative branches, $10, $30 and so on to $F0. Their
    // operand is a signed offset from the next instruction: at pc $C010 an operand of $FB is -5,
    // so the target is $C010 + 2 - 5 = $C00D. The target replaces the offset even when it has no
    // label.
    if ((op & 0x1F) == 0x10) {
        uint16_t target = uint16_t(pc + 2 + int8_t(value));
        char text[16];
        snprintf(text, sizeof text, "$%04X", target);
        std::string name = fit(operandname(labels, target, pc));
        return line.substr(0, dollar) + (name.empty() ? text : name + " (" + text + ")") +
               line.substr(end);
    }
    // Zero-page and absolute operands go the same way: "$12" looks for a label at $0012.
    std::string name = fit(operandname(labels, uint16_t(value), pc));
    if (name.empty()) return line;
    return line.substr(0, dollar) + name + line.substr(end);
}

// ---- breakpoints ----

std::string kindtext(uint8_t kinds) {
    // exec is tested first and is the name given even if read or write bits are set too.
    if (kinds & watchexec) return "exec";
    if ((kinds & (watchread | watchwrite)) == (watchread | watchwrite)) return "access";
    return kinds & watchread ? "read" : "write";
}

namespace {

std::string addresstext(uint16_t address, const labelset &labels) {
    std::string name = labelat(labels, address);
    if (!name.empty()) return name;
    char text[8];
    snprintf(text, sizeof text, "$%04X", address);
    return text;
}

} // namespace

std::string rangetext(const breakpoint &b, const labelset &labels) {
    std::string text = addresstext(b.first, labels);
    if (b.last != b.first) text += "-" + addresstext(b.last, labels);
    return text;
}

bool parsebreakpoint(const std::string &text, const labelset &labels, breakpoint *out,
                     std::string *error) {
    std::vector<std::string> w = words(text);
    breakpoint b;
    // The address is a single word, so "table + 4" with blanks does not work here: the "+" would
    // be taken as an option and refused.
    if (w.size() < 3) {
        *error = "\"" + quotetext(trim(text)) + "\": give a CPU, a kind and an address";
        return false;
    }
    std::string cpu = lower(w[0]), kind = lower(w[1]);
    if (cpu != "main" && cpu != "sound") {
        *error = "\"" + quotetext(w[0]) + "\" is no CPU (main or sound)";
        return false;
    }
    b.cpu = cpu == "main" ? 0 : 1;
    if (kind == "exec")
        b.kinds = watchexec;
    else if (kind == "read")
        b.kinds = watchread;
    else if (kind == "write")
        b.kinds = watchwrite;
    else if (kind == "access")
        b.kinds = watchread | watchwrite;
    else {
        *error = "\"" + quotetext(w[1]) + "\" is no kind (exec, read, write or access)";
        return false;
    }
    // A range is "A-B" with A up to B; "reset-1" is one address, an offset.
    const std::string &range = w[2];
    // Tries each "-" in turn as the divider until both sides are addresses in order.
    // "table-1-table+2" fails at the first dash and splits at the second, into table-1 and
    // table+2. With reset at $C000, "reset-1" gives $C000 and 1, which are out of order, so it
    // falls through to the single address.
    bool ranged = false;
    for (size_t dash = range.find('-', 1); dash != std::string::npos && !ranged;
         dash = range.find('-', dash + 1)) {
        std::string e1, e2;
        ranged = parseaddress(range.substr(0, dash), labels, &b.first, &e1) &&
                 parseaddress(range.substr(dash + 1), labels, &b.last, &e2) && b.first <= b.last;
    }
    if (!ranged) {
        if (!parseaddress(range, labels, &b.first, error)) return false;
        // last may hold a value from a failed try above, so it is set here and not left alone.
        b.last = b.first;
    }
    size_t i = 3;
    while (i < w.size()) {
        std::string word = lower(w[i]);
        if (word == "off") {
            b.enabled = false;
            i++;
        } else if (word == "count" && i + 1 < w.size()) {
            long n = 0;
            // The count takes the same forms as an address number, so "count $10" means 16.
            if (!number(w[i + 1], &n) || n < 0 || n > 0x7FFFFFFF) {
                *error = "\"" + quotetext(w[i + 1]) + "\" is no hit count";
                return false;
            }
            b.count = uint32_t(n);
            i += 2;
        } else if (word == "if") {
            // The condition runs up to "count" or "off".
            std::string cond;
            // The words count and off end the condition, so a label with such a name has to be
            // written with its dot inside it. The words are joined again with single blanks.
            size_t j = i + 1;
            for (; j < w.size(); j++) {
                std::string lw = lower(w[j]);
                if (lw == "count" || lw == "off") break;
                cond += (cond.empty() ? "" : " ") + w[j];
            }
            if (cond.empty()) {
                *error = "\"if\" needs a condition";
                return false;
            }
            if (!parsecondition(cond, labels, &b.parsed, error)) return false;
            b.condition = cond;
            i = j;
        } else {
            *error = "\"" + quotetext(w[i]) + "\" is not understood (if, count N, off)";
            return false;
        }
    }
    // The entry as typed, its words one space apart, with "off" left to the
    // check box.
    for (const std::string &word : w)
        if (lower(word) != "off") b.source += (b.source.empty() ? "" : " ") + word;
    *out = b;
    return true;
}

// Anything but 1 gives the main CPU's labels.
const labelset &cpulabels(const debugsession &s, int cpu) {
    return cpu == 1 ? s.soundlabels : s.labels;
}

bool parseentry(const std::string &text, const debugsession &s, breakpoint *b, std::string *error) {
    std::vector<std::string> w = words(text);
    // The CPU has to be known before parsing, because a name can lie at different addresses in the
    // two sets. A wrong or missing first word goes on with the main labels, and parsebreakpoint
    // reports it.
    int cpu = !w.empty() && lower(w[0]) == "sound" ? 1 : 0;
    return parsebreakpoint(text, cpulabels(s, cpu), b, error);
}

bool resolvebreakpoints(debugsession &s) {
    bool all = true;
    for (breakpoint &b : s.list) {
        // Without a source there is no text to read again, so the entry keeps its numeric
        // addresses.
        if (b.source.empty()) continue;
        breakpoint again;
        std::string error;
        if (!parseentry(b.source, s, &again, &error)) {
            // The old addresses stay in the entry, but its problem keeps it out of the watch maps
            // and the hook until a later call resolves it.
            b.problem = error;
            all = false;
            continue;
        }
        // These are not in source, so parsing it again would lose them: the check box, the hits so
        // far and the watch mark are carried over.
        again.enabled = b.enabled;
        again.hits = b.hits;
        again.watch = b.watch;
        b = again;
    }
    return all;
}

std::string breakpointtext(const breakpoint &b, const labelset &labels) {
    // source holds the names as typed, so a saved entry finds its label again after the program
    // has moved.
    if (!b.source.empty()) return b.source + (b.enabled ? "" : " off");
    std::string text = std::string(b.cpu == 0 ? "main " : "sound ") + kindtext(b.kinds) + " ";
    // Written with numbers, so that the line reads back without the labels.
    char range[16];
    if (b.first == b.last)
        snprintf(range, sizeof range, "$%04X", b.first);
    else
        snprintf(range, sizeof range, "$%04X-$%04X", b.first, b.last);
    (void)labels;
    text += range;
    // The condition goes before count and off, the two words that end it when the line is read
    // back.
    if (!b.parsed.always) text += " if " + conditiontext(b.parsed);
    if (b.count) text += " count " + std::to_string(b.count);
    if (!b.enabled) text += " off";
    return text;
}

namespace {

void writetrace(debugsession &s, int which, cpu6502 *cpu) {
    const uint32_t frame = s.frame ? *s.frame : 0;
    // The filters come first, so instructions they skip do not use up traceleft.
    if (cpu->pc < s.tracefirst || cpu->pc > s.tracelast || frame < s.tracefrom) return;
    char line[160];
    int n = traceline(line, sizeof line, *cpu, cpu->cycles + runcycles);
    std::string text(line, size_t(n));
    // The instruction's field: "LDA $0012" between the bytes and A:.
    const size_t op = 16, width = 13;
    if (s.tracelabels && text.size() > op + width) {
        const labelset &labels = which ? s.soundlabels : s.labels;
        std::string field = trim(text.substr(op, width)), named;
        {
            debugquiet quiet;
            // labelledline needs the opcode to recognise a branch. It comes from the page used for
            // execution, or through opread where there is none.
            const uint8_t *page = debugpage(cpu, watchexec, cpu->pc >> 11);
            uint8_t code = page ? page[cpu->pc & 0x7FF] : cpu->opread(cpu->pc);
            named = labelledline(field, cpu->pc, code, labels);
        }
        if (named != field) {
            // Padded to the field's 13 columns so that the registers behind it stay in line; a
            // longer name pushes them to the right instead of being cut.
            named.resize(std::max(named.size(), width), ' ');
            text = text.substr(0, op) + named + text.substr(op + width);
        }
    }
    snprintf(line, sizeof line, "  F:%u L:%u%s", frame, s.line ? unsigned(*s.line) : 0,
             s.tracecpus == 3 ? (which ? " sound" : " main") : "");
    fputs(text.c_str(), s.trace);
    fputs(line, s.trace);
    fputc('\n', s.trace);
    // Has to come last: stoptrace gives up the file and sets s.trace to null, so nothing may be
    // written after it.
    if (s.tracelimited && --s.traceleft == 0) stoptrace(s);
}

bool sessionhook(void *user, uint8_t kind, uint16_t address, uint8_t value) {
    debugsession &s = debugtools;
    int which = int(reinterpret_cast<intptr_t>(user));
    cpu6502 *cpu = s.cpus[which];
    // kind 0 is a fetch without an exec breakpoint, reported for the trace and the run check
    // alone; it returns before the list is walked. The trace goes first, so an instruction that
    // stops the run is already written.
    const bool fetch = kind == 0 || kind == watchexec;
    if (fetch && s.trace && (s.tracecpus & (1u << which))) writetrace(s, which, cpu);
    // The run's own stop says nothing; a breakpoint here too still says why.
    const bool goal =
        fetch && which == s.runcpu && s.runcheck && s.runcheck(s.runuser, cpu, address);
    if (goal) {
        // Cleared so that the text of an earlier hit is not taken as the reason for this stop.
        s.reason.clear();
        s.stoppedcpu = which;
        s.watchstop = false;
        s.accesspc = -1;
    }
    if (!kind) return goal;
    bool stop = false;
    bool onlywatches = true;
    for (breakpoint &b : s.list) {
        if (!b.enabled || b.cpu != which || !(b.kinds & kind) || address < b.first ||
            address > b.last || !b.problem.empty())
            continue;
        // A hit counts only when the condition holds: "if x == 3 count 5" stops at the fifth time
        // x is 3. A count of 0 stops at the first hit, and hits past the count stop as well. The
        // loop goes on after a stop, so each matching entry gets its hit.
        if (!conditionholds(b.parsed, cpu)) continue;
        b.hits++;
        if (b.hits >= b.count) {
            stop = true;
            onlywatches &= b.watch;
        }
    }
    if (!stop) return goal;
    char text[80];
    const char *prefix = which ? "sound: " : "";
    if (kind == watchexec)
        snprintf(text, sizeof text, "%sbreak at %04X", prefix, address);
    else
        snprintf(text, sizeof text, "%s%s of %02X %s %04X at %04X", prefix,
                 kind == watchwrite ? "write" : "read", value, kind == watchwrite ? "to" : "from",
                 address, curpc());
    s.reason = text;
    s.stoppedcpu = which;
    // True only if each entry that caused the stop is a watch and the run did not reach its own
    // goal at this fetch.
    s.watchstop = onlywatches && !goal;
    // An access is blamed on the instruction at curpc(), while -1 marks a stop at a fetch.
    s.accesspc = kind == watchexec ? -1 : curpc();
    s.accesscpu = kind == watchexec ? -1 : which;
    logmsg("%s", text);
    return true;
}

} // namespace

void applybreakpoints(debugsession &s, cpu6502 *main, cpu6502 *sound) {
    s.cpus[0] = main;
    s.cpus[1] = sound;
    for (int which = 0; which < 2; which++) {
        cpudebug &d = s.debug[which];
        cpu6502 *cpu = s.cpus[which];
        if (!cpu) continue;
        // Rebuilt from zero, because entries can overlap: when one goes, its bits may still be
        // needed by another.
        memset(d.watch, 0, sizeof d.watch);
        // A trace and a run check need the hook at fetches where no bit is set in watch.
        d.everyfetch =
            (s.trace && (s.tracecpus & (1u << which))) || (s.runcheck && s.runcpu == which);
        bool any = d.everyfetch;
        for (const breakpoint &b : s.list) {
            if (!b.enabled || b.cpu != which || !b.problem.empty()) continue;
            // a is wider than an address: with last at $FFFF a 16-bit counter would wrap to 0 and
            // the loop would not end.
            for (unsigned a = b.first; a <= b.last; a++)
                d.watch[a] |= b.kinds;
            any = true;
        }
        d.hook = sessionhook;
        d.user = reinterpret_cast<void *>(intptr_t(which));
        // With nothing to report, or nothing loaded, the CPU is detached and the hook is out of
        // its way.
        if (any && emuloaded)
            debugattach(cpu, &d);
        else
            debugdetach(cpu);
    }
}

// Detaches the hooks but keeps the list and the watch maps; applybreakpoints attaches them again.
void releasebreakpoints(debugsession &s) {
    for (cpu6502 *cpu : s.cpus)
        if (cpu) debugdetach(cpu);
}

bool takehit(debugsession &s, cpu6502 *cpu) {
    (void)s;
    return debugstopped(cpu);
}

void resumefrom(debugsession &s, cpu6502 *cpu) {
    for (int which = 0; which < 2; which++)
        if (s.cpus[which] == cpu) debugpassonce(&s.debug[which], cpu->pc);
}

bool starttrace(debugsession &s, const std::string &path, unsigned cpus, uint64_t count,
                std::string *error) {
    // Stopping a running trace also resets its range, start frame and label switch, so a caller
    // sets those after this call. applybreakpoints has to follow as well, to switch everyfetch on.
    stoptrace(s);
    if (safecreate(path, &s.tracefile, error, false) != 0) return false;
    s.trace = s.tracefile.file;
    s.tracecpus = cpus & 3;
    s.traceleft = count;
    // A count of 0 means no limit; traceleft is not looked at then.
    s.tracelimited = count != 0;
    return true;
}

void publishtrace(debugsession &s) {
    if (!s.trace) return;
    std::string error;
    // A failure here is logged and the trace goes on, while stoptrace gives the trace up whatever
    // safecommit returns.
    if (safepublish(&s.tracefile, &error) != 0) logmsg("%s", error.c_str());
}

void stoptrace(debugsession &s) {
    if (!s.trace) return;
    std::string error;
    if (safecommit(&s.tracefile, true, &error) != 0) logmsg("%s\n", error.c_str());
    s.trace = nullptr;
    // The filters go back to the whole address range from frame 0, so that the next trace does not
    // inherit them.
    s.tracecpus = 0;
    s.tracefirst = 0;
    s.tracelast = 0xFFFF;
    s.tracefrom = 0;
    s.tracelabels = false;
}

std::string breakpointpath(const std::string &datahome, const char *set) {
    // One file for each romset name, so the breakpoints of one set do not mix with another's.
    return datahome + "/Kelpmoor/vemra/states/" + set + ".breakpoints";
}

bool savebreakpoints(const debugsession &s, const std::string &path, std::string *error) {
    // unreadable means that the file exists but could not be read. Writing now would replace
    // entries that were not loaded.
    if (!s.unreadable.empty()) {
        *error = "the list is not saved, " + s.unreadable;
        return false;
    }
    std::string text;
    for (const breakpoint &b : s.list)
        text += breakpointtext(b, s.labels) + "\n";
    // Lines that did not parse go back as they were read, behind the parsed ones, so an entry
    // whose label is missing for now is not lost by saving.
    for (const std::string &line : s.kept)
        text += line + "\n";
    return writewholefile(path, text.data(), text.size(), error) == 0;
}

bool loadbreakpoints(debugsession &s, const std::string &path, std::string *error) {
    struct stat st {};
    // No file simply means no breakpoints yet, which is a success. Other stat errors go on to the
    // read, which reports them.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        s.list.clear();
        s.kept.clear();
        s.keptproblem.clear();
        s.unreadable.clear();
        return true;
    }
    std::vector<uint8_t> bytes;
    if (readregularfile(path, breakpointfilelimit, &bytes, error) != 0) {
        // The list is left alone here, and the reason stored in unreadable blocks savebreakpoints
        // until a load gets through.
        s.unreadable = *error;
        return false;
    }
    s.unreadable.clear();
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<breakpoint> list;
    std::vector<std::string> kept;
    std::string problems;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim(line).empty()) continue;
        breakpoint b;
        std::string why;
        // Names are looked up in the session's labels, so these have to be loaded before this
        // function runs.
        if (!parseentry(line, s, &b, &why)) {
            kept.push_back(line);
            if (!problems.empty()) problems += "\n";
            problems += path + " line " + std::to_string(number) + " \"" + quotetext(line) +
                        "\" is kept as it is: " + why;
            continue;
        }
        list.push_back(b);
    }
    // The entries that parsed are installed even if others did not. A false return from here on
    // means that some lines were kept unparsed, not that nothing was loaded.
    s.list = std::move(list);
    s.kept = std::move(kept);
    s.keptproblem = problems;
    if (problems.empty()) return true;
    *error = problems;
    return false;
}

namespace {

// A file's time stamp and size in one number; 0: it cannot be read.
long long filestamp(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    // The size is mixed in so that a rewrite within the same time stamp still shows when the
    // length changed.
    return ((long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec) ^
           ((long long)st.st_size << 40) ^ 1;
}

// Reads path as cpu's labels, saying so in the log; false: as they were.
bool readlabels(debugsession &s, int cpu, const std::string &path, std::string *error) {
    labelset read;
    // The stamp is taken before the read: if the file changes in between, the next followlabels
    // sees a different stamp and reads it again.
    long long stamp = filestamp(path);
    if (!loadlabelfile(path, &read, error)) {
        logmsg("%s", error->c_str());
        return false;
    }
    (cpu ? s.soundlabels : s.labels) = std::move(read);
    s.labelpath[cpu] = path;
    s.labelstamp[cpu] = stamp;
    logmsg("%slabels: %s (%s)", cpu ? "sound " : "", labelsummary(cpulabels(s, cpu)).c_str(),
           path.c_str());
    return true;
}

} // namespace

bool loadlabels(debugsession &s, int cpu, const std::string &path, std::string *error) {
    if (!readlabels(s, cpu & 1, path, error)) return false;
    // Resolve first: applybreakpoints fills the maps from the addresses in the list and skips
    // entries that still have a problem.
    resolvebreakpoints(s);
    applybreakpoints(s, &maincpu, &soundcpu);
    return true;
}

void followlabels(debugsession &s) {
    bool changed = false;
    for (int cpu = 0; cpu < 2; cpu++) {
        if (s.labelpath[cpu].empty()) continue;
        long long stamp = filestamp(s.labelpath[cpu]);
        // A stamp of 0 means the file is gone or out of reach, perhaps in the middle of a rebuild;
        // the labels in use stay as they are.
        if (!stamp || stamp == s.labelstamp[cpu]) continue;
        std::string error, path = s.labelpath[cpu];
        // A file that cannot be read now is tried again when it changes again.
        if (readlabels(s, cpu, path, &error))
            changed = true;
        else
            s.labelstamp[cpu] = stamp;
    }
    // Done once after both CPUs, since each pass goes over the whole list.
    if (changed) {
        resolvebreakpoints(s);
        applybreakpoints(s, &maincpu, &soundcpu);
    }
}

void followset(debugsession &s, CVemraApp &app) {
    // Set before the returns below, because writetrace and the trace's frame filter read the
    // counters through these pointers.
    s.frame = &app.m_framecount;
    s.line = &app.m_scanline;
    if (!emuloaded || !currentromset) return;
    if (s.setname == currentromset->name) {
        // A rebuilt program brings its labels with it.
        followlabels(s);
        // A load of the same set (a hard reset) put the board's own tables back.
        bool wanted[2] = {s.trace != nullptr && (s.tracecpus & 1), s.trace && (s.tracecpus & 2)};
        for (const breakpoint &b : s.list)
            wanted[b.cpu & 1] |= b.enabled;
        if ((wanted[0] && !debugattached(&maincpu)) || (wanted[1] && !debugattached(&soundcpu)))
            applybreakpoints(s, &maincpu, &soundcpu);
        return;
    }
    s.setname = currentromset->name;
    // Empty both sets first: a set without label files must not keep the names of the one before.
    s.labels = labelset();
    s.soundlabels = labelset();
    std::string error;
    // The build writes SET.lbl for the main program, SET.sound.lbl for the sound one.
    const char *const files[2] = {".lbl", ".sound.lbl"};
    for (int cpu = 0; cpu < 2; cpu++) {
        s.labelpath[cpu].clear();
        std::string path = std::string(app.m_romsdir) + "/" + s.setname + files[cpu];
        // Without the file there is no log line, and labelpath stays empty, so followlabels passes
        // over this CPU.
        if (access(path.c_str(), R_OK) == 0) readlabels(s, cpu, path, &error);
    }
    // Cleared even when there is no data directory to load from, so the breakpoints of the
    // previous set do not act on this one.
    s.list.clear();
    s.kept.clear();
    s.keptproblem.clear();
    s.unreadable.clear();
    if (!app.m_datahome.empty() &&
        !loadbreakpoints(s, breakpointpath(app.m_datahome, s.setname.c_str()), &error)) {
        // One log line a bad line, so that each is read whole.
        std::istringstream lines(error);
        for (std::string line; std::getline(lines, line);)
            logmsg("%s", line.c_str());
    }
    applybreakpoints(s, &maincpu, &soundcpu);
}

// ---- memory view ----

std::vector<memspace> memspaces() {
    std::vector<memspace> out;
    // A cpu of 0 or 1 views the whole address range as that CPU sees it. Regions get -1 here, even
    // those that belong to a CPU, and are then read straight from their memory.
    out.push_back({"main cpu", 0, nullptr, 0x10000});
    out.push_back({"sound cpu", 1, nullptr, 0x10000});
    for (const memregion *r = getmemregions(); r->name; r++)
        out.push_back({r->name, -1, r, r->size});
    return out;
}

uint8_t *regionbase(const memregion &r) {
    if (!emuloaded) return nullptr;
    // memplace is an index into this table; place 0 and numbers past the end have no memory, and
    // the result is null. offset is where the region starts within its block.
    uint8_t *const places[6] = {nullptr, mainmem, soundmem, gfxrom, bgtiles, bgmap};
    uint8_t *base = r.memplace < 6 ? places[r.memplace] : nullptr;
    return base ? base + r.offset : nullptr;
}

int memviewpeek(const memspace &space, uint32_t offset) {
    // -1 stands for a byte that cannot be shown: past the end, nothing loaded, or nothing readable
    // behind the address.
    if (offset >= space.size || !emuloaded) return -1;
    if (space.cpu >= 0) return peekbyte(cpuof(space.cpu), uint16_t(offset));
    uint8_t *base = regionbase(*space.region);
    return base ? base[offset] : -1;
}

bool memviewpoke(const memspace &space, uint32_t offset, uint8_t value) {
    if (offset >= space.size || !emuloaded) return false;
    int cpu = space.cpu;
    uint32_t address = offset;
    if (cpu < 0) {
        // A region that belongs to no CPU is written directly into its memory.
        if (space.region->cpu < 0) {
            uint8_t *base = regionbase(*space.region);
            if (!base) return false;
            base[offset] = value;
            return true;
        }
        // A region of a CPU is written at its CPU address: offset $10 of a region at $2000 becomes
        // a write to $2010.
        cpu = space.region->cpu;
        address = space.region->address + offset;
    }
    cpu6502 *c = cpuof(cpu);
    debugquiet quiet;
    uint8_t *page = debugpage(c, watchwrite, address >> 11);
    if (page) {
        page[address & 0x7FF] = value;
        return true;
    }
    // Without a write page the value goes to the CPU's write handler, with whatever effect that
    // has on the machine. Reading has no such path, so a byte that memviewpeek gives as -1 may
    // still accept a write.
    writehandler write = debugwritehandler(c);
    if (!write) return false;
    write(address, value);
    return true;
}

void refreshmemview(memview &v) {
    size_t n = size_t(v.rows) * 16;
    std::vector<int> bytes(n);
    for (size_t i = 0; i < n; i++)
        bytes[i] = memviewpeek(v.space, v.first + uint32_t(i));
    // Bytes are compared by their place in the view, not by address. When the number of bytes
    // differs, as on the first refresh or after v.bytes was emptied, nothing is marked as changed.
    bool same = v.bytes.size() == n;
    v.changed.assign(n, false);
    if (same)
        for (size_t i = 0; i < n; i++)
            v.changed[i] = bytes[i] != v.bytes[i];
    v.bytes = std::move(bytes);
}

std::string memrowtext(const memview &v, uint32_t row) {
    char text[128];
    uint32_t at = v.first + row * 16;
    int n = snprintf(text, sizeof text, v.space.size > 0x10000 ? "%05X " : "%04X ", at);
    std::string chars;
    for (uint32_t i = 0; i < 16; i++) {
        size_t index = size_t(row) * 16 + i;
        int b = index < v.bytes.size() ? v.bytes[index] : -1;
        // -2 marks places past the end of the space and leaves them blank, while -1 shows as "--".
        // Both take three columns, so the characters behind them stay in line.
        if (at + i >= v.space.size) b = -2;
        n += snprintf(text + n, sizeof text - n, b == -2 ? "   " : b < 0 ? " --" : " %02X", b);
        chars += b < 0 ? ' ' : (b >= 0x20 && b < 0x7F) ? char(b) : '.';
    }
    return std::string(text) + "  " + chars;
}

// Takes one or two hex digits without a prefix, unlike the address fields: "10" is 16 here, and
// "$1" is refused.
bool parsebyte(const std::string &typed, uint8_t *value) {
    std::string text = trim(typed);
    if (text.empty() || text.size() > 2) return false;
    for (char c : text)
        if (!isxdigit((unsigned char)c)) return false;
    *value = uint8_t(strtoul(text.c_str(), nullptr, 16));
    return true;
}
