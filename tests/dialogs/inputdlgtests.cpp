// The input dialog on Qt's offscreen platform: keys and pad buttons captured
// into the list, Escape, Tab and keys without a code during a capture,
// defaults, OK and Cancel.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "host/settings.h"
#include "platform/fake/fakeplatform.h"
#include "tests/dialogs/soon.h"
#include "ui/dialogs/dialogclasses.h"

namespace {

// Drives the input dialog as a player would, with simulated clicks and key presses sent to its
// widgets and pad states set on a fake pad source. The fixture builds an application over fake
// desktop, settings and pads, then opens the dialog on it, and the tests read the result from the
// list's cells, the note and the dialog's result. A captured binding stays in the dialog until OK,
// so the application's own fields are checked on both sides of that click. Row numbers in the list
// are also the indexes into m_padbuttons.
const uifactory noui = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

class inputdialog : public ::testing::Test {
  protected:
    // The pads are attached before the dialog is opened, because a dialog built without them has
    // its pad button disabled.
    void SetUp() override {
        app = std::make_unique<CVemraApp>(desk, store, noui);
        app->m_pads = &pads;
        open();
    }
    // The dialog was built on a reference to the application, so it goes first.
    void TearDown() override {
        dialog.reset();
        app->m_pads = nullptr;
        app.reset();
    }

    // Also called again within a test, to get a dialog that reads the application's present
    // bindings. The list pointer has to be looked up anew each time, since the old list dies with
    // the old dialog.
    void open() {
        dialog = std::make_unique<CInputDlg>(*app);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        list = dialog->findChild<QTreeWidget *>("inputs");
        ASSERT_NE(list, nullptr);
    }
    QPushButton *button(const char *name) { return dialog->findChild<QPushButton *>(name); }
    // Column 0 is the input's title, 1 its key and 2 its pad button.
    std::string cell(int row, int column) {
        return list->topLevelItem(row)->text(column).toStdString();
    }
    std::string note() { return dialog->findChild<QLabel *>("note")->text().toStdString(); }
    // Starts a capture for a row; "setkey" waits for a key, "setpad" for a pad button. The row is
    // made current first, as the click itself names no row.
    void capture(int row, const char *which) {
        list->setCurrentItem(list->topLevelItem(row));
        QTest::mouseClick(button(which), Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the fakes declared here outlive the application
    // and dialog that use them.
    fakedesktop desk;
    fakeregistry store;
    fakepads pads;
    std::unique_ptr<CVemraApp> app;
    std::unique_ptr<CInputDlg> dialog;
    QTreeWidget *list = nullptr;
};

// The order matters to the other tests, which address rows by number: the game's inputs are 0 to
// 8, rewind is 9 and the speeds and input display follow from 10.
TEST_F(inputdialog, ListsTheNineInputsWithTheirKeysAndPadButtons) {
    const char *const rows[14][3] = {
        {"coin A", "F1", "Back"},
        {"coin B", "F2", "Right shoulder"},
        {"start 1", "F3", "Start"},
        {"start 2", "F4", "Left shoulder"},
        {"up", "Up arrow", "D-pad up"},
        {"down", "Down arrow", "D-pad down"},
        {"left", "Left arrow", "D-pad left"},
        {"right", "Right arrow", "D-pad right"},
        {"button", "Space", "A (bottom)"},
        {"rewind", "Backspace", "Left stick (press)"},
        {"fast forward", "Tab", "X (left)"},
        {"slow motion", "F6", "Y (top)"},
        {"frame advance", "F8", "B (right)"},
        {"input display", "F10", "Right stick (press)"},
    };
    ASSERT_EQ(list->topLevelItemCount(), 14);
    for (int r = 0; r < 14; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(cell(r, c), rows[r][c]) << r << "," << c;
    EXPECT_EQ(dialog->windowTitle(), "input");
}

TEST_F(inputdialog, KeysPressedDuringACaptureBindAndOkAppliesThem) {
    capture(8, "setkey");
    EXPECT_EQ(cell(8, 1), "...");
    EXPECT_EQ(note(), "press a key for button (escape cancels)");
    QTest::keyClick(list, Qt::Key_Z);
    EXPECT_EQ(cell(8, 1), "Z");
    EXPECT_EQ(note(), "button is now Z");

    // A key of another input is moved and that input shown without one.
    capture(0, "setkey");
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_EQ(cell(0, 1), "F2");
    EXPECT_EQ(cell(1, 1), "none");
    EXPECT_EQ(note(), "coin A is now F2, taken from coin B (which now has none)");

    // Escape ends the capture, not the dialog; Tab is a key like any other.
    capture(4, "setkey");
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(cell(4, 1), "Up arrow");
    capture(4, "setkey");
    // Tab is sent to the widget that has the focus, where Qt would normally use it to move on to
    // the next one.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(cell(4, 1), "Tab");
    EXPECT_EQ(QApplication::focusWidget(), focus) << "the Tab moved no focus";

    // A key with no virtual-key code is refused and the capture waits on.
    capture(5, "setkey");
    QTest::keyClick(list, Qt::Key_Eacute);
    EXPECT_NE(note().find("has no virtual-key code and cannot be bound"), std::string::npos)
        << note();
    EXPECT_EQ(cell(5, 1), "...");
    // P is the pause shortcut: binding it says so.
    QTest::keyClick(list, Qt::Key_P);
    EXPECT_EQ(cell(5, 1), "P");
    EXPECT_EQ(note(), "down is now P; while a set runs the key is no longer the shortcut P; "
                      "Ctrl+Shift+P stays a shortcut");

    EXPECT_EQ(app->button1, 0x20) << "nothing is applied before OK";
    QTest::mouseClick(button("1"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(app->button1, 'Z');
    // 0x71 is F2, which moved here from coin B; the 0 left there means no key.
    EXPECT_EQ(app->coina, 0x71);
    EXPECT_EQ(app->coinb, 0);
    EXPECT_EQ(app->up1, 0x09);
    EXPECT_EQ(app->down1, 'P');
}

TEST_F(inputdialog, CancelChangesNothingAndDefaultsRestoreTheFirstRun) {
    capture(2, "setkey");
    QTest::keyClick(list, Qt::Key_A);
    QTest::mouseClick(button("2"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(app->start1, 0x72);

    // Changed in the application directly, so the dialog opened next must show J, and the defaults
    // then have something to undo.
    app->left1 = 'J';
    app->m_padbuttons[6] = pad_x;
    open();
    EXPECT_EQ(cell(6, 1), "J");
    QTest::mouseClick(button("defaults"), Qt::LeftButton);
    EXPECT_EQ(cell(6, 1), "Left arrow");
    EXPECT_EQ(cell(6, 2), "D-pad left");
    // The defaults too reach the application only through OK: 0x25 is the left arrow.
    QTest::mouseClick(button("1"), Qt::LeftButton);
    EXPECT_EQ(app->left1, 0x25);
    EXPECT_EQ(app->m_padbuttons[6], pad_dpleft);
}

TEST_F(inputdialog, APadButtonPressedDuringACaptureBinds) {
    pads.state.buttons = padbit(pad_b); // held from before: does not count
    capture(8, "setpad");
    EXPECT_EQ(cell(8, 2), "...");
    QTest::qWait(100);
    EXPECT_EQ(cell(8, 2), "...");
    // B is still down, so only Y is new since the capture began, and Y is what binds.
    pads.state.buttons = padbit(pad_b) | padbit(pad_y);
    EXPECT_SOON(list->topLevelItem(8)->text(2), QString("Y (top)"));
    EXPECT_EQ(note(), "button is now Y (top), taken from slow motion (which now has none)");
    // The stick pushed counts as the d-pad direction.
    pads.state = {};
    // The wait lets the dialog see the stick at rest before it is pushed, so that the push counts
    // as new.
    capture(0, "setpad");
    QTest::qWait(50);
    // The far left end of a signed 16-bit axis.
    pads.state.leftx = -32768;
    EXPECT_SOON(list->topLevelItem(0)->text(2), QString("D-pad left"));
    EXPECT_EQ(cell(6, 2), "none");
    QTest::mouseClick(button("1"), Qt::LeftButton);
    EXPECT_EQ(app->m_padbuttons[8], pad_y);
    EXPECT_EQ(app->m_padbuttons[0], pad_dpleft);
    // D-pad left was this row's default and went to coin A, so none remains here.
    EXPECT_EQ(app->m_padbuttons[6], pad_none);
}

TEST_F(inputdialog, ThePadLineFollowsThePadsAndSetPadButtonNeedsOne) {
    QLabel *padline = dialog->findChild<QLabel *>("pads");
    ASSERT_NE(padline, nullptr);
    EXPECT_EQ(padline->text(), "gamepad: test pad");
    pads.names = {"test pad", "stick"};
    EXPECT_SOON(padline->text(), QString("gamepads: test pad, stick"));

    // With none, the button says so at once and nothing waits.
    pads.names.clear();
    // Waits until the dialog has noticed the loss before a capture is tried.
    EXPECT_SOON(padline->text(), QString("no gamepad connected"));
    capture(8, "setpad");
    EXPECT_EQ(note(), "no gamepad connected: connect one, then \"set pad button\"");
    EXPECT_EQ(cell(8, 2), "A (bottom)");
    QTest::keyClick(list, Qt::Key_Z); // no capture takes it
    EXPECT_EQ(cell(8, 1), "Space");

    // The last pad unplugged during a capture ends it the same way.
    pads.names = {"test pad"};
    capture(8, "setpad");
    EXPECT_EQ(cell(8, 2), "...");
    pads.names.clear();
    EXPECT_SOON(list->topLevelItem(8)->text(2), QString("A (bottom)"));
    EXPECT_EQ(note(), "no gamepad connected: connect one, then \"set pad button\"");
    // A pad comes back with Y already down; as the capture has ended, the row must keep its
    // button.
    pads.names = {"test pad"};
    pads.state.buttons = padbit(pad_y);
    QTest::qWait(100);
    EXPECT_EQ(cell(8, 2), "A (bottom)");
}

// Does without the fixture, which always attaches pads. Here m_pads is left as the application
// sets it, which differs from an attached source listing no pads: there the button can still be
// clicked and answers with a note.
TEST(inputdialognopads, WithoutPadsThePadButtonIsGray) {
    fakedesktop desk;
    fakeregistry store;
    CVemraApp app(desk, store, noui);
    CInputDlg dialog(app);
    EXPECT_FALSE(dialog.findChild<QPushButton *>("setpad")->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel *>("pads")->text(), "this build has no gamepad support");
}

} // namespace
