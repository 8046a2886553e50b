// The DIP switch dialog over the test romset: a switch changed in it is what
// the program shows for its bank, and what the next run loads.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "e2e.h"
#include "ui/dialogs/dialogclasses.h"

namespace {

// The banks as the test program prints them: row 5, "DIP1 xx  DIP2 xx".
// The program has drawn its screen by then (its self-tests take about 65).
const uint32_t ready = 100;

std::string shownbank(int bank) { return screenrow(5).substr(bank == 1 ? 7 : 15, 2); }

class dipdialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(machine.start("btime"));
        ASSERT_TRUE(machine.runto(ready));
    }
    std::unique_ptr<CDipDlg> open() {
        auto dialog = std::make_unique<CDipDlg>(*machine.app, *getdipbanks());
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    static QCheckBox *check(CDipDlg &d, int bank, int n) {
        return d.findChild<QCheckBox *>(QString("dip%1_%2").arg(bank).arg(n));
    }
    static void click(CDipDlg &d, const char *name) {
        QTest::mouseClick(d.findChild<QPushButton *>(name), Qt::LeftButton);
    }
    // Ends the run as the program does and starts btime again on the same store.
    void restart() {
        machine.app->ExitInstance();
        machine.app.reset();
        machine.app = std::make_unique<CVemraApp>(machine.desk, machine.store, headlessui());
        machine.frame = 0;
        ASSERT_TRUE(machine.start("btime"));
        ASSERT_TRUE(machine.runto(ready));
    }

    machinerun machine;
};

TEST_F(dipdialog, ShowsBothBanksWithTheirDefaults) {
    EXPECT_EQ(shownbank(1), "3F");
    EXPECT_EQ(shownbank(2), "1F");
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "dip switches");
    for (int n = 1; n <= 8; n++) {
        EXPECT_EQ(check(*d, 1, n)->isChecked(), n <= 6) << n;
        EXPECT_EQ(check(*d, 2, n)->isChecked(), n <= 5) << n;
        EXPECT_TRUE(check(*d, 2, n)->isEnabled());
        // Bit 7 of bank 1 is never read by the board.
        EXPECT_EQ(check(*d, 1, n)->isEnabled(), n != 8) << n;
    }
    EXPECT_EQ(d->findChild<QLabel *>("value1")->text(), "value 0x3F, the set's default 0x3F");
    EXPECT_EQ(d->findChild<QLabel *>("value2")->text(), "value 0x1F, the set's default 0x1F");
    check(*d, 2, 1)->click();
    EXPECT_EQ(d->findChild<QLabel *>("value2")->text(), "value 0x1E, the set's default 0x1F");
}

TEST_F(dipdialog, ASwitchChangedShowsOnItsBankAndSurvivesARestart) {
    auto d = open();
    check(*d, 2, 8)->click(); // 0x1F -> 0x9F
    check(*d, 1, 1)->click(); // 0x3F -> 0x3E
    click(*d, "1");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Stored at once through the DIP store.
    EXPECT_EQ(machine.store.keys["Software\\Kelpmoor\\vemra\\dips"]["btime_dip1"],
              std::string("62") + '\0');
    EXPECT_EQ(machine.store.keys["Software\\Kelpmoor\\vemra\\dips"]["btime_dip2"],
              std::string("159") + '\0');
    ASSERT_TRUE(machine.runto(ready + 2));
    EXPECT_EQ(shownbank(1), "3E");
    EXPECT_EQ(shownbank(2), "9F");

    restart();
    EXPECT_EQ(shownbank(1), "3E");
    EXPECT_EQ(shownbank(2), "9F");

    // Defaults set the switches back, Cancel keeps what the board has.
    d = open();
    EXPECT_TRUE(check(*d, 2, 8)->isChecked());
    click(*d, "defaults");
    EXPECT_FALSE(check(*d, 2, 8)->isChecked());
    EXPECT_TRUE(check(*d, 1, 1)->isChecked());
    click(*d, "2");
    ASSERT_TRUE(machine.runto(ready + 4));
    EXPECT_EQ(shownbank(2), "9F");
    // ... and OK after defaults stores them.
    d = open();
    click(*d, "defaults");
    click(*d, "1");
    ASSERT_TRUE(machine.runto(ready + 6));
    EXPECT_EQ(shownbank(1), "3F");
    EXPECT_EQ(shownbank(2), "1F");
}

int dialogsrun = 0;
void countdialog(CVemraApp &) { dialogsrun++; }

TEST_F(dipdialog, TheMenuCommandReachesTheDialogThroughTheLibrary) {
    machine.app->m_ui.rundips = countdialog;
    machine.app->oncommand(id_view_dipswitches);
    EXPECT_EQ(dialogsrun, 1);
    // Without a dialog the command still does nothing.
    machine.app->m_ui.rundips = nullptr;
    machine.app->oncommand(id_view_dipswitches);
    EXPECT_EQ(dialogsrun, 1);
}

} // namespace
