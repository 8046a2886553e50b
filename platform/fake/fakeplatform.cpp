/*
 * Stands in for a registry and a desktop with plain in-memory state, so a caller's requests can be
 * read back and its failures staged. The registry hands out key handles that hold only a path and
 * work directly on the registry's shared maps, call log and handle count; the registry must
 * therefore outlive them. Desktop calls mostly record their arguments or return preset values,
 * with time a simple number that moves only as configured.
 */
#include "platform/fake/fakeplatform.h"

#include <cstring>
#include <filesystem>

namespace {

// Counts the terminating NUL, so a 4-character text needs size 5; when it does not fit, result
// stays untouched.
bool copyout(const std::string &text, char *result, size_t size) {
    if (text.size() + 1 > size) return false;
    std::memcpy(result, text.c_str(), text.size() + 1);
    return true;
}

class fakekey : public regkey {
  public:
    fakekey(fakeregistry &store, std::string path) : store(store), path(std::move(path)) {
        store.openhandles++;
    }

    // On entry *size is the buffer's capacity, and only success replaces it with the stored
    // length; both failure codes leave it and data unchanged.
    int queryvalue(const char *name, char *data, unsigned long *size) override {
        store.calls.push_back("query " + std::string(name));
        auto key = store.keys.find(path);
        if (key == store.keys.end()) return 2;
        auto value = key->second.find(name);
        if (value == key->second.end()) return 2;
        if (value->second.size() > *size) return 234; // more data than the buffer holds
        std::memcpy(data, value->second.data(), value->second.size());
        *size = value->second.size();
        return 0;
    }

    int setvalue(const char *name, const char *data, unsigned long size) override {
        // The log stops at the first NUL while the store keeps all size bytes: "ab" passed with
        // size 3 logs as ab but is stored with its NUL.
        store.calls.push_back("set " + std::string(name) + "=" +
                              std::string(data, strnlen(data, size)));
        // Failures are counted per value name, whatever the key: a count of 2 makes two calls
        // return 5 and lets the third store.
        auto fail = store.failwrites.find(name);
        if (fail != store.failwrites.end() && fail->second > 0) {
            fail->second--;
            return 5;
        }
        store.keys[path][name] = std::string(data, size);
        return 0;
    }

    int createkey(const char *subkey, regkey **result) override {
        std::string sub = *subkey ? path + "\\" + subkey : path;
        store.calls.push_back("create " + sub);
        // Indexing adds the key if absent and keeps the values of one that exists.
        store.keys[sub];
        *result = new fakekey(store, sub);
        return 0;
    }

    int close() override {
        store.calls.push_back("close " + path);
        store.openhandles--;
        // Must be read before the delete, since path is a member. The handle is gone even when 29
        // is returned, so it must not be closed again.
        bool fails = store.failclose.count(path) != 0;
        delete this;
        return fails ? 29 : 0;
    }

  private:
    fakeregistry &store;
    std::string path;
};

} // namespace

int fakeregistry::openkey(const char *path, regkey **result) {
    calls.push_back("open " + std::string(path));
    if (failopen.count(path) || !keys.count(path)) return 2;
    *result = new fakekey(*this, path);
    return 0;
}

int fakeregistry::createkey(const char *path, regkey **result) {
    calls.push_back("create " + std::string(path));
    if (failcreate.count(path)) return 5;
    keys[path];
    *result = new fakekey(*this, path);
    return 0;
}

std::string fakeregistry::value(const std::string &path, const std::string &name) const {
    auto key = keys.find(path);
    if (key == keys.end()) return "";
    auto v = key->second.find(name);
    if (v == key->second.end()) return "";
    return std::string(v->second.c_str()); // without the stored NUL
}

bool fakeregistry::hasvalue(const std::string &path, const std::string &name) const {
    auto key = keys.find(path);
    return key != keys.end() && key->second.count(name);
}

void fakedesktop::messagebox(const char *text, const char *caption, unsigned flags) {
    boxcount++;
    lastbox = text;
    if (!quiet) boxes.push_back({text, caption, flags});
}

void fakedesktop::settitle(const char *text) {
    titlecount++;
    if (!quiet) titles.push_back(text);
}

void fakedesktop::enablecommand(unsigned id, bool on) { enabled[id] = on; }

void fakedesktop::checkcommand(unsigned id, bool on) { checked[id] = on; }

int fakedesktop::keystate(int vkey) {
    if (!quiet) keyqueries.push_back(vkey);
    if (runsbegun > runsended) queriesinrun++;
    // Erased before the test below, so a key both held and pressed still loses its press; a press
    // alone yields 1 once, then 0.
    bool pressed = keyspressed.erase(vkey) > 0;
    return (keysdown.count(vkey) || pressed) ? 1 : 0;
}

void fakedesktop::beginrun() { runsbegun++; }

void fakedesktop::endrun() { runsended++; }

int64_t fakedesktop::perffrequency() { return frequency; }

int64_t fakedesktop::perfcounter() {
    counterreads++;
    int64_t now = counter;
    counter += step;
    return now;
}

void fakedesktop::sleepuntil(int64_t until) {
    sleeps++;
    sleptuntil = until;
    // Comparing with the late target keeps the counter from moving back: until 5000 and sleeplate
    // 200 take 1000 to 5200 but leave 6000.
    if (sleepadvances && counter < until + sleeplate) counter = until + sleeplate;
}

bool fakedesktop::openfile(const char *title, const char *const *filters, const char *initialdir,
                           char *result, size_t size) {
    filetitle = title;
    fileinitialdir = initialdir;
    filefilters.clear();
    for (const char *const *f = filters; *f; f++)
        filefilters.push_back(*f);
    // Checked after the recording, so a cancelled dialog's request can still be inspected.
    if (cancelfile) return false;
    return copyout(chosenfile, result, size);
}

bool fakedesktop::modulefilename(char *result, size_t size) {
    return copyout(modulepath, result, size);
}

bool fakedesktop::currentdirectory(char *result, size_t size) {
    return copyout(currentdir, result, size);
}

bool fakedesktop::fullpathname(const char *path, char *result, size_t size) {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(currentdir) / p;
    // Resolved by text alone, without touching the disk: "../a" from /home/user gives /home/a.
    return copyout(p.lexically_normal().string(), result, size);
}

void fakedesktop::createmainframe() { framecreated = true; }

void fakedesktop::movemainframe(int x, int y) { moves.emplace_back(x, y); }

void fakedesktop::setclientsize(int cx, int cy) { clientsizes.emplace_back(cx, cy); }

void fakedesktop::showmainframe() { frameshown = true; }

// The object's own address serves as a non-null handle.
windowhandle fakedesktop::mainwindow() { return framecreated ? this : nullptr; }

bool fakedesktop::isenabled(unsigned id) const {
    auto it = enabled.find(id);
    return it == enabled.end() || it->second;
}

bool fakedesktop::ischecked(unsigned id) const {
    auto it = checked.find(id);
    return it != checked.end() && it->second;
}
