#include "headless/headless.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <zlib.h>

const char *const inputnames[inputcount] = {"coina", "coinb", "start1", "start2", "up1",
                                            "down1", "left1", "right1", "button1"};

const char *const padscriptnames[padscriptcount] = {
    "a",    "b",      "x",      "y",       "back",   "start",  "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "leftx-", "leftx+", "lefty-",       "lefty+"};

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// A frame number: decimal digits only, at most 4294967295.
bool framenumber(const std::string &text, uint32_t *value) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (uint64_t)(c - '0');
    }
    if (v > UINT32_MAX) return false;
    *value = (uint32_t)v;
    return true;
}

// What a script may name.
struct scriptnames {
    const char *const *names;
    int count;
    const char *kind; // "key" or "pad"
};

// One item, "name@F" or "name@F-G".
int parseitem(const std::string &item, scriptnames names, keyrange *range, std::string *error) {
    size_t at = item.find('@');
    std::string name = item.substr(0, at);
    int input = -1;
    for (int i = 0; i < names.count; i++)
        if (name == names.names[i]) input = i;
    if (input < 0) {
        std::string all;
        for (int i = 0; i < names.count; i++)
            all += std::string(i ? " " : "") + names.names[i];
        *error = "unknown input \"" + name + "\" in \"" + item + "\" (inputs: " + all + ")";
        return 1;
    }
    if (at == std::string::npos) {
        *error = "\"" + item + "\" has no @ and frames";
        return 1;
    }
    std::string frames = item.substr(at + 1);
    size_t dash = frames.find('-');
    uint32_t first = 0, last = 0;
    bool ok = framenumber(frames.substr(0, dash), &first);
    last = first;
    if (ok && dash != std::string::npos) ok = framenumber(frames.substr(dash + 1), &last);
    if (!ok) {
        *error = "bad frames \"" + frames + "\" in \"" + item + "\" (F or F-G, frames from 0)";
        return 1;
    }
    if (last < first) {
        *error = "frames \"" + frames + "\" in \"" + item + "\" run backwards";
        return 1;
    }
    *range = {input, first, last};
    return 0;
}

class memkey : public regkey {
  public:
    memkey(memregistry &store, std::string path) : m_store(store), m_path(std::move(path)) {}

    int queryvalue(const char *name, char *data, unsigned long *size) override {
        auto key = m_store.keys.find(m_path);
        if (key == m_store.keys.end()) return 1;
        auto value = key->second.find(name);
        if (value == key->second.end() || value->second.size() > *size) return 1;
        memcpy(data, value->second.data(), value->second.size());
        *size = (unsigned long)value->second.size();
        return 0;
    }
    int setvalue(const char *name, const char *data, unsigned long size) override {
        m_store.keys[m_path][name] = std::string(data, size);
        return 0;
    }
    int createkey(const char *subkey, regkey **result) override {
        std::string path = *subkey ? m_path + "\\" + subkey : m_path;
        m_store.keys[path];
        *result = new memkey(m_store, path);
        return 0;
    }
    void close() override { delete this; }

  private:
    memregistry &m_store;
    std::string m_path;
};

bool copyresult(const std::string &text, char *result, size_t size) {
    if (text.size() + 1 > size) return false;
    memcpy(result, text.c_str(), text.size() + 1);
    return true;
}

blitter *makememblitter(int kind) {
    (void)kind;
    return new memblitter;
}

void putbig(std::vector<uint8_t> &out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(value >> shift));
}

void putchunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    putbig(out, (uint32_t)data.size());
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, (uInt)(out.size() - start));
    putbig(out, (uint32_t)crc);
}

} // namespace

namespace {

int parsescript(const char *text, scriptnames names, keyscript *script, std::string *error) {
    script->ranges.clear();
    std::string all = text;
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        std::string item = all.substr(start, comma - start);
        while (!item.empty() && blank(item.front()))
            item.erase(item.begin());
        while (!item.empty() && blank(item.back()))
            item.pop_back();
        bool lastitem = comma == all.size();
        if (item.empty()) {
            // Only a wholly empty script is allowed to have no item.
            if (!(lastitem && script->ranges.empty() && start == 0)) {
                *error =
                    "bad " + std::string(names.kind) + " script \"" + all + "\": an empty item";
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

padstate scriptpads::poll() {
    padstate pad;
    for (int i = 0; i < padscriptcount; i++) {
        if (!inputheld(m_script, i, *m_frame)) continue;
        const char *name = padscriptnames[i];
        int button = padbuttonbyname(name);
        if (button != pad_none) {
            pad.buttons |= padbit(button);
            continue;
        }
        // The stick pushed fully: leftx-, leftx+, lefty-, lefty+.
        int16_t &axis = name[4] == 'x' ? pad.leftx : pad.lefty;
        axis = name[5] == '-' ? -32768 : 32767;
    }
    return pad;
}

bool inputheld(const keyscript &script, int input, uint32_t frame) {
    for (const keyrange &r : script.ranges)
        if (r.input == input && frame >= r.first && frame <= r.last) return true;
    return false;
}

void headlessdesktop::setkeys(const keyscript &script, const keycodes &codes) {
    m_script = script;
    m_codes = codes;
}

void headlessdesktop::messagebox(const char *text, const char *caption, unsigned flags) {
    (void)flags;
    std::string line = std::string(caption) + ": " + text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    boxes.push_back(line);
    if (m_out) fprintf(m_out, "%s\n", line.c_str());
}

void headlessdesktop::settitle(const char *text) { title = text; }

void headlessdesktop::enablecommand(unsigned id, bool enabled) {
    (void)id;
    (void)enabled;
}

void headlessdesktop::checkcommand(unsigned id, bool checked) {
    (void)id;
    (void)checked;
}

int headlessdesktop::keystate(int vkey) {
    // Two inputs may share a key; either one held makes it down.
    for (int i = 0; i < inputcount; i++) {
        const uint8_t *code = m_codes.codes[i];
        if (code && *code == vkey && inputheld(m_script, i, frame)) return 1;
    }
    return 0;
}

int64_t headlessdesktop::perffrequency() { return 1000000000; }

int64_t headlessdesktop::perfcounter() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return (int64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

bool headlessdesktop::openfile(const char *title, const char *const *filters,
                               const char *initialdir, char *result, size_t size) {
    (void)title;
    (void)filters;
    (void)initialdir;
    (void)result;
    (void)size;
    return false;
}

bool headlessdesktop::modulefilename(char *result, size_t size) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return !ec && copyresult(exe.string(), result, size);
}

bool headlessdesktop::currentdirectory(char *result, size_t size) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::current_path(ec);
    return !ec && copyresult(dir.string(), result, size);
}

bool headlessdesktop::fullpathname(const char *path, char *result, size_t size) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return !ec && copyresult(full.string(), result, size);
}

void headlessdesktop::createmainframe() {}

void headlessdesktop::movemainframe(int x, int y) {
    (void)x;
    (void)y;
}

void headlessdesktop::setclientsize(int cx, int cy) {
    (void)cx;
    (void)cy;
}

void headlessdesktop::showmainframe() {}

// There is no window; the blitter only needs a handle that is not null.
windowhandle headlessdesktop::mainwindow() { return this; }

int memregistry::openkey(const char *path, regkey **result) {
    if (keys.find(path) == keys.end()) return 1;
    *result = new memkey(*this, path);
    return 0;
}

int memregistry::createkey(const char *path, regkey **result) {
    keys[path];
    *result = new memkey(*this, path);
    return 0;
}

int memblitter::init(int w, int h, int colours, windowhandle window) {
    (void)window;
    if (!framesizeok(w, h) || !paletteinit(palette, depth888, colours)) return 0;
    width = w;
    height = h;
    framebuffer.assign((size_t)w * h, 0);
    picture.assign((size_t)w * h, 0);
    return depth888;
}

void memblitter::shutdown() {
    framebuffer.clear();
    picture.clear();
    palettefree(palette);
}

void memblitter::setcolor(int index, uint8_t r, uint8_t g, uint8_t b) {
    palettesetcolor(palette, index, r, g, b);
}

void memblitter::getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) {
    palettegetcolor(palette, index, r, g, b);
}

uint8_t *memblitter::framestart() { return framebuffer.empty() ? nullptr : framebuffer.data(); }

void memblitter::blit() {
    if (framebuffer.empty()) return;
    convertrotate(palette, framebuffer.data(), width, height, (uint8_t *)picture.data(),
                  (ptrdiff_t)height * 4);
    blits++;
}

void memblitter::savepalette(palettecopy **out) { *out = palettesave(palette); }

void memblitter::restorepalette(const palettecopy *copy) { paletterestore(palette, copy); }

uifactory headlessui() { return {makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr}; }

memblitter &memblitterof(CVemraApp &app) { return *static_cast<memblitter *>(app.m_blitter); }

std::vector<uint8_t> encodepng(int width, int height, const uint32_t *pixels) {
    // Each row: filter type 0, then red, green and blue of every pixel.
    std::vector<uint8_t> raw;
    raw.reserve((size_t)height * (1 + 3 * (size_t)width));
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            raw.push_back((uint8_t)(p >> 16));
            raw.push_back((uint8_t)(p >> 8));
            raw.push_back((uint8_t)p);
        }
    }
    uLongf packedsize = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packedsize);
    if (compress2(packed.data(), &packedsize, raw.data(), (uLong)raw.size(), 9) != Z_OK) return {};
    packed.resize(packedsize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putbig(header, (uint32_t)width);
    putbig(header, (uint32_t)height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    putchunk(png, "IHDR", header);
    putchunk(png, "IDAT", packed);
    putchunk(png, "IEND", {});
    return png;
}
