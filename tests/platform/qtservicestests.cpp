// Message boxes, the file dialog and the program paths of the Qt front end.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/qt/qtservices.h"

namespace {

// While it lives, looks at the modal widget from inside its loop: inspect
// once, then act on every tick, since a dialog may already count as modal
// while it is being shown, before its loop runs and can be ended.
class modalwatcher {
  public:
    // The calls under test block in the dialog's own event loop, and the timer fires inside that
    // loop. A watcher therefore has to exist before the call. The timer is a member, so its ticks,
    // which use this object, end with it.
    modalwatcher(std::function<void(QWidget *)> inspect, std::function<void(QWidget *)> act)
        : inspect(std::move(inspect)), act(std::move(act)) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        timer.start();
    }
    // Tests check this afterwards: if no dialog ever appeared, inspect never ran and its
    // expectations would have been skipped in silence.
    bool seen = false;

  private:
    void tick() {
        QWidget *modal = QApplication::activeModalWidget();
        // No dialog is up yet, or it has already closed; the next tick looks again.
        if (!modal) return;
        if (!seen) {
            seen = true;
            inspect(modal);
        }
        act(modal);
    }
    std::function<void(QWidget *)> inspect, act;
    QTimer timer;
};

TEST(qtmessagebox, HasNoParentTheCaptionTextAnOkButtonAndTheIconAsked) {
    const struct {
        unsigned flags;
        QMessageBox::Icon icon;
    } cases[] = {{mb_ok, QMessageBox::NoIcon}, {mb_iconerror, QMessageBox::Critical}};
    for (const auto &c : cases) {
        modalwatcher watcher(
            [&](QWidget *modal) {
                // A failing ASSERT here leaves only the lambda. act still runs in the same tick
                // and has to cope with a widget of another type, hence its own cast.
                auto *box = qobject_cast<QMessageBox *>(modal);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->parentWidget(), nullptr);
                EXPECT_EQ(box->windowTitle(), "error");
                // The tag in the text matters: with Qt's automatic format detection it could be
                // taken as markup and vanish from what the user sees.
                EXPECT_EQ(box->text(), "invalid rom set name <b>");
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                EXPECT_EQ(box->icon(), c.icon);
                EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            },
            [](QWidget *modal) {
                // The click ends the box's loop, which lets qtmessagebox return.
                if (auto *box = qobject_cast<QMessageBox *>(modal))
                    box->button(QMessageBox::Ok)->click();
            });
        qtmessagebox("invalid rom set name <b>", "error", c.flags);
        EXPECT_TRUE(watcher.seen);
    }
}

TEST(qtfilterlist, ShowsThePatternQtFiltersBy) {
    // Pairs of label and pattern, closed by a null pointer. Qt filters by what stands in the
    // label's brackets, so the pattern replaces what was there: "romsets (*.*)" with "*" becomes
    // "romsets (*)". A label without brackets gets them, and semicolons between patterns become
    // spaces.
    const char *const filters[] = {"romsets (*.zip)", "*.zip", "romsets (*.*)", "*", nullptr};
    EXPECT_EQ(qtfilterlist(filters), "romsets (*.zip);;romsets (*)");
    const char *const several[] = {"images", "*.bin;*.rom", nullptr};
    EXPECT_EQ(qtfilterlist(several), "images (*.bin *.rom)");
}

class qtopenfiletest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The file may stay empty: the dialog only accepts a name that exists.
        QFile zip(folder.filePath("btime.zip"));
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    }
    void choose(QWidget *modal, const char *name) {
        // Typed as a user does: selectFile leaves a focused name field alone.
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // This name belongs to the field in Qt's own dialog. If it is not found, nothing happens
        // and the next tick tries again.
        auto *edit = dialog ? dialog->findChild<QLineEdit *>("fileNameEdit") : nullptr;
        if (!edit) return;
        edit->setText(folder.filePath(name));
        // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base class still runs the file dialog's version.
        static_cast<QDialog *>(dialog)->accept();
    }

    QTemporaryDir folder;
    const char *const filters[5] = {"romsets (*.zip)", "*.zip", "romsets (*.*)", "*", nullptr};
};

TEST_F(qtopenfiletest, OffersTheTitleFiltersAndFolderAndGivesTheChosenPath) {
    modalwatcher watcher(
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "open romset");
            EXPECT_EQ(dialog->nameFilters(), QStringList({"romsets (*.zip)", "romsets (*)"}));
            // Both sides are resolved, since the temporary folder may be reached through a
            // symbolic link.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                      QDir(folder.path()).canonicalPath());
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        },
        [this](QWidget *modal) { choose(modal, "btime.zip"); });
    char path[1024];
    ASSERT_TRUE(qtopenfile(nullptr, "open romset", filters,
                           QFile::encodeName(folder.path()).constData(), path, sizeof path));
    EXPECT_EQ(QDir(path).canonicalPath(), QDir(folder.filePath("btime.zip")).canonicalPath());
}

TEST_F(qtopenfiletest, ALongPathIsCutToTheBufferAndACancelGivesNothing) {
    {
        // This watcher has to be gone before the second dialog opens, or it would choose the file
        // there instead of letting it be cancelled.
        modalwatcher watcher([](QWidget *) {},
                             [this](QWidget *modal) { choose(modal, "btime.zip"); });
        // Room for 7 characters and the NUL. A cut path still counts as success, unlike in
        // absolutepath, which fails when the result does not fit.
        char path[8];
        ASSERT_TRUE(qtopenfile(nullptr, "open romset", filters,
                               QFile::encodeName(folder.path()).constData(), path, sizeof path));
        EXPECT_EQ(strlen(path), 7u);
        EXPECT_EQ(QByteArray(path), QFile::encodeName(folder.filePath("btime.zip")).left(7));
    }
    modalwatcher watcher([](QWidget *) {},
                         [](QWidget *modal) {
                             if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
                         });
    // Filled beforehand to show that a cancel returns false and writes nothing into the buffer.
    char untouched[16] = "unchanged";
    EXPECT_FALSE(qtopenfile(nullptr, "open romset", filters, "/", untouched, sizeof untouched));
    EXPECT_STREQ(untouched, "unchanged");
}

TEST(programpaths, AreTheExecutableTheCurrentFolderAndNormalisedAbsolutePaths) {
    std::string cwd = std::filesystem::current_path().string();
    char result[4096];
    ASSERT_TRUE(workingdirectory(result, sizeof result));
    EXPECT_EQ(result, cwd);
    ASSERT_TRUE(programfilename(result, sizeof result));
    // On Linux this link names the running executable, which gives a value to compare with that
    // does not come from the function under test.
    EXPECT_EQ(result, std::filesystem::read_symlink("/proc/self/exe").string());

    // Relative paths are joined to the current folder. A name followed by ".." drops out with it,
    // so "a/../roms/." ends as roms; doubled and trailing slashes go too, except that the root
    // keeps its own.
    const struct {
        const char *path;
        std::string full;
    } cases[] = {
        {"roms", cwd + "/roms"},
        {"roms/", cwd + "/roms"},
        {"a/../roms/.", cwd + "/roms"},
        {"/games/roms", "/games/roms"},
        {"/games//x/../roms", "/games/roms"},
        {"/", "/"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(absolutepath(c.path, result, sizeof result)) << c.path;
        EXPECT_EQ(result, c.full) << c.path;
    }
}

TEST(programpaths, FailWithoutTouchingTheBufferWhenTheResultDoesNotFit) {
    // One buffer serves all the failing calls, so a single comparison at the end shows that none
    // of them wrote to it.
    char result[8] = "keep";
    EXPECT_FALSE(absolutepath("/games/roms", result, sizeof result));
    EXPECT_FALSE(absolutepath("/1234567", result, 8)) << "8 characters need 9 bytes";
    // An empty path fails for itself, whatever the room.
    EXPECT_FALSE(absolutepath("", result, sizeof result));
    // One byte holds the NUL alone, too little for any absolute path.
    EXPECT_FALSE(workingdirectory(result, 1));
    EXPECT_FALSE(programfilename(result, 1));
    EXPECT_STREQ(result, "keep");
    // The exact fit: 7 characters and the NUL fill the 8 bytes.
    EXPECT_TRUE(absolutepath("/123456", result, 8));
    EXPECT_STREQ(result, "/123456");
}

} // namespace
