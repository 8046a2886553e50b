#include "host/rewind.h"

#include <algorithm>
#include <cstring>

#include "host/log.h"
#include "host/savestate.h"
#include "host/settings.h"

namespace {

// Each buffer's own size, and what a deque entry costs beside it.
const size_t entrycost = sizeof(std::vector<uint8_t>) + 16;

// A difference: pairs of a zero count and a literal count (each a u16),
// the literals after them, over the XOR of two states of one size.
// Equal bytes from a and b on, at most limit, eight at a time where it can.
size_t samerun(const uint8_t *a, const uint8_t *b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) break;
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        n++;
    return n;
}

void encode(const uint8_t *a, const uint8_t *b, size_t size, std::vector<uint8_t> *out) {
    out->clear();
    size_t i = 0;
    while (i < size) {
        size_t zeros = samerun(a + i, b + i, std::min<size_t>(size - i, 0xFFFF));
        size_t start = i + zeros, literals = 0;
        while (start + literals < size && literals < 0xFFFF &&
               a[start + literals] != b[start + literals])
            literals++;
        out->push_back((uint8_t)zeros);
        out->push_back((uint8_t)(zeros >> 8));
        out->push_back((uint8_t)literals);
        out->push_back((uint8_t)(literals >> 8));
        for (size_t k = 0; k < literals; k++)
            out->push_back(a[start + k] ^ b[start + k]);
        i = start + literals;
    }
}

void applydiff(const std::vector<uint8_t> &diff, std::vector<uint8_t> *state) {
    size_t i = 0, p = 0, size = state->size();
    uint8_t *s = state->data();
    while (p + 4 <= diff.size()) {
        size_t zeros = diff[p] | (size_t)diff[p + 1] << 8;
        size_t literals = diff[p + 2] | (size_t)diff[p + 3] << 8;
        p += 4;
        i += zeros;
        for (size_t k = 0; k < literals && i < size && p < diff.size(); k++)
            s[i++] ^= diff[p++];
    }
}

struct rewinder {
    rewindhistory history;
    std::vector<uint8_t> state;
    bool rewinding = false;
};

rewinder &rewinderof(CVemraApp &app) {
    (void)app;
    static rewinder r;
    return r;
}

} // namespace

void rewindhistory::clear() {
    while (!m_diffs.empty())
        dropoldest();
    m_newest.clear();
}

void rewindhistory::dropoldest() {
    m_bytes -= m_diffs.front().capacity() + entrycost;
    m_spare.push_back(std::move(m_diffs.front()));
    m_diffs.pop_front();
    if (m_spare.size() > 64) m_spare.pop_back();
}

void rewindhistory::record(const std::vector<uint8_t> &state) {
    if (m_newest.size() != state.size()) {
        clear();
        m_newest = state;
        return;
    }
    std::vector<uint8_t> diff;
    if (!m_spare.empty()) {
        diff = std::move(m_spare.back());
        m_spare.pop_back();
    }
    encode(state.data(), m_newest.data(), state.size(), &diff);
    m_bytes += diff.capacity() + entrycost;
    m_diffs.push_back(std::move(diff));
    memcpy(m_newest.data(), state.data(), state.size());
    while (!m_diffs.empty() && (m_diffs.size() > m_framelimit || bytes() > m_bytelimit))
        dropoldest();
}

bool rewindhistory::stepback(std::vector<uint8_t> *state) {
    if (m_diffs.empty()) return false;
    applydiff(m_diffs.back(), &m_newest);
    m_bytes -= m_diffs.back().capacity() + entrycost;
    m_spare.push_back(std::move(m_diffs.back()));
    m_diffs.pop_back();
    *state = m_newest;
    return true;
}

void rewindrecord(CVemraApp &app) {
    rewinder &r = rewinderof(app);
    if (r.rewinding) {
        r.rewinding = false;
        logmsg("rewound to frame %u\n", app.m_framecount);
    }
    if (!settings::rewind || !emuloaded) return;
    r.history.record(writestate(app));
}

bool rewindstep(CVemraApp &app) {
    rewinder &r = rewinderof(app);
    if (!settings::rewind || !emuloaded) return false;
    if (!r.rewinding) {
        // The inputs of a recording or a playback no longer tell what
        // happened once the machine goes back; their end is the note that
        // stays.
        app.m_desktop.shownote("rewind");
        if (app.m_endcapture) app.m_endcapture(app, "rewind");
        r.rewinding = true;
    }
    if (!r.history.stepback(&r.state)) return false;
    statefields fields{};
    std::string why;
    if (checkstate(r.state.data(), r.state.size(), &fields, &why) != 0) {
        // A state of another set: the history is of no use any more.
        r.history.clear();
        return false;
    }
    applystate(app, fields);
    return true;
}

void rewindclear(CVemraApp &app) {
    rewinder &r = rewinderof(app);
    r.history.clear();
    r.rewinding = false;
}

namespace {

// The frame the state of a history entry was taken at; false when it is no
// state of the loaded set.
bool stateframe(const std::vector<uint8_t> &state, statefields *fields, uint32_t *frame) {
    std::string why;
    if (state.empty() || checkstate(state.data(), state.size(), fields, &why) != 0) return false;
    const uint8_t *p = fields->scheduler;
    *frame = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}

} // namespace

void rewindforgetafter(CVemraApp &app, uint32_t frame) {
    rewinder &r = rewinderof(app);
    statefields fields{};
    uint32_t newest = 0;
    while (stateframe(r.history.newest(), &fields, &newest) && newest > frame)
        if (!r.history.stepback(&r.state)) {
            r.history.clear();
            break;
        }
}

bool rewindframeback(CVemraApp &app) {
    rewinder &r = rewinderof(app);
    if (!emuloaded) return false;
    rewindforgetafter(app, app.m_framecount);
    statefields fields{};
    uint32_t frame = 0;
    if (!stateframe(r.history.newest(), &fields, &frame)) return false;
    // At the newest state itself the frame before it is the one wanted.
    if (writestate(app) == r.history.newest()) {
        if (r.history.frames() == 0 || !r.history.stepback(&r.state)) return false;
    } else {
        r.state = r.history.newest();
    }
    if (!stateframe(r.state, &fields, &frame)) return false;
    if (app.m_endcapture) app.m_endcapture(app, "step back");
    applystate(app, fields);
    return true;
}

size_t rewindframesheld(CVemraApp &app) {
    rewinder &r = rewinderof(app);
    return r.history.newest().empty() ? 0 : r.history.frames() + 1;
}
