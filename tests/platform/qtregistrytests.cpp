// The settings store on the real QSettings file, in a private folder per test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/log.h"
#include "host/settings.h"
#include "platform/fake/fakeplatform.h"
#include "platform/qt/qtregistry.h"

namespace {

// Runs the saving and loading of the settings, and the key store beneath them, against a real
// configuration file in a temporary folder, checking both the values that come back and what is on
// disk. savesettings and loadsettings carry values between the settings globals plus nine key
// codes and the store; other tests open the store's keys directly and read or write single texts.
// The fixture holds the folder, the store, the recorded message boxes and the key codes. SetUp has
// to redirect QSettings before a test touches the store. The settings globals outlive a test, so
// tests set them before relying on them.
const char settingspath[] = "Software\\Kelpmoor\\vemra\\settings";
const char dipspath[] = "Software\\Kelpmoor\\vemra\\dips";

class qtregistrytest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Every QSettings made from now on uses this folder as the user's
        // configuration home, as XDG_CONFIG_HOME does for a new process.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        // keys holds pointers into codes, so a load writes straight into this array and a save
        // reads from it. The order is that of the names in nondefaulttexts: codes[0] is coina,
        // codes[8] is button1.
        for (int i = 0; i < 9; i++)
            keys.codes[i] = &codes[i];
    }

    // The registry path's last part becomes a group inside this file, so settings and dips share
    // one file, and a save of one could harm the other.
    QString file() const { return folder.path() + "/Kelpmoor/vemra.conf"; }

    // Puts raw bytes in place of the file, bypassing the store, so that tests can feed it contents
    // it would not write itself. A failing ASSERT in here leaves only this helper, not the calling
    // test.
    void writefile(const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(folder.path() + "/Kelpmoor"));
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    // Settings and key codes that differ from every default.
    void setnondefaults() {
        settings::blitter = 1;
        settings::sound = 7;
        settings::samplerate = 44100;
        settings::framelimit = 1;
        settings::x = -5;
        settings::y = 40;
        settings::w = 512;
        settings::h = 768;
        settings::picture = 3;
        settings::slot = 4;
        settings::rewind = 0;
        settings::rewindkey = 0x2E;
        settings::maximized = 1;
        settings::fastforwardkey = 'F';
        settings::fastforwardrate = 0;
        settings::inputdisplay = 1;
        // Gives 65 to 73, nine different codes, so that two keys swapped on the way show up as
        // wrong values.
        for (int i = 0; i < 9; i++)
            codes[i] = (uint8_t)(0x41 + i);
    }

    // The decimal text expected for each value after setnondefaults, such as "46" for rewindkey
    // 0x2E and "70" for fastforwardkey 'F'. slowmotionkey, frameadvancekey, inputdisplaykey and
    // slowmotionrate are not set there, so their entries rely on those globals already holding
    // 117, 119, 121 and 2. A new saved setting needs an entry here, because tests compare the
    // whole set.
    std::map<std::string, std::string> nondefaulttexts() const {
        return {{"blitter", "1"},
                {"sound", "7"},
                {"samplerate", "44100"},
                {"framelimit", "1"},
                {"x", "-5"},
                {"y", "40"},
                {"w", "512"},
                {"h", "768"},
                {"coina", "65"},
                {"coinb", "66"},
                {"start1", "67"},
                {"start2", "68"},
                {"up1", "69"},
                {"down1", "70"},
                {"left1", "71"},
                {"right1", "72"},
                {"button1", "73"},
                {"picture", "3"},
                {"slot", "4"},
                {"rewind", "0"},
                {"rewindkey", "46"},
                {"maximized", "1"},
                {"fastforwardkey", "70"},
                {"slowmotionkey", "117"},
                {"frameadvancekey", "119"},
                {"inputdisplaykey", "121"},
                {"fastforwardrate", "0"},
                {"slowmotionrate", "2"},
                {"inputdisplay", "1"}};
    }

    // Checks ten settings and the nine key codes. It proves something only after setnondefaults
    // and then a load, since the globals may hold these values anyway.
    void expectdefaults() {
        EXPECT_EQ(settings::blitter, 0);
        EXPECT_EQ(settings::sound, 0);
        EXPECT_EQ(settings::samplerate, 22050);
        EXPECT_EQ(settings::framelimit, 0);
        EXPECT_EQ(settings::x, -1);
        EXPECT_EQ(settings::y, -1);
        EXPECT_EQ(settings::w, 256);
        EXPECT_EQ(settings::h, 256);
        EXPECT_EQ(settings::picture, 0);
        EXPECT_EQ(settings::maximized, 0);
        // In the order of codes: two coins, two starts, up, down, left, right, button.
        const uint8_t defaults[9] = {0x70, 0x71, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 0x20};
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(codes[i], defaults[i]) << "key " << i;
    }

    // Declared first and so destroyed last: the folder is deleted after the store that works in it
    // is gone.
    QTemporaryDir folder;
    qtregistry store;
    fakedesktop desk;
    uint8_t codes[9] = {};
    keycodes keys;
};

TEST_F(qtregistrytest, SaveWritesTheSeventeenDecimalTextsAndThePictureShapeIntoGroupSettings) {
    setnondefaults();
    savesettings(store, desk, keys);
    EXPECT_TRUE(desk.boxes.empty());

    ASSERT_TRUE(QFileInfo::exists(file()));
    // Reads the file through plain QSettings instead of the store, so a mistake made alike in the
    // store's writing and reading cannot hide. The count of keys catches an extra value, the loop
    // a missing or wrong one.
    QSettings raw(file(), QSettings::IniFormat);
    raw.beginGroup("settings");
    auto expected = nondefaulttexts();
    EXPECT_EQ(raw.childKeys().size(), (int)expected.size());
    for (const auto &[name, text] : expected)
        EXPECT_EQ(raw.value(QString::fromStdString(name)).toString().toStdString(), text) << name;
}

// QSettings objects of one process can share their data in memory, so only a second process shows
// that the values really reached the disk.
TEST_F(qtregistrytest, AnotherProcessReadsTheSavedSettingsBack) {
    setnondefaults();
    savesettings(store, desk, keys);

    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The path set in SetUp holds for this process alone; the child finds the folder through its
    // environment.
    env.insert("XDG_CONFIG_HOME", folder.path());
    reader.setProcessEnvironment(env);
    reader.start(QCoreApplication::applicationDirPath() + "/settingsreader", {});
    ASSERT_TRUE(reader.waitForFinished(30000)) << reader.errorString().toStdString();
    ASSERT_EQ(reader.exitCode(), 0);

    std::map<std::string, std::string> read;
    for (const QByteArray &line : reader.readAllStandardOutput().split('\n')) {
        int equals = line.indexOf('=');
        // Splits at the first equals sign. The empty piece after the last newline has none, gives
        // -1 and is skipped.
        if (equals > 0) read[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
    }
    EXPECT_EQ(read, nondefaulttexts());
}

TEST_F(qtregistrytest, ValuesOfOtherGroupsSurviveASave) {
    regkey *dips = nullptr;
    ASSERT_EQ(store.createkey(dipspath, &dips), 0);
    // The size counts the terminating NUL: "63" takes 3 bytes.
    ASSERT_EQ(dips->setvalue("btime_dip1", "63", 3), 0);
    dips->close();

    setnondefaults();
    savesettings(store, desk, keys);

    ASSERT_EQ(store.openkey(dipspath, &dips), 0);
    char data[16];
    unsigned long size = sizeof data;
    EXPECT_EQ(dips->queryvalue("btime_dip1", data, &size), 0);
    EXPECT_STREQ(data, "63");
    dips->close();
}

TEST_F(qtregistrytest, SavedSettingsLoadBack) {
    setnondefaults();
    savesettings(store, desk, keys);
    // Overwrites two of the saved values, so that 512 and 73 (0x41 + 8) can only come from the
    // load.
    settings::w = 0;
    codes[8] = 0;
    loadsettings(store, keys);
    EXPECT_EQ(settings::w, 512);
    EXPECT_EQ(settings::x, -5);
    EXPECT_EQ(codes[8], 73);
}

TEST_F(qtregistrytest, DamagedFilesLoadDefaultsAndAreRepairedByTheNextSave) {
    QByteArray garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; i++) {
        // A fixed seed gives the same garbage in each run, so a failure can be repeated. The
        // unsigned product wraps at 32 bits by definition, and the top byte is taken because the
        // low bits of such a generator repeat after few steps.
        seed = seed * 1103515245u + 12345u;
        garbage.append((char)(seed >> 24));
    }
    // The case with leading NULs passes its length, 18, since a QByteArray made from the bare
    // literal would end at the first NUL. Its w=5 must not be read either: the default of 256 is
    // expected.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"binary garbage", garbage},
        {"cut inside the group name", QByteArray("[sett")},
        {"cut after a value name", QByteArray("[settings]\nw")},
        {"garbage before the group", QByteArray("\0\0\xff[settings]\nw=5\n", 18)},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writefile(c.bytes);
        // Moves everything off the defaults first, so that the defaults found afterwards were set
        // by the load.
        setnondefaults();
        loadsettings(store, keys);
        expectdefaults();

        setnondefaults();
        savesettings(store, desk, keys);
        EXPECT_TRUE(desk.boxes.empty());
        // Cleared so that 512 has to come out of the file just repaired.
        settings::w = 0;
        loadsettings(store, keys);
        EXPECT_EQ(settings::w, 512);
    }
}

// A settings file that is no regular file, or larger than any vemra writes,
// reads as no values at once (QSettings would wait for ever on a FIFO and
// read a huge file whole), and a save leaves it as it is and says so.
TEST_F(qtregistrytest, AFileThatIsNoRegularFileOrTooLargeReadsAsNoValuesAndIsNotWritten) {
    const struct {
        const char *what;
        void (*make)(const QString &path);
        bool regular;
    } cases[] = {
        {"a FIFO", [](const QString &path) { ASSERT_EQ(mkfifo(QFile::encodeName(path), 0600), 0); },
         false},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }, false},
        {"two megabytes",
         [](const QString &path) {
             QFile out(path);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             // A valid beginning with a w that is not the default: if the file were read in spite
             // of its size, w would be 512 and expectdefaults would fail. The resize then extends
             // it to 2 << 20, which is 2097152 bytes.
             out.write("[settings]\nw=512\n");
             ASSERT_TRUE(out.resize(2 << 20));
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same path, so what the previous one left there has to go before the
        // next can be made.
        QDir(folder.path() + "/Kelpmoor").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.path() + "/Kelpmoor"));
        c.make(file());
        setnondefaults();
        loadsettings(store, keys);
        expectdefaults();

        // desk is shared by the cases; without this, a box from an earlier case would pass for one
        // from this save.
        desk.boxes.clear();
        setnondefaults();
        savesettings(store, desk, keys);
        ASSERT_FALSE(desk.boxes.empty());
        QFileInfo after(file());
        // A save that renamed a new file over the path would turn the FIFO into a regular file.
        EXPECT_EQ(after.isFile(), c.regular);
        if (c.regular) {
            EXPECT_EQ(after.size(), 2 << 20);
        }
    }
}

// QSettings reads an unquoted comma as a list and "@Type(...)" as a typed
// value; a reader gets each as the text written, which the settings and the
// DIP switches then read as a number (12 from "12, 13", 0 from "@...", and
// for a client size, which 0 cannot be, the 1x size).
TEST_F(qtregistrytest, EveryValueReadsAsTheTextWrittenWhateverQtMakesOfIt) {
    // The doubled backslashes put single ones into the file. @String(44100) and @ByteArray(31) are
    // expected to read as the text inside the brackets, the other @ forms as they stand. The
    // btime_dip1 in [other] has to stay out of the dips group, where 12, 13 is expected.
    writefile("[settings]\nw=1, 2\nh=@Variant(\\0\\0\\0\\x2\\0\\0\\x1\\xe0)\n"
              "x=\"3, 4\"\ny=@Point(5 6)\nsamplerate=@String(44100)\nsound=@Invalid()\n"
              "framelimit = 7 ,\n[dips]\nbtime_dip1=12, 13\nbtime_dip2=@ByteArray(31)\n"
              "[other]\nbtime_dip1=99\n");
    setnondefaults();
    loadsettings(store, keys);
    EXPECT_EQ(settings::w, 1);
    EXPECT_EQ(settings::h, 256);
    EXPECT_EQ(settings::x, 3);
    // A position may be 0, so y keeps the 0 read from "@Point(5 6)", whereas h falls back to 256.
    EXPECT_EQ(settings::y, 0);
    EXPECT_EQ(settings::samplerate, 44100);
    EXPECT_EQ(settings::sound, 0);
    EXPECT_EQ(settings::framelimit, 7);

    const struct {
        const char *path, *name, *text;
    } cases[] = {
        {settingspath, "w", "1, 2"},
        {settingspath, "h", "@Variant(\\0\\0\\0\\x2\\0\\0\\x1\\xe0)"},
        {settingspath, "x", "3, 4"},
        {settingspath, "y", "@Point(5 6)"},
        {settingspath, "framelimit", "7 ,"},
        {dipspath, "btime_dip1", "12, 13"},
        {dipspath, "btime_dip2", "31"},
    };
    for (const auto &c : cases) {
        regkey *key = nullptr;
        ASSERT_EQ(store.openkey(c.path, &key), 0) << c.path;
        char data[64];
        unsigned long size = sizeof data;
        EXPECT_EQ(key->queryvalue(c.name, data, &size), 0) << c.name;
        EXPECT_STREQ(data, c.text) << c.name;
        // The size that comes back includes the NUL: "7 ," gives 4.
        EXPECT_EQ(size, strlen(c.text) + 1) << c.name;
        key->close();
    }
}

TEST_F(qtregistrytest, QueryCountsTheTerminatingNulAndRefusesSmallBuffers) {
    regkey *key = nullptr;
    ASSERT_EQ(store.createkey(settingspath, &key), 0);
    ASSERT_EQ(key->setvalue("w", "256", 4), 0);

    char data[8];
    memset(data, 'z', sizeof data);
    // One byte less than "256" needs with its NUL. The refusal must leave both the size and the
    // buffer, filled with z beforehand, as they were.
    unsigned long size = 3;
    EXPECT_NE(key->queryvalue("w", data, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(data[0], 'z');

    size = 4;
    EXPECT_EQ(key->queryvalue("w", data, &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(data, "256");

    size = sizeof data;
    EXPECT_NE(key->queryvalue("missing", data, &size), 0);
    key->close();
}

TEST_F(qtregistrytest, AGroupWithoutValuesCannotBeOpened) {
    regkey *key = nullptr;
    EXPECT_NE(store.openkey(settingspath, &key), 0);
    ASSERT_EQ(store.createkey(settingspath, &key), 0);
    key->close();
    // Opening needs at least one value in the group, while createkey hands out a usable key
    // without storing anything. The first setvalue is what makes the group exist.
    EXPECT_NE(store.openkey(settingspath, &key), 0) << "creating alone writes nothing";

    ASSERT_EQ(store.createkey(settingspath, &key), 0);
    ASSERT_EQ(key->setvalue("h", "1", 2), 0);
    key->close();
    ASSERT_EQ(store.openkey(settingspath, &key), 0);
    key->close();
}

TEST_F(qtregistrytest, PathsOutsideTheProgramsKeyAreRefused) {
    // In order: no group at all, another program's key, an empty group name, a slash in the name,
    // which QSettings would take as a nested group, and a bare group without the prefix.
    const char *paths[] = {"Software\\Kelpmoor\\vemra", "Software\\Kelpmoor\\other\\settings",
                           "Software\\Kelpmoor\\vemra\\", "Software\\Kelpmoor\\vemra\\a/b",
                           "settings"};
    for (const char *path : paths) {
        regkey *key = nullptr;
        EXPECT_NE(store.createkey(path, &key), 0) << path;
        EXPECT_NE(store.openkey(path, &key), 0) << path;
    }
}

TEST_F(qtregistrytest, AWriteThatCannotReachTheFileFails) {
    // A file where the folder should be: nothing can be written below it.
    QFile blocker(folder.path() + "/Kelpmoor");
    // A plain file in the folder's place stops even root, which removed write permission would
    // not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    regkey *key = nullptr;
    // Creating still succeeds because it writes nothing; the failure first shows in setvalue.
    ASSERT_EQ(store.createkey(settingspath, &key), 0);
    EXPECT_NE(key->setvalue("w", "256", 4), 0);
    key->close();

    savesettings(store, desk, keys);
    // One box for each of the 29 values, in the order of saving: a failed value does not stop the
    // rest. The first 17 are eight settings and the nine keys, so index 16 is button1 and 17 is
    // picture.
    ASSERT_EQ(desk.boxes.size(), 29u);
    EXPECT_EQ(desk.boxes[0].text, "error trying to write key \"blitter\" to registry");
    EXPECT_EQ(desk.boxes[16].text, "error trying to write key \"button1\" to registry");
    EXPECT_EQ(desk.boxes[17].text, "error trying to write key \"picture\" to registry");
    EXPECT_EQ(desk.boxes[20].text, "error trying to write key \"rewindkey\" to registry");
    EXPECT_EQ(desk.boxes[21].text, "error trying to write key \"maximized\" to registry");
    EXPECT_EQ(desk.boxes[28].text, "error trying to write key \"inputdisplay\" to registry");
}

// A folder in which no file can be made, while the file in it stays
// writable: immutable (as chattr +i makes it), or without write permission
// where the test is not root. Undone by the destructor.
class lockedfolder {
  public:
    explicit lockedfolder(const QString &path) : m_path(QFile::encodeName(path).toStdString()) {
        // Kept open for the object's whole life, because the destructor needs it to put the flags
        // back.
        m_fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Keeps the flags as they were before the immutable bit is added, so that the
            // destructor restores exactly these.
            m_flags = flags;
            flags |= FS_IMMUTABLE_FL;
            m_immutable = ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        // Tried only when the flag could not be set, so at most one of the two locks is in force.
        // Permission bits do not hold root back, hence the flag comes first.
        if (!m_immutable) m_chmodded = chmod(m_path.c_str(), 0555) == 0;
    }
    // Without this the temporary folder could not be emptied and removed at the end of the test.
    ~lockedfolder() {
        if (m_immutable) ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        if (m_chmodded) chmod(m_path.c_str(), 0700);
        if (m_fd >= 0) ::close(m_fd);
    }
    // Whether a new file in it is refused.
    bool refusesnewfiles() const {
        std::string probe = m_path + "/probe";
        // O_EXCL makes the open succeed only by creating a file, so success means that the folder
        // is not locked.
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return true;
        ::close(fd);
        unlink(probe.c_str());
        return false;
    }

  private:
    std::string m_path;
    int m_fd = -1, m_flags = 0;
    bool m_immutable = false, m_chmodded = false;
};

// The file is writable but its folder refuses the temporary file that a save
// writes first: one box, the log says the save failed, and the file is as it
// was.
TEST_F(qtregistrytest, AFolderThatRefusesTheTemporaryFileFailsTheSave) {
    setnondefaults();
    savesettings(store, desk, keys);
    ASSERT_TRUE(desk.boxes.empty());
    QFile before(file());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();

    setplatformdesktop(&desk);
    messagelog.clear();
    {
        // The inner scope lifts the lock before the file is compared and the folder deleted.
        lockedfolder locked(folder.path() + "/Kelpmoor");
        if (!locked.refusesnewfiles()) {
            // GTEST_SKIP returns from the test at once, so the pointer to desk is withdrawn first;
            // desk ends with the fixture.
            setplatformdesktop(nullptr);
            GTEST_SKIP() << "no way here to make a folder refuse new files";
        }
        // Shows that the file itself may be written, which leaves the folder as the reason for the
        // failure.
        ASSERT_EQ(access(QFile::encodeName(file()).constData(), W_OK), 0);
        // Differs from the saved 512, so a write that got through would change the bytes compared
        // below.
        settings::w = 1024;
        savesettings(store, desk, keys);
    }
    setplatformdesktop(nullptr);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "error trying to write the settings file to disk");
    // Compares the whole log, which was cleared above: exactly this one message.
    EXPECT_EQ(messagelog, std::deque<std::string>{"error saving settings "});
    QFile after(file());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(qtregistrytest, AWriteReplacesTheFileInsteadOfRewritingIt) {
    setnondefaults();
    savesettings(store, desk, keys);
    struct stat before, after;
    ASSERT_EQ(stat(QFile::encodeName(file()).constData(), &before), 0);
    regkey *key = nullptr;
    ASSERT_EQ(store.createkey(settingspath, &key), 0);
    ASSERT_EQ(key->setvalue("w", "1024", 5), 0);
    key->close();
    ASSERT_EQ(stat(QFile::encodeName(file()).constData(), &after), 0);
    // A new file renamed over the old one (which still exists while the new
    // one is written, so the two differ): a crash never leaves half a file.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The temporary file must not be left lying beside the real one.
    EXPECT_EQ(QDir(folder.path() + "/Kelpmoor").entryList(QDir::Files),
              QStringList({"vemra.conf"}));
}

} // namespace
