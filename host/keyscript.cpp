/*
 * Turns script text into lists of inclusive frame ranges and back, and tells which inputs a frame
 * holds. Both forms, key and pad, share one parser and one formatter and differ in the name table
 * passed in; an input's index in that table is also its bit in a mask. A file's text is first
 * reduced by scriptfromfile to one comma-joined script, which the parsers then take. For playback
 * keyscriptcursor turns ranges into a mask per frame, and keyscriptwriter does the reverse,
 * collecting a mask per frame into ranges.
 */
#include "host/keyscript.h"

#include <algorithm>

#include "host/files.h"
#include "host/log.h"

const char *const inputnames[inputcount] = {"coina", "coinb", "start1", "start2", "up1",
                                            "down1", "left1", "right1", "button1"};

// The twelve buttons and the stick first, in the order pad scripts have
// always indexed; the buttons added since after them.
const char *const padscriptnames[padscriptcount] = {"a",
                                                    "b",
                                                    "x",
                                                    "y",
                                                    "back",
                                                    "start",
                                                    "leftshoulder",
                                                    "rightshoulder",
                                                    "dpup",
                                                    "dpdown",
                                                    "dpleft",
                                                    "dpright",
                                                    "leftx-",
                                                    "leftx+",
                                                    "lefty-",
                                                    "lefty+",
                                                    "guide",
                                                    "leftstick",
                                                    "rightstick"};

bool framenumber(const std::string &text, uint32_t *value) {
    // Ten digits are the length of 4294967295, so the 64-bit sum below cannot overflow. Leading
    // zeros count towards the length.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (uint64_t)(c - '0');
    }
    // Ten digits can still be too many: 4294967296 passes the loop and is refused here. *value is
    // written on success only.
    if (v > UINT32_MAX) return false;
    *value = (uint32_t)v;
    return true;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// What a script may name.
struct scriptnames {
    const char *const *names;
    int count;
    const char *kind; // "key" or "pad"
};

// One item, "name@F" or "name@F-G".
int parseitem(const std::string &item, scriptnames names, keyrange *range, std::string *error) {
    // Without an '@' the whole item is taken as the name, so "foo" is reported as an unknown input
    // and "coina" as lacking frames.
    size_t at = item.find('@');
    std::string name = item.substr(0, at);
    int input = -1;
    for (int i = 0; i < names.count; i++)
        if (name == names.names[i]) input = i;
    if (input < 0) {
        std::string all;
        for (int i = 0; i < names.count; i++)
            all += std::string(i ? " " : "") + names.names[i];
        *error = "unknown input \"" + quotetext(name) + "\" in \"" + quotetext(item) +
                 "\" (inputs: " + all + ")";
        return 1;
    }
    if (at == std::string::npos) {
        *error = "\"" + quotetext(item) + "\" has no @ and frames";
        return 1;
    }
    std::string frames = item.substr(at + 1);
    // Without a dash the first substr takes the whole text. An empty side fails in framenumber, as
    // in "-5" or "5-", and so does a second dash: "1-2-3" leaves "2-3" as the last frame.
    size_t dash = frames.find('-');
    uint32_t first = 0, last = 0;
    bool ok = framenumber(frames.substr(0, dash), &first);
    // A single frame is a range of one: "60" becomes 60 to 60.
    last = first;
    if (ok && dash != std::string::npos) ok = framenumber(frames.substr(dash + 1), &last);
    if (!ok) {
        *error = "bad frames \"" + quotetext(frames) + "\" in \"" + quotetext(item) +
                 "\" (F or F-G, frames from 0)";
        return 1;
    }
    if (last < first) {
        *error =
            "frames \"" + quotetext(frames) + "\" in \"" + quotetext(item) + "\" run backwards";
        return 1;
    }
    *range = {input, first, last};
    return 0;
}

int parsescript(const char *text, scriptnames names, keyscript *script, std::string *error) {
    script->ranges.clear();
    std::string all = text;
    size_t start = 0;
    // The test is <= so that a trailing comma is noticed: after "coina@60," start equals the size,
    // 9, and one more pass finds an empty item. After a last item without a comma, start is one
    // past the size and the loop ends.
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        size_t from = start, to = comma;
        while (from < to && blank(all[from]))
            from++;
        while (to > from && blank(all[to - 1]))
            to--;
        std::string item = all.substr(from, to - from);
        // A text of blanks alone is first and last item at once and passes as empty; in "," the
        // first item is not the last, so it fails.
        bool lastitem = comma == all.size();
        if (item.empty()) {
            // Only a wholly empty script is allowed to have no item.
            if (!(lastitem && script->ranges.empty() && start == 0)) {
                *error = "bad " + std::string(names.kind) + " script \"" + quotetext(all) +
                         "\": an empty item";
                script->ranges.clear();
                return 1;
            }
        } else {
            keyrange range{};
            std::string why;
            if (parseitem(item, names, &range, &why) != 0) {
                *error = "bad " + std::string(names.kind) + " script: " + why;
                script->ranges.clear();
                return 1;
            }
            script->ranges.push_back(range);
        }
        start = comma + 1;
    }
    return 0;
}

} // namespace

int parsekeyscript(const char *text, keyscript *script, std::string *error) {
    return parsescript(text, {inputnames, inputcount, "key"}, script, error);
}

int parsepadscript(const char *text, keyscript *script, std::string *error) {
    return parsescript(text, {padscriptnames, padscriptcount, "pad"}, script, error);
}

bool inputheld(const keyscript &script, int input, uint32_t frame) {
    for (const keyrange &r : script.ranges)
        if (r.input == input && frame >= r.first && frame <= r.last) return true;
    return false;
}

// Gives what keyscriptcursor::mask gives, but walks the whole script on each call and keeps no
// state. Overlapping ranges of one input simply set the same bit again.
unsigned heldmask(const keyscript &script, uint32_t frame) {
    unsigned mask = 0;
    for (const keyrange &r : script.ranges)
        if (frame >= r.first && frame <= r.last) mask |= 1u << r.input;
    return mask;
}

// Works on its own sorted copy. The order by first frame lets mask stop at the first range that
// has not begun yet.
keyscriptcursor::keyscriptcursor(const keyscript &script) : m_sorted(script.ranges) {
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const keyrange &a, const keyrange &b) { return a.first < b.first; });
    // Room for the holds of a frame up front, so that frames allocate nothing.
    m_active.reserve(std::min<size_t>(m_sorted.size(), 256));
}

// m_next is the first range not yet begun at m_frame, and m_active holds ranges that have begun
// and may still run.
unsigned keyscriptcursor::mask(uint32_t frame) {
    if (m_started && frame == m_frame) return m_mask;
    // Ranges already over have been dropped from m_active, so going back means starting from the
    // first range again.
    if (m_started && frame < m_frame) {
        m_next = 0;
        m_active.clear();
    }
    m_started = true;
    m_frame = frame;
    while (m_next < m_sorted.size() && m_sorted[m_next].first <= frame) {
        // A range that began and ended between two asked frames is passed over: going from 10 to
        // 200 skips 120-125.
        if (m_sorted[m_next].last >= frame) m_active.push_back(m_sorted[m_next]);
        m_next++;
    }
    m_mask = 0;
    // Compacts m_active in place. kept never runs ahead of the entry being read, so no unread
    // range is overwritten.
    size_t kept = 0;
    for (const keyrange &r : m_active) {
        if (r.last < frame) continue;
        m_mask |= 1u << r.input;
        m_active[kept++] = r;
    }
    m_active.resize(kept);
    return m_mask;
}

int scriptfromfile(const std::string &text, bool pad, std::string *script, std::string *why) {
    // The parsers take a C string, so anything after a NUL would be dropped without a word.
    if (text.find('\0') != std::string::npos) {
        *why = "holds a NUL byte";
        return 1;
    }
    if (!pad) {
        *script = scriptoffile(text);
        return 0;
    }
    // padscriptoffile returns an empty text both for no pad line and for a bare "# pad", which
    // stands for a pad script holding nothing. This search tells the two apart.
    bool found = false;
    for (size_t start = 0; start < text.size() && !found;) {
        found = text.compare(start, 6, "# pad ") == 0 || text.compare(start, 6, "# pad\n") == 0 ||
                text.compare(start, 7, "# pad\r\n") == 0 ||
                (text.size() - start == 5 && text.compare(start, 5, "# pad") == 0);
        size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    if (!found) {
        *why = "has no \"# pad\" line";
        return 1;
    }
    *script = padscriptoffile(text);
    return 0;
}

namespace {

// The lines of text, each through take (which returns false to leave one
// out), joined with commas.
template <typename F> std::string joinlines(const std::string &text, F take) {
    std::string script;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // blank does not count a carriage return, so one left here would end up in the line's last
        // item and spoil its frames.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!take(line)) continue;
        // The comma goes between lines, so a taken line must not end in one itself: that would
        // make an empty item, which parsescript refuses.
        if (!script.empty()) script += ',';
        script += line;
    }
    return script;
}

} // namespace

std::string scriptoffile(const std::string &text) {
    return joinlines(text, [](std::string &line) {
        // Blank lines are left out because they too would become empty items.
        size_t first = line.find_first_not_of(" \t");
        return first != std::string::npos && line[first] != '#';
    });
}

std::string padscriptoffile(const std::string &text) {
    return joinlines(text, [](std::string &line) {
        const char pad[] = "# pad ";
        if (line.compare(0, sizeof pad - 1, pad) != 0) return false;
        line.erase(0, sizeof pad - 1);
        return line.find_first_not_of(" \t") != std::string::npos;
    });
}

// Expects frames in rising order. Input 0 held in 60 and 61 and released in 62 becomes the range
// 60-61; held in 60 and 62 with 61 never added, it becomes 60 and a new hold from 62.
void keyscriptwriter::add(uint32_t frame, unsigned mask) {
    for (int i = 0; i < inputcount; i++) {
        bool held = (mask >> i) & 1;
        // A gap in the frames ends every hold, as does a release.
        bool continues = m_open[i] && m_any && frame == m_last + 1;
        if (m_open[i] && (!held || !continues)) {
            m_done.ranges.push_back({i, m_from[i], m_last});
            m_open[i] = false;
        }
        if (held && !m_open[i]) {
            m_open[i] = true;
            m_from[i] = frame;
        }
    }
    // Set after the loop, since the ranges closed there end at the previous frame.
    m_last = frame;
    m_any = true;
}

// Closes the open holds in a copy, so adding can go on afterwards.
keyscript keyscriptwriter::script() const {
    keyscript all = m_done;
    for (int i = 0; i < inputcount; i++)
        if (m_open[i]) all.ranges.push_back({i, m_from[i], m_last});
    // In the order the holds began, as one would write the script.
    std::stable_sort(all.ranges.begin(), all.ranges.end(),
                     [](const keyrange &a, const keyrange &b) {
                         // m_done is in the order the holds ended: with input 0 held 60-100 and
                         // input 1 held 70-80, input 1 comes first there. Holds that began
                         // together go by input number.
                         return a.first != b.first ? a.first < b.first : a.input < b.input;
                     });
    return all;
}

namespace {

// Input numbers index names unchecked, so the script must belong to that table; pad inputs run to
// 18, while inputnames ends at 8.
std::string formatscript(const keyscript &script, const char *const *names) {
    std::string text;
    for (const keyrange &r : script.ranges) {
        if (!text.empty()) text += ',';
        text += names[r.input];
        text += '@' + std::to_string(r.first);
        if (r.last != r.first) text += '-' + std::to_string(r.last);
    }
    return text;
}

} // namespace

std::string formatkeyscript(const keyscript &script) { return formatscript(script, inputnames); }

std::string formatpadscript(const keyscript &script) {
    return formatscript(script, padscriptnames);
}
