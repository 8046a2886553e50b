/*
 * Checks how logmsg stores its formatted text in messagelog and hands it to logsink, and how
 * quotetext cuts and escapes text. The log and the sink pointer are globals that outlive a test,
 * so the fixture clears them before each one and takes the sink away again afterwards.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/log.h"

namespace {

std::vector<std::string> sunk;
void sink(const char *text) { sunk.push_back(text); }

class logtest : public ::testing::Test {
  protected:
    void SetUp() override {
        messagelog.clear();
        sunk.clear();
        logsink = nullptr;
    }
    void TearDown() override { logsink = nullptr; }
};

TEST_F(logtest, LineFeedsBecomeSpacesAndOtherBytesStay) {
    const struct {
        const char *given, *stored;
    } cases[] = {
        {"settings loaded\n", "settings loaded "},
        {"two\nlines\n", "two lines "},
        {"cr\r\nstays", "cr\r stays"},
        {"", ""},
    };
    for (const auto &c : cases)
        logmsg("%s", c.given);
    // Four entries, so the empty message is stored too and not skipped.
    ASSERT_EQ(messagelog.size(), 4u);
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(messagelog[i], cases[i].stored) << i;
}

TEST_F(logtest, KeepsTheNewest501) {
    for (int i = 1; i <= 600; i++)
        logmsg("message %d\n", i);
    // Of 600 messages the first 99 are dropped, which leaves 100 to 600.
    ASSERT_EQ(messagelog.size(), 501u);
    EXPECT_EQ(messagelog.front(), "message 100 ");
    EXPECT_EQ(messagelog.back(), "message 600 ");
}

TEST_F(logtest, OverlongMessageIsCutInsideItsBuffer) {
    std::string big(5000, 'x');
    // This line feed lies beyond the cut at 1023 characters, so no space appears in the stored
    // text.
    big[2000] = '\n';
    logmsg("%s", big.c_str());
    ASSERT_EQ(messagelog.size(), 1u);
    EXPECT_EQ(messagelog[0], std::string(1023, 'x'));
}

TEST_F(logtest, SinkGetsEachStoredEntry) {
    logsink = sink;
    logmsg("main: read from unmapped space at %04X", 0x2ABCu);
    logmsg("a\nb\n");
    EXPECT_EQ(sunk, (std::vector<std::string>{"main: read from unmapped space at 2ABC", "a b "}));
    logsink = nullptr;
    logmsg("unseen\n");
    EXPECT_EQ(sunk.size(), 2u);
    EXPECT_EQ(messagelog.size(), 3u);
}

TEST(quotetext, CutsLongTextsAndEscapesWhatIsNotPrintable) {
    struct {
        // Strings with a length, since one case holds a zero byte that would end a char pointer's
        // text early.
        std::string in, out;
    } cases[] = {
        {"$C000", "$C000"},
        {std::string(40, '9'), std::string(40, '9')},
        {std::string(5000, '9'), std::string(40, '9') + "..."},
        {"a\x1b[2Jb\n", "a\\x1B[2Jb\\x0A"},
        {std::string("\0\xff", 2), "\\x00\\xFF"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quotetext(c.in), c.out) << c.in.substr(0, 50);
}

} // namespace
