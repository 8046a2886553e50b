// The per-user registry store: named text values grouped under key paths
// such as "Software\Kelpmoor\vemra\settings". Results follow the registry's
// convention: 0 is success, anything else a failure.
//
//     regkey *key = nullptr;
//     if (store.openkey("Software\\Kelpmoor\\vemra\\settings", &key) == 0) {
//         char data[256];
//         unsigned long size = sizeof data;
//         if (key->queryvalue("w", data, &size) == 0) { /* data holds "256" */ }
//         key->close();
//     }
//
// A regkey is an open handle; close() releases it, and every handle opened is
// closed on every path. A store may keep the values set until the last handle
// of a save closes: that close reports whether they were written. The games library receives an
// open regkey from the host and calls it only through these virtual operations.
#pragma once

class regkey {
  public:
    // Copies the value's bytes into data; *size is the buffer size on entry
    // and the byte count on success. Data longer than the buffer fails.
    virtual int queryvalue(const char *name, char *data, unsigned long *size) = 0;
    // Stores size bytes of text (its terminating NUL included) as REG_SZ.
    virtual int setvalue(const char *name, const char *data, unsigned long size) = 0;
    // Opens or creates a subkey; the empty name opens this key itself.
    virtual int createkey(const char *subkey, regkey **result) = 0;
    // Releases the handle; the object must not be used afterwards. Returns 0,
    // or a failure when values set through the handle could not be stored.
    virtual int close() = 0;

  protected:
    virtual ~regkey() = default;
};

class registry {
  public:
    virtual ~registry() = default;
    // Opens an existing key below the current user's root.
    virtual int openkey(const char *path, regkey **result) = 0;
    // Opens a key below the current user's root, creating it when missing.
    virtual int createkey(const char *path, regkey **result) = 0;
};

// Stores one value through the key's empty-named subkey (the key itself), and
// when that fails tries once more; false when both tries failed, which the
// caller reports in its own words.
inline bool storevalue(regkey *key, const char *name, const char *data, unsigned long size) {
    for (int attempt = 0; attempt < 2; attempt++) {
        regkey *sub = nullptr;
        if (key->createkey("", &sub) != 0) continue;
        int result = sub->setvalue(name, data, size);
        sub->close();
        if (result == 0) return true;
    }
    return false;
}
