// The DIP switch store: defaults, stored decimal texts, per-set value names,
// and the write retry with its error box.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fakeplatform.h"
#include "tests/games/board.h"

namespace {

const std::string dipskey = "Software\\Kelpmoor\\vemra\\dips";

// The host's side: it opens the dips key around loaddips and creates it
// around savedips, closing it each time.
class dipstore : public boardtest {
  protected:
    void SetUp() override {
        setplatformdesktop(&desk);
        boardtest::SetUp();
    }
    void TearDown() override { setplatformdesktop(nullptr); }

    void open(const std::string &name) {
        regkey *key = nullptr;
        if (store.openkey(dipskey.c_str(), &key) != 0) {
            load(name, nullptr);
            return;
        }
        load(name, key);
        key->close();
    }
    void close() {
        set->exit();
        regkey *key = nullptr;
        ASSERT_EQ(store.createkey(dipskey.c_str(), &key), 0);
        savedips(key);
        key->close();
    }
    void stored(const std::string &name, const std::string &bytes) {
        store.keys[dipskey][name] = bytes;
    }
    // Bank 1 shows in bits 0-6 of 0x4003 (bit 7 is the port), bank 2 at 0x4004.
    unsigned bank1() {
        m->port3 = 0;
        return read(0x4003);
    }
    unsigned bank2() { return read(0x4004); }

    fakeregistry store;
    fakedesktop desk;
};

TEST_F(dipstore, FirstRunUsesTheDefaultsAndStoresThemOnClose) {
    open("btime");
    EXPECT_EQ(bank1(), 0x3Fu);
    EXPECT_EQ(bank2(), 0x1Fu);
    store.calls.clear();
    close();
    EXPECT_EQ(store.keys[dipskey]["btime_dip1"], std::string("63", 3)); // NUL stored
    EXPECT_EQ(store.keys[dipskey]["btime_dip2"], std::string("31", 3));
    // Each value: the key opened through the handle, the value set, closed.
    const std::string create = "create " + dipskey, closed = "close " + dipskey;
    const std::vector<std::string> calls = {
        create, create, "set btime_dip1=63", closed, create, "set btime_dip2=31", closed, closed};
    EXPECT_EQ(store.calls, calls);
    EXPECT_EQ(store.openhandles, 0);
    EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(dipstore, StoredTextsParseAsDecimalNumbers) {
    const struct {
        const char *text;
        unsigned value;
        const char *savedas;
    } cases[] = {
        {"12", 12, "12"}, {"300", 44, "44"}, {"-1", 255, "255"},  {"abc", 0, "0"},
        {"  7", 7, "7"},  {"+5", 5, "5"},    {"12abc", 12, "12"}, {"0x10", 0, "0"},
        {"", 0, "0"},     {"256", 0, "0"},   {"-255", 1, "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        stored("btime_dip2", std::string(c.text) + '\0');
        open("btime");
        EXPECT_EQ(bank2(), c.value);
        close();
        EXPECT_EQ(store.value(dipskey, "btime_dip2"), c.savedas);
    }
    // Bank 1 the same way; its bit 7 is stored but not seen at 0x4003.
    stored("btime_dip1", std::string("12") + '\0');
    open("btime");
    EXPECT_EQ(bank1(), 12u);
    stored("btime_dip1", std::string("200") + '\0');
    open("btime");
    EXPECT_EQ(bank1(), 200u & 0x7F);
    close();
    EXPECT_EQ(store.value(dipskey, "btime_dip1"), "200");
}

// Stored bytes need not end in a NUL, and may be longer than the buffer.
TEST_F(dipstore, ValuesWithoutTerminatorOrTooLong) {
    const struct {
        std::string bytes;
        unsigned value;
    } cases[] = {
        {"42", 42},                          // no NUL
        {std::string(255, ' ') + "9", 9},    // fills the buffer, no NUL
        {std::string(256, ' ') + "9", 0x1F}, // longer than the buffer: the default stays
    };
    for (const auto &c : cases) {
        stored("btime_dip2", c.bytes);
        open("btime");
        EXPECT_EQ(bank2(), c.value) << c.bytes.size();
    }
}

// A store that leaves more bytes in the buffer than it reports: only the
// reported ones are the value.
class overfillingkey : public regkey {
  public:
    int queryvalue(const char *, char *data, unsigned long *size) override {
        std::memcpy(data, "4299", 4);
        *size = 2;
        return 0;
    }
    int setvalue(const char *, const char *, unsigned long) override { return 0; }
    int createkey(const char *, regkey **) override { return 5; }
    int close() override { return 0; }
};

TEST_F(dipstore, OnlyTheReportedBytesAreTheValue) {
    overfillingkey key;
    load("btime", &key);
    EXPECT_EQ(bank1(), 42u);
    EXPECT_EQ(bank2(), 42u);
}

TEST_F(dipstore, ANullKeyKeepsTheDefaultsAndNeverTouchesTheStore) {
    stored("btime_dip1", std::string("5") + '\0');
    stored("btime_dip2", std::string("6") + '\0');
    open("btime");
    EXPECT_EQ(bank2(), 6u);
    store.calls.clear();
    load("btime", nullptr);
    EXPECT_EQ(bank1(), 0x3Fu);
    EXPECT_EQ(bank2(), 0x1Fu);
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(dipstore, EachSetHasItsOwnValues) {
    stored("btime_dip1", std::string("1") + '\0');
    stored("btime_dip2", std::string("2") + '\0');
    for (const char *name : {"btime2", "btimem"}) {
        SCOPED_TRACE(name);
        store.calls.clear();
        open(name);
        EXPECT_EQ(bank1(), 0x3Fu);
        EXPECT_EQ(bank2(), 0x1Fu);
        const std::vector<std::string> queries = {
            "open " + dipskey, "query " + std::string(name) + "_dip1",
            "query " + std::string(name) + "_dip2", "close " + dipskey};
        EXPECT_EQ(store.calls, queries);
        close();
        EXPECT_EQ(store.value(dipskey, std::string(name) + "_dip1"), "63");
        EXPECT_EQ(store.value(dipskey, std::string(name) + "_dip2"), "31");
    }
    EXPECT_EQ(store.value(dipskey, "btime_dip1"), "1");
    EXPECT_EQ(store.value(dipskey, "btime_dip2"), "2");
}

TEST_F(dipstore, AFailedWriteIsTriedOnceMoreThenReported) {
    const struct {
        int fail1, fail2;               // failing setvalue calls per value
        std::vector<std::string> boxes; // value names reported
    } cases[] = {
        {1, 0, {}},
        {0, 1, {}},
        {2, 0, {"btime_dip1"}},
        {0, 2, {"btime_dip2"}},
        {2, 2, {"btime_dip1", "btime_dip2"}},
        {3, 0, {"btime_dip1"}}, // no third try
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.fail1) + " " + std::to_string(c.fail2));
        store = fakeregistry();
        desk.boxes.clear();
        store.failwrites["btime_dip1"] = c.fail1;
        store.failwrites["btime_dip2"] = c.fail2;
        open("btime");
        close();
        ASSERT_EQ(desk.boxes.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); i++) {
            EXPECT_EQ(desk.boxes[i].text,
                      "error trying to write key " + c.boxes[i] + " to registry");
            EXPECT_EQ(desk.boxes[i].caption, "error");
            EXPECT_EQ(desk.boxes[i].flags, unsigned(mb_ok));
        }
        // Whatever failed, the other value is written, and every handle closed.
        EXPECT_EQ(store.hasvalue(dipskey, "btime_dip1"), c.fail1 < 2);
        EXPECT_EQ(store.hasvalue(dipskey, "btime_dip2"), c.fail2 < 2);
        EXPECT_EQ(store.openhandles, 0);
        int sets = 0;
        for (const std::string &call : store.calls)
            sets += call.rfind("set ", 0) == 0;
        EXPECT_EQ(sets, std::min(c.fail1, 1) + 1 + std::min(c.fail2, 1) + 1);
    }
}

// The switches as the library describes them are the ones the board has: a
// switch said to be read shows at its bank's address when it alone changes,
// one said not to be never does, and the defaults are each set's.
TEST_F(dipstore, TheDescribedSwitchesAreWhatTheBoardReads) {
    int count = 0;
    for (const dipswitch *sw = getdipswitches(); sw->effect; sw++, count++) {
        SCOPED_TRACE("bank " + std::to_string(sw->bank + 1) + " switch " +
                     std::to_string(sw->number));
        EXPECT_EQ(sw->bank, count / 8);
        EXPECT_EQ(sw->number, count % 8 + 1);
        uint8_t *bank = getdipbanks()->value[sw->bank];
        const uint8_t bit = (uint8_t)(1u << (sw->number - 1));
        m->port3 = 0;
        *bank = 0;
        const uint8_t off = read(sw->address);
        *bank = bit;
        const uint8_t on = read(sw->address);
        *bank = 0;
        EXPECT_EQ(on != off, sw->read);
        EXPECT_EQ((getdipbanks()->used[sw->bank] & bit) != 0, sw->read);
        EXPECT_NE(std::string(sw->effect).find(sw->read ? "read at" : "never reads"),
                  std::string::npos);
        for (const romset *const *s = getromsets(); *s; s++) {
            const uint8_t defaults = sw->bank == 0 ? (*s)->dip1default : (*s)->dip2default;
            EXPECT_EQ(dipswitchon(*s, *sw), (defaults & bit) != 0);
        }
    }
    EXPECT_EQ(count, dipswitchcount);
}

// A key that cannot be opened through the handle fails the write as well.
class unopenablekey : public regkey {
  public:
    int creates = 0, sets = 0;
    int queryvalue(const char *, char *, unsigned long *) override { return 2; }
    int setvalue(const char *, const char *, unsigned long) override { return ++sets, 0; }
    int createkey(const char *, regkey **) override { return ++creates, 5; }
    int close() override { return 0; }
};

TEST_F(dipstore, AKeyThatCannotBeOpenedIsReportedForBothValues) {
    unopenablekey key;
    savedips(&key);
    EXPECT_EQ(key.creates, 4);
    EXPECT_EQ(key.sets, 0);
    ASSERT_EQ(desk.boxes.size(), 2u);
    EXPECT_EQ(desk.boxes[0].text, "error trying to write key btime_dip1 to registry");
    EXPECT_EQ(desk.boxes[1].text, "error trying to write key btime_dip2 to registry");
}

} // namespace
