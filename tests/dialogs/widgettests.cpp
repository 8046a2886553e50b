// The windows on Qt's offscreen platform, opened by an application on the
// fake desktop through the entry points the front end hands it.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "host/log.h"
#include "host/settings.h"
#include "machine.h"
#include "platform/fake/fakeplatform.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

// Counts the blitters constructed so far. A serial tells a new blitter from the old one even when
// the allocator hands out the same address again.
int blittersmade = 0;

class plainblitter : public blitter {
  public:
    // The counter is raised before it is read, so the first blitter has serial 1.
    explicit plainblitter(int kind) : kind(kind), serial(++blittersmade) {}
    int init(int, int, int, windowhandle) override { return 32; }
    void shutdown() override {}
    void setcolor(int, uint8_t, uint8_t, uint8_t) override {}
    void getcolor(int, uint8_t *r, uint8_t *g, uint8_t *b) override { *r = *g = *b = 0; }
    void updaterect() override {}
    uint8_t *framestart() override { return nullptr; }
    void blit() override {}
    // There is no palette to keep: the saved copy is null, and restorepalette ignores what it is
    // given.
    void savepalette(palettecopy **out) override { *out = nullptr; }
    void restorepalette(const palettecopy *) override {}
    int kind, serial;
};

// The cast is unchecked. It holds because the application under test gets its blitters from
// makeplain, which makes nothing but plainblitter.
int serialof(blitter *b) { return static_cast<plainblitter *>(b)->serial; }

blitter *makeplain(int kind) { return new plainblitter(kind); }

// The entries are matched to uifactory's fields by position, so their order here must follow the
// order of the fields there.
uifactory dialogsfactory() {
    return {makeplain,         makemessageswindow, makedebuggerwindow,
            runsettingsdialog, runromviewer,       runaboutbox};
}

// Runs the event loop until the condition holds; false after two seconds.
bool waitfor(const std::function<bool()> &condition) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running an event. One that comes true during the last processEvents is still seen, because
    // it is tested again before the time is.
    while (!condition()) {
        if (clock.elapsed() > 2000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The family the system's fixed-pitch font resolves to.
QString fixedfamily() {
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

// Finds a control by its Qt object name. ASSERT_NE cannot be used in a function that returns a
// value, so a missing control is recorded with EXPECT_NE and null is returned.
template <typename T> T *child(QWidget *window, const char *id) {
    T *control = window->findChild<T *>(id);
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// The fixture behind the window tests. Members are built in the order they are declared: the fake
// desktop and registry must exist before the application that is constructed from them, and they
// are destroyed after it.
class windowtest : public ::testing::Test {
  protected:
    // The body runs once the members exist, so the main frame is created with the application and
    // the loaded machine already in place.
    windowtest() : app(desk, store, dialogsfactory()) { desk.createmainframe(); }

    fakedesktop desk;
    fakeregistry store;
    CVemraApp app;
    fakemachine machine; // after the app, whose construction clears emuloaded
};

// ---- debugger ----

class debuggerwindow : public windowtest {
  protected:
    // The main CPU gets a loop at C000: LDA #$01, INX, JMP $C000. The sound CPU gets one JMP to
    // itself at F000. The reset vectors are written before cpureset, which takes each pc from
    // them. The sound CPU is the one left selected, yet the window is expected to open on the main
    // CPU.
    void SetUp() override {
        fakemachine::poke(mainmem, 0xC000, {0xA9, 0x01, 0xE8, 0x4C, 0x00, 0xC0});
        fakemachine::vector(mainmem, 0xFFFC, 0xC000);
        fakemachine::poke(soundmem, 0xF000, {0x4C, 0x00, 0xF0});
        fakemachine::vector(soundmem, 0xFFFC, 0xF000);
        selectcpu(&maincpu);
        cpureset();
        selectcpu(&soundcpu);
        cpureset();
    }

    // This is a toggle: called while the window is open it would close it, so a test that opens
    // twice has to close in between. The cast gives null when the toggle left no debugger window
    // behind.
    CDebuggerDlg *open() {
        app.toggledebugger();
        return dynamic_cast<CDebuggerDlg *>(app.m_debugger);
    }

    // Runs the event loop until the application has let go of the window, since that need not have
    // happened when the closing call returns. The menu's check mark must be gone as well.
    bool closed() {
        return waitfor([&] { return app.m_debugger == nullptr; }) &&
               !desk.ischecked(id_view_debugger);
    }
};

TEST_F(debuggerwindow, OpensShowingTheMainCpuAtItsPc) {
    CDebuggerDlg *window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "debugger");
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(desk.ischecked(id_view_debugger));
    // While the debugger is open it alone drives the CPUs, so the commands that start, stop or
    // reset the emulation are greyed out.
    for (unsigned id : {id_emu_start, id_emu_stop, id_emu_reset, id_emu_hardreset})
        EXPECT_FALSE(desk.isenabled(id)) << id;

    QTabBar *tabs = child<QTabBar>(window, "1002");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "main cpu");
    EXPECT_EQ(tabs->tabText(1), "sound cpu");
    EXPECT_EQ(tabs->currentIndex(), 0);

    QListWidget *list = child<QListWidget>(window, "1003");
    ASSERT_EQ(list->count(), listinglines);
    // Three instructions above pc stay in view (the zeros below it read as BRKs).
    EXPECT_EQ(list->item(0)->text(), "BFFD:\t00\t\tBRK");
    // Each zero byte is a one-byte BRK, so the rows run BFFD, BFFE, BFFF, and the instruction at
    // pc comes right after them, in row contextlines.
    EXPECT_EQ(list->item(contextlines)->text(), "C000:\tA9 01\t\tLDA\t#$01");
    EXPECT_EQ(list->currentRow(), contextlines);
    EXPECT_TRUE(list->item(contextlines)->isSelected());
    QString panel = child<QLabel>(window, "1007")->text();
    // The panel's first line is the pc and the second the accumulator, still zero because nothing
    // has run since the reset.
    EXPECT_TRUE(panel.startsWith("C000\n00\n")) << panel.toStdString();
    EXPECT_TRUE(panel.endsWith("\n\n1")) << panel.toStdString();

    EXPECT_EQ(child<QLineEdit>(window, "1011")->text(), "$c000");
    EXPECT_EQ(child<QLineEdit>(window, "1014")->text(), "1");
    EXPECT_EQ(child<QLineEdit>(window, "1012")->text(), "$c000");
    for (const char *id : {"1005", "1006"})
        EXPECT_FALSE(child<QPushButton>(window, id)->icon().isNull()) << id;
    QPushButton *ok = child<QPushButton>(window, "1");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_FALSE(ok->isDefault());

    // Changing the tab must switch both the listing and the CPU that the buttons act on. The sound
    // CPU's pc is again in row contextlines; its operand bytes 00 F0 are low byte first, hence
    // $F000.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(list->item(contextlines)->text(), "F000:\t4C 00 F0\t\tJMP\t$F000");
    EXPECT_EQ(window->state().m_cpu, &soundcpu);
}

TEST_F(debuggerwindow, OkEscapeTheCloseBoxAndTheMenuCloseIt) {
    // The ways are held as std::function because the menu's one captures the fixture, which a
    // plain function pointer could not carry.
    struct {
        const char *how;
        std::function<void(CDebuggerDlg *)> close;
    } ways[] = {
        {"OK", [](CDebuggerDlg *w) { child<QPushButton>(w, "1")->click(); }},
        {"Escape", [](CDebuggerDlg *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close box", [](CDebuggerDlg *w) { w->close(); }},
        {"menu", [this](CDebuggerDlg *) { app.oncommand(id_view_debugger); }},
    };
    for (const auto &way : ways) {
        CDebuggerDlg *window = open();
        ASSERT_NE(window, nullptr) << way.how;
        way.close(window);
        // This also readies the next round: open() toggles, so a window left open here would be
        // closed by it instead.
        EXPECT_TRUE(closed()) << way.how;
        // Closing gives the commands back as they are for a loaded machine that is not running:
        // start and reset can be chosen, stop cannot.
        EXPECT_TRUE(desk.isenabled(id_emu_start)) << way.how;
        EXPECT_FALSE(desk.isenabled(id_emu_stop)) << way.how;
        EXPECT_TRUE(desk.isenabled(id_emu_reset)) << way.how;
    }
}

// The three fields belong to the jump, step and break buttons. Enter typed in one of them must
// close the window and must not count as a press of its button.
TEST_F(debuggerwindow, EnterInAFieldClosesWithoutRunningItsCommand) {
    for (const char *id : {"1011", "1014", "1012"}) {
        CDebuggerDlg *window = open();
        ASSERT_NE(window, nullptr) << id;
        QLineEdit *edit = child<QLineEdit>(window, id);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(closed()) << id;
        // Had Enter run the step field's default of 1, the LDA would have executed, leaving pc at
        // C002 and a cycle count above zero.
        EXPECT_EQ(maincpu.cycles, 0u) << id;
        EXPECT_EQ(maincpu.pc, 0xC000) << id;
    }
}

TEST_F(debuggerwindow, EnterOnAButtonPressesIt) {
    CDebuggerDlg *window = open();
    QPushButton *step = child<QPushButton>(window, "1013");
    step->setFocus();
    QTest::keyClick(step, Qt::Key_Return);
    // The default step of 1 still runs a whole instruction: the two-byte LDA at C000 moves pc to
    // C002.
    EXPECT_EQ(maincpu.pc, 0xC002);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.m_debugger, window);
}

// The window keeps the field texts that a command last read, and a refresh writes those back. Text
// typed since then, without its own button being pressed, is lost.
TEST_F(debuggerwindow, RefreshPutsBackTheTextsLastRead) {
    CDebuggerDlg *window = open();
    QLineEdit *jump = child<QLineEdit>(window, "1011");
    QLineEdit *step = child<QLineEdit>(window, "1014");
    QListWidget *list = child<QListWidget>(window, "1003");

    jump->setText("$c002");
    // Pressing the jump button is what makes $c002 the text last read; the checks below expect it
    // to come back.
    child<QPushButton>(window, "1010")->click();
    // A jump puts its address in the first row, with no context lines above it, unlike the view
    // that follows pc.
    EXPECT_EQ(list->item(0)->text().left(5), "C002:");
    EXPECT_EQ(list->currentRow(), -1); // the view no longer leads to pc

    // None of these controls reads the jump or the step field, so what is typed there must not
    // survive the refresh they cause.
    struct {
        const char *control;
    } others[] = {{"1005"}, {"1006"}, {"1015"}};
    for (const auto &other : others) {
        jump->setText("$1234");
        step->setText("99");
        child<QPushButton>(window, other.control)->click();
        EXPECT_EQ(jump->text(), "$c002") << other.control;
        // The step button was never pressed, so the text that comes back is the one the window
        // opened with.
        EXPECT_EQ(step->text(), "1") << other.control;
    }
    jump->setText("$1234");
    // Switching to the other CPU refreshes the fields as well.
    child<QTabBar>(window, "1002")->setCurrentIndex(1);
    EXPECT_EQ(jump->text(), "$c002");

    // The menu's reset refreshes the window the same way.
    jump->setText("$4321");
    window->refreshview();
    EXPECT_EQ(jump->text(), "$c002");
}

TEST_F(debuggerwindow, ButtonsDriveTheSelectedCpu) {
    CDebuggerDlg *window = open();
    QLineEdit *step = child<QLineEdit>(window, "1014");
    // The step counts cycles but ends only between instructions. LDA # takes 2 cycles, which is
    // less than 3, so INX runs too and brings the total to 4; pc is then C000 + 2 + 1 = C003.
    step->setText("3");
    child<QPushButton>(window, "1013")->click();
    EXPECT_EQ(maincpu.pc, 0xC003); // lda, inx
    // The lines are pc, A and X: the LDA made A 01 and the INX raised X from 00 to 01.
    EXPECT_TRUE(child<QLabel>(window, "1007")->text().startsWith("C003\n01\n01\n"));

    child<QPushButton>(window, "1025")->click();
    // Pending interrupts are bits that add up: the first button sets bit 0, giving 1, and the
    // second adds bit 1, giving 3. Neither runs an instruction; the reset afterwards clears both.
    EXPECT_EQ(maincpu.pending, 1);
    child<QPushButton>(window, "1024")->click();
    EXPECT_EQ(maincpu.pending, 3);
    child<QPushButton>(window, "1015")->click();
    EXPECT_EQ(maincpu.pc, 0xC000);
    EXPECT_EQ(maincpu.pending, 0);

    // The reset put pc back at C000, so the run to the break executes just the LDA and stops in
    // front of the INX at C002.
    child<QLineEdit>(window, "1012")->setText("$c002");
    child<QPushButton>(window, "1016")->click();
    EXPECT_EQ(maincpu.pc, 0xC002);
    // The log turns the newline that ends a message into a space, hence the blank at the end of
    // this line.
    EXPECT_EQ(messagelog.back(), "break at C002 (wanted C002) ");
    // The main CPU's tab was selected throughout, so none of the buttons may have advanced the
    // sound CPU.
    EXPECT_EQ(soundcpu.cycles, 0u);
}

TEST_F(debuggerwindow, AClosedRomsetShowsNoListingAndRunsNothing) {
    CDebuggerDlg *window = open();
    QListWidget *list = child<QListWidget>(window, "1003");
    // This frees the regions and sets their pointers to null while the window stays open. From
    // here on, a read or write through the CPU handlers is counted in strayaccesses.
    fakemachine::close();
    // Coming back to the window shows it at once, before any command.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activate);
    // An ASSERT, because the next line uses the list's first item.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), nomachinetext);

    // A step on the closed set must leave the notice in the list and the CPU where it was.
    child<QPushButton>(window, "1013")->click();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), nomachinetext);
    EXPECT_EQ(maincpu.cycles, 0u);
    // The count was zeroed when the fixture built its machine, so zero here means that neither the
    // refresh nor the step went through the handlers to the freed memory.
    EXPECT_EQ(fakemachine::strayaccesses, 0);
}

// Every line of both panel columns fits its label, and the labels the window,
// with the widest values each line can take: all flags, four wide hex digits
// and the most negative cycle total. The table's fonts are the desktop's
// default and two of other widths; ctest runs it once more at scale factor 2.
TEST_F(debuggerwindow, TheRegisterPanelShowsItsWidestValuesWhole) {
    // The font belongs to the whole application and would carry over into later tests, so it is
    // kept here and put back at the end.
    const QFont original = QApplication::font();
    for (const char *family : {"", "DejaVu Serif", "DejaVu Sans Mono"}) {
        if (*family) {
            QFont font = original;
            font.setFamily(family);
            QApplication::setFont(font);
        }
        for (cpu6502 *cpu : {&maincpu, &soundcpu}) {
            // The total is shown as a signed number, so 0x80000000 reads -2147483648, eleven
            // characters and the longest a 32-bit value can take.
            cpu->cycles = 0x80000000u;
            // With all eight bits set, the flags line shows a letter in each place, and the dash
            // for the bit that has no flag.
            cpu->p = 0xFF;
            cpu->a = cpu->x = cpu->y = cpu->s = 0xDD;
        }
        // The registers and the font are set before the window is made, so that it is laid out
        // with this font and first shown with the wide values.
        CDebuggerDlg *window = open();
        ASSERT_NE(window, nullptr);
        QTabBar *tabs = child<QTabBar>(window, "1002");
        for (int tab : {0, 1}) {
            tabs->setCurrentIndex(tab);
            QLabel *values = child<QLabel>(window, "1007");
            ASSERT_TRUE(values->text().contains("\n-2147483648\n")) << values->text().toStdString();
            ASSERT_TRUE(values->text().contains("\nNV-BDIZC\n")) << values->text().toStdString();
            // This takes in the captions beside the values as well as the values, since both must
            // fit.
            for (QLabel *column : window->findChildren<QLabel *>()) {
                SCOPED_TRACE(std::string(family) + " tab " + std::to_string(tab) + " column " +
                             column->text().left(8).toStdString());
                EXPECT_TRUE(window->rect().contains(column->geometry()));
                QFontMetrics metrics(column->font());
                const QStringList lines = column->text().split('\n');
                for (const QString &line : lines)
                    EXPECT_LE(metrics.horizontalAdvance(line), column->contentsRect().width())
                        << line.toStdString();
                // Only the panel's columns have more than one line. They need the height checked
                // too, and must use the same fixed-pitch family so that a caption stays level with
                // its value.
                if (lines.size() > 1) {
                    EXPECT_LE(lines.size() * metrics.lineSpacing(),
                              column->contentsRect().height());
                    // QFontInfo gives the family really used after substitution, which can differ
                    // from the one the font asks for.
                    EXPECT_EQ(QFontInfo(column->font()).family(), fixedfamily())
                        << "beside the values";
                }
            }
        }
        // The next family needs a window built under its own font, so this one has to be gone
        // before the loop goes on.
        app.toggledebugger();
        ASSERT_TRUE(closed());
    }
    QApplication::setFont(original);
}

// The listing's fields stand in columns whatever their widths: the bytes,
// the mnemonic and the operand each start at one x on every line, after the
// widest text of the field before, in the fixed-pitch font, and every line
// fits the list.
TEST_F(debuggerwindow, TheListingKeepsItsColumnsWhateverTheBytes) {
    // Instructions of one, two and three bytes with operands of different widths: LDA #$01, INX,
    // LDA $D100,X, STA $4000, the undocumented opcode 02, JMP ($FFFC), LDA ($10),Y, ASL and JMP
    // $C000. Uneven lines are what would show a column that shifts with its contents.
    fakemachine::poke(mainmem, 0xC000,
                      {0xA9, 0x01, 0xE8, 0xBD, 0x00, 0xD1, 0x8D, 0x00, 0x40, 0x02, 0x6C, 0xFC, 0xFF,
                       0xB1, 0x10, 0x0A, 0x4C, 0x00, 0xC0});
    const QFont original = QApplication::font();
    for (const char *family : {"", "DejaVu Serif", "DejaVu Sans Mono"}) {
        if (*family) {
            QFont font = original;
            font.setFamily(family);
            QApplication::setFont(font);
        }
        SCOPED_TRACE(family);
        CDebuggerDlg *window = open();
        ASSERT_NE(window, nullptr);
        QListWidget *list = child<QListWidget>(window, "1003");
        // LDA at C000 stands in row contextlines and INX at C002 in the next, so C003 is two rows
        // down.
        ASSERT_EQ(list->item(contextlines + 2)->text(), "C003:\tBD 00 D1\t\tLDA\t$D100,X");
        EXPECT_EQ(QFontInfo(list->font()).family(), fixedfamily());
        auto *delegate = dynamic_cast<listingdelegate *>(list->itemDelegate());
        ASSERT_NE(delegate, nullptr);

        // Where each field of a line starts and ends, as the delegate lays it out.
        std::vector<std::vector<std::pair<qreal, qreal>>> fields;
        for (int row = 0; row < list->count(); row++) {
            const QString text = list->item(row)->text();
            // Lays the row out again with the list's font and the delegate's own text options, tab
            // stops included, to learn the x of each character.
            QTextLayout layout(text, list->font());
            layout.setTextOption(delegate->layout());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // Wide enough that nothing wraps: the single line created here has to hold the whole
            // text.
            line.setLineWidth(10000);
            layout.endLayout();
            std::vector<std::pair<qreal, qreal>> spans;
            // Splits the row at its tabs. For "C003:\tBD 00 D1\t\tLDA\t$D100,X" the fields are
            // characters 0 to 5, 6 to 14, 16 to 19 and 20 to 27, the end not included. The inner
            // loop skips a run of tabs, so the double tab makes no empty field.
            for (int at = 0; at < text.size();) {
                int end = text.indexOf('\t', at);
                if (end < 0) end = text.size();
                spans.emplace_back(line.cursorToX(at), line.cursorToX(end));
                at = end;
                while (at < text.size() && text[at] == '\t')
                    at++;
            }
            // The delegate keeps a margin on both sides of the text, so the room needed is the end
            // of the last field plus two margins.
            EXPECT_LE(spans.back().second + 2 * listingdelegate::textmargin,
                      list->viewport()->width())
                << text.toStdString();
            fields.push_back(spans);
        }
        // Field 0 is the address, which starts the line; 1 to 3 are the bytes, the mnemonic and
        // the operand.
        for (size_t field = 1; field < 4; field++) {
            qreal start = -1, before = 0;
            for (const auto &spans : fields) {
                // An instruction without an operand, such as INX, has three fields and says
                // nothing about where the fourth begins.
                if (spans.size() <= field) continue;
                // The first row that has the field sets the column, and the remaining rows must
                // match it exactly.
                if (start < 0) start = spans[field].first;
                EXPECT_EQ(spans[field].first, start) << "field " << field;
                before = std::max(before, spans[field - 1].second);
            }
            // Strictly greater, so that even the widest text of the field before leaves a gap in
            // front of this one.
            EXPECT_GT(start, before) << "field " << field << " after the widest before it";
        }
        app.toggledebugger();
        ASSERT_TRUE(closed());
    }
    QApplication::setFont(original);
}

// ---- messages ----

class messageswindow : public windowtest {
  protected:
    // A toggle like the debugger's: it opens the window only if it is closed, and the cast gives
    // null if none was made.
    CMessagesDlg *open() {
        app.togglemessages();
        return dynamic_cast<CMessagesDlg *>(app.m_messages);
    }
    // True once the application has dropped the window and the menu item is unchecked; gives up
    // after two seconds.
    bool closed() {
        return waitfor([&] { return app.m_messages == nullptr; }) &&
               !desk.ischecked(id_view_messages);
    }
};

TEST_F(messageswindow, ShowsTheLogAndFollowsNewLinesWhileAtTheEnd) {
    // Enough lines to overflow the window, so that there is something to scroll.
    for (int i = 0; i < 100; i++)
        logmsg("line %d\n", i);
    CMessagesDlg *window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "messages");
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(desk.ischecked(id_view_messages));
    QListWidget *list = child<QListWidget>(window, "1012");
    // Compared with the log's own size instead of 100, because the log is global and can already
    // hold lines from elsewhere.
    ASSERT_EQ((size_t)list->count(), messagelog.size());
    for (int i = 0; i < list->count(); i++)
        ASSERT_EQ(list->item(i)->text().toStdString(), messagelog[i]) << i;

    // It opens at the end, and follows the new lines from there.
    QCoreApplication::processEvents();
    QScrollBar *bar = list->verticalScrollBar();
    // If the lines all fitted, value and maximum would both be 0 and the next check would pass
    // without showing anything.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const int end = bar->value();
    logmsg("a new\nline");
    ASSERT_EQ((size_t)list->count(), messagelog.size());
    // A newline inside a message becomes a space, so one message stays one row.
    EXPECT_EQ(list->item(list->count() - 1)->text(), "a new line");
    // Following the log scrolls the list but must not select the new row.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    QCoreApplication::processEvents();
    // The bar has to have moved past its old end; being at the maximum alone would also hold if
    // the range had not grown.
    EXPECT_GT(bar->value(), end);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled up by the user, it stays where it is while lines come in.
    for (int scrolled : {0, bar->maximum() / 2}) {
        // Both positions lie before the end: the very top, and the middle of the range as it was
        // before these lines came in.
        bar->setValue(scrolled);
        for (int i = 0; i < 5; i++)
            logmsg("more %d\n", i);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), scrolled);
        // The range grew below the view, so the position is no longer the end even though it did
        // not change.
        EXPECT_LT(bar->value(), bar->maximum());
    }

    // Back at the end, it follows again.
    bar->setValue(bar->maximum());
    logmsg("break at C000 (wanted C000)\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    // The maximum alone does not show that the last row is visible whole, so its lower edge is
    // checked against the viewport.
    EXPECT_TRUE(list->visualItemRect(list->item(list->count() - 1)).bottom() <=
                list->viewport()->height());
}

TEST_F(messageswindow, ALongLineIsReadableWholeInTheWindow) {
    CMessagesDlg *window = open();
    QListWidget *list = child<QListWidget>(window, "1012");
    // A path with no spaces, and words: both wider than the window.
    const std::string path = "/home/player/.local/share/Kelpmoor/vemra/recordings/" +
                             std::string(8, 'x') + "/btime-20270105-021500.keys";
    const std::string words = "recording saved to " + path + " with frames=12345 crc=1A2B3C4D";
    for (const std::string &line : {path, words}) {
        logmsg("%s\n", line.c_str());
        QCoreApplication::processEvents();
        QListWidgetItem *item = list->item(list->count() - 1);
        // Wrapping may only change how the line is drawn: the item keeps the log's text, with the
        // newline turned into a space.
        EXPECT_EQ(item->text().toStdString(), line + " ") << "the log's text";
        const QRect shown = list->visualItemRect(item);
        const int width = QFontMetrics(list->font()).horizontalAdvance(item->text());
        // Without this the checks below would pass for a line that never needed to wrap.
        ASSERT_GT(width, list->viewport()->width()) << "the line must be wider than the window";
        // Within the window's width, on more than one row.
        EXPECT_LE(shown.right(), list->viewport()->width()) << line;
        // The path has no space to break at, so two rows of height mean it was broken inside the
        // word.
        EXPECT_GE(shown.height(), 2 * QFontMetrics(list->font()).height()) << line;
    }
}

TEST_F(messageswindow, HoldsMoreLinesThanTheLogUntilReopened) {
    CMessagesDlg *window = open();
    for (int i = 0; i < 600; i++)
        logmsg("flood %d\n", i);
    QListWidget *list = child<QListWidget>(window, "1012");
    // The log is bounded: after 600 more lines it holds 501, having dropped its oldest.
    EXPECT_EQ(messagelog.size(), 501u);
    // The open window only appends, so it still has the 600 lines and those it opened with.
    EXPECT_GT(list->count(), 600);
    EXPECT_EQ(list->item(list->count() - 1)->text(), "flood 599 ");

    app.togglemessages();
    EXPECT_TRUE(closed());
    window = open();
    // The list belonged to the window just closed, so it has to be looked up again in the new one.
    list = child<QListWidget>(window, "1012");
    EXPECT_EQ(list->count(), 501);
    // A reopened window is filled from the log, so its first row is the oldest line the log still
    // has.
    EXPECT_EQ(list->item(0)->text().toStdString(), messagelog.front());
}

TEST_F(messageswindow, EscapeAndTheCloseBoxCloseIt) {
    struct {
        const char *how;
        std::function<void(CMessagesDlg *)> close;
    } ways[] = {
        {"Escape", [](CMessagesDlg *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close box", [](CMessagesDlg *w) { w->close(); }},
    };
    for (const auto &way : ways) {
        CMessagesDlg *window = open();
        ASSERT_NE(window, nullptr) << way.how;
        way.close(window);
        EXPECT_TRUE(closed()) << way.how;
        // The sink is how new lines reach the window. Closing must clear it, or the next logmsg
        // would go to a window that is gone.
        EXPECT_EQ(logsink, nullptr) << way.how;
    }
}

TEST_F(messageswindow, TheListFillsTheClientAreaOnResize) {
    CMessagesDlg *window = open();
    QListWidget *list = child<QListWidget>(window, "1012");
    QCoreApplication::processEvents();
    // The opening size is given in dialog units, which scale with the dialog font, so the expected
    // pixels are worked out from that same font.
    dialogunits du = unitsof(dialogfont());
    EXPECT_EQ(list->geometry(), du.rect(0, 0, 295, 170));
    for (QSize size : {QSize(500, 320), QSize(200, 100)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        // The list has to follow the window in both directions, starting at its corner and leaving
        // no border.
        EXPECT_EQ(list->geometry(), QRect(QPoint(0, 0), window->size()));
    }
}

// ---- both modeless windows ----

// The area two rectangles share.
qint64 covered(const QRect &a, const QRect &b) {
    const QRect both = a.intersected(b);
    // One factor is widened before the multiplication, so the product is computed in 64 bits.
    // Rectangles that don't meet intersect in an empty one and count 0.
    return both.isEmpty() ? 0 : (qint64)both.width() * both.height();
}

// Each modeless window opens on the screen, clear of the main frame and of
// the window opened before it wherever the screen has such a place (whatever
// the fonts make the windows' sizes), and else covering as little of the
// main frame as any place on the screen would. The places are searched
// here, every second pixel.
TEST_F(windowtest, ModelessWindowsOpenBesideTheMainFrameWithItsIcon) {
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    // The offscreen screen is 800 x 800.
    const struct {
        QRect main;
        // Which of the two windows opens first, since the second has to avoid the first as well as
        // the main frame.
        bool messagesfirst;
    } cases[] = {
        {QRect(0, 0, 256, 275), false},   {QRect(520, 320, 256, 275), false},
        {QRect(272, 0, 256, 275), true},  {QRect(300, 300, 256, 275), false},
        {QRect(40, 40, 700, 700), false}, // no place clear of it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.main.x());
        QMainWindow frame;
        frame.setWindowIcon(QIcon(picture));
        frame.resize(c.main.size());
        frame.move(c.main.topLeft());
        frame.show();
        QCoreApplication::processEvents();
        const QRect area = frame.screen()->availableGeometry();
        // The main frame itself must lie on the screen, or the case would not be the one described
        // by its numbers.
        ASSERT_TRUE(area.contains(frame.frameGeometry()));

        // The first entry is the main frame; each window is added once checked, so the second is
        // compared with both.
        QList<QRect> before{frame.frameGeometry()};
        for (int step = 0; step < 2; step++) {
            // With messagesfirst false, step 0 compares false with true and opens the debugger,
            // and step 1 compares false with false and opens the messages. With true the order is
            // reversed.
            const bool messages = c.messagesfirst == (step == 0);
            if (messages)
                app.togglemessages();
            else
                app.toggledebugger();
            QCoreApplication::processEvents();
            auto *w = messages ? dynamic_cast<QWidget *>(app.m_messages)
                               : dynamic_cast<QWidget *>(app.m_debugger);
            ASSERT_NE(w, nullptr);
            const std::string title = w->windowTitle().toStdString();
            // Copies of one QIcon share a cache key, so equal keys mean the window took the main
            // frame's icon itself.
            EXPECT_EQ(w->windowIcon().cacheKey(), frame.windowIcon().cacheKey()) << title;
            // The frame geometry includes the title bar and borders, which must not cover another
            // window either.
            const QRect place = w->frameGeometry();
            EXPECT_TRUE(area.contains(place)) << title;

            bool clear = false;
            qint64 least = -1;
            // QRect's bottom() and right() are the last pixel inside, hence the + 1. On a screen
            // 800 high, a window of height 300 is tried at y from 0 to 500.
            for (int y = area.top(); y + place.height() <= area.bottom() + 1; y += 2) {
                for (int x = area.left(); x + place.width() <= area.right() + 1; x += 2) {
                    const QRect there(QPoint(x, y), place.size());
                    // The main frame is added to the total a second time by the loop below. That
                    // does no harm, as the total is only compared with 0.
                    qint64 onmain = covered(there, before[0]), all = onmain;
                    for (const QRect &r : before)
                        all += covered(there, r);
                    clear = clear || all == 0;
                    if (least < 0 || onmain < least) least = onmain;
                }
            }
            // At most, not equal: the search skips odd pixels, so the window may have found a
            // place that covers less than the best one seen here.
            EXPECT_LE(covered(place, before[0]), least) << title;
            // Only where the search found a wholly free place is the window required to be clear
            // of the others.
            if (clear) {
                for (const QRect &r : before)
                    EXPECT_FALSE(place.intersects(r)) << title;
            }
            before << place;
        }
        // Both toggles close their window, so the next case starts with neither open.
        app.toggledebugger();
        app.togglemessages();
    }
}

// ---- settings ----

TEST_F(windowtest, SettingsShowsTheSettingsAndOkSwitches) {
    // The settings are globals that other tests change, so each test sets the values it starts
    // from.
    settings::framelimit = 1;
    settings::blitter = 0;
    CSettingsDlg dialog(app);
    EXPECT_EQ(dialog.windowTitle(), "settings");
    QComboBox *combo = child<QComboBox>(&dialog, "1023");
    QCheckBox *check = child<QCheckBox>(&dialog, "1022");
    ASSERT_EQ(combo->count(), 2);
    // The names say what each is here; the index stored keeps its meaning.
    EXPECT_EQ(combo->itemText(0), "software");
    EXPECT_EQ(combo->itemText(1), "OpenGL");
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->text(), "limit fps");

    combo->setCurrentIndex(1);
    check->setChecked(false);
    // The serial is kept, not the pointer, because the blitter may be replaced when OK is clicked.
    int before = serialof(app.m_blitter);
    child<QPushButton>(&dialog, "1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings::framelimit, 0);
    EXPECT_EQ(settings::blitter, 1);
    EXPECT_NE(serialof(app.m_blitter), before);
    // The list index goes to the factory as the blitter's kind, so index 1 must arrive there as 1.
    EXPECT_EQ(static_cast<plainblitter *>(app.m_blitter)->kind, 1);
}

TEST_F(windowtest, SettingsCancelChangesNothing) {
    // The opposite of the values in the test before, so that the dialog is seen to read them and
    // not to show fixed defaults.
    settings::framelimit = 0;
    settings::blitter = 1;
    CSettingsDlg dialog(app);
    EXPECT_EQ(child<QComboBox>(&dialog, "1023")->currentIndex(), 1);
    EXPECT_FALSE(child<QCheckBox>(&dialog, "1022")->isChecked());
    child<QComboBox>(&dialog, "1023")->setCurrentIndex(0);
    child<QCheckBox>(&dialog, "1022")->setChecked(true);
    int before = serialof(app.m_blitter);
    child<QPushButton>(&dialog, "2")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings::framelimit, 0);
    EXPECT_EQ(settings::blitter, 1);
    // Cancel must also leave the running blitter alone: the same serial means it was not even
    // recreated.
    EXPECT_EQ(serialof(app.m_blitter), before);
}

TEST_F(windowtest, SettingsTypedTextMeansNoSelection) {
    settings::blitter = 0;
    CSettingsDlg dialog(app);
    QComboBox *combo = child<QComboBox>(&dialog, "1023");
    // The list can be edited, so the user can type text that matches none of its entries, and then
    // there is no current index.
    QTest::keyClicks(combo->lineEdit(), "x");
    EXPECT_EQ(dialog.selectedblitter(), -1);
    EXPECT_EQ(combo->count(), 2);
    int before = serialof(app.m_blitter);
    child<QPushButton>(&dialog, "1")->click();
    EXPECT_NE(serialof(app.m_blitter), before); // a new GDI blitter even though GDI ran
    // No selection ends up as kind 0. The -1 must reach neither the factory nor the stored
    // setting.
    EXPECT_EQ(static_cast<plainblitter *>(app.m_blitter)->kind, 0);
    EXPECT_EQ(settings::blitter, 0);
}

TEST_F(windowtest, SettingsRowsSitOnTheGridAndTheNewOneHasAMnemonic) {
    CSettingsDlg dialog(app);
    QCheckBox *check = child<QCheckBox>(&dialog, "1022");
    QComboBox *combo = child<QComboBox>(&dialog, "1023");
    QCheckBox *rewind = child<QCheckBox>(&dialog, "rewind");
    QLabel *label = nullptr;
    // The label is found by its text, which also checks its wording.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (l->text() == "blitter:") label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(rewind->text(), "&rewind (the last minute)");
    // The label's text on the list's line, the rows a column at the left,
    // as far apart as the first two.
    EXPECT_LE(std::abs(label->geometry().center().y() - combo->geometry().center().y()), 1);
    EXPECT_EQ(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
    EXPECT_EQ(rewind->x(), check->x());
    EXPECT_EQ(label->x(), check->x());
    // Both gaps are measured from a bottom() to a top(), so the pixel by which QRect's bottom
    // falls short is the same on either side and cancels out.
    EXPECT_EQ(rewind->geometry().top() - combo->geometry().bottom(),
              combo->geometry().top() - check->geometry().bottom());
    EXPECT_TRUE(dialog.rect().contains(rewind->geometry()));
    // Alt+R is its own: no other control of the dialog has it.
    const QKeySequence altr = QKeySequence::mnemonic(rewind->text());
    EXPECT_EQ(altr, QKeySequence(Qt::ALT | Qt::Key_R));
    for (QAbstractButton *other : dialog.findChildren<QAbstractButton *>())
        if (other != rewind) {
            // A text without an ampersand gives an empty sequence, which differs from Alt+R and
            // passes.
            EXPECT_NE(QKeySequence::mnemonic(other->text()), altr);
        }
}

// ---- ROM viewer and about box ----

TEST_F(windowtest, RomViewerListsTheSetsCollapsed) {
    CRomViewerDlg dialog(getromsets());
    EXPECT_EQ(dialog.windowTitle(), "rom viewer");
    QTreeWidget *tree = child<QTreeWidget>(&dialog, "1001");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    struct {
        const char *name;
        int children;
        // How many files the set takes from its parent, or -1 for a set without one. The parent's
        // entry is itself a child: btime2 has 1 file of its own and 14 inherited, btimem 5 and 10,
        // and both add up to the 15 of btime.
        int inherited;
    } sets[] = {{"btime", 15, -1}, {"btime2", 2, 14}, {"btimem", 6, 10}};
    for (int i = 0; i < 3; i++) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        EXPECT_EQ(item->text(0), sets[i].name);
        EXPECT_EQ(item->childCount(), sets[i].children) << sets[i].name;
        EXPECT_FALSE(item->isExpanded());
        EXPECT_FALSE(item->icon(0).isNull());
        if (sets[i].inherited >= 0) {
            // The parent set comes last, after the set's own files, and holds the inherited ones
            // as its children.
            QTreeWidgetItem *parent = item->child(item->childCount() - 1);
            EXPECT_EQ(parent->text(0), "btime");
            EXPECT_EQ(parent->childCount(), sets[i].inherited);
        }
    }
    EXPECT_TRUE(tree->selectedItems().isEmpty());
}

// QDesktopServices calls its handler as a slot looked up by name, so this needs Q_OBJECT, and with
// the class in a source file, the moc output included at the end.
class urlcatcher : public QObject {
    Q_OBJECT

  public slots:
    void open(const QUrl &url) { urls.push_back(url); }

  public:
    std::vector<QUrl> urls;
};

TEST_F(windowtest, AboutShowsTheVersionAndABlueLink) {
    CAboutDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "About vemra");
    EXPECT_EQ(child<QLabel>(&dialog, "1025")->text(), "vemra v1.00\n");
    CLinkStatic *link = child<CLinkStatic>(&dialog, "1026");
    EXPECT_EQ(link->text(), documentationtext);
    EXPECT_EQ(link->m_color, QColor(0, 0, 255));
    EXPECT_EQ(link->m_parent, &dialog);

    // The text is drawn in the link's colour: its thin strokes are smoothed
    // into the grey background, so no pixel need be pure blue.
    QImage drawn = link->grab().toImage();
    bool blue = false;
    for (int y = 0; y < drawn.height() && !blue; y++)
        for (int x = 0; x < drawn.width() && !blue; x++) {
            QColor c = drawn.pixelColor(x, y);
            // Blue drawn with coverage c over a grey leaves red and green equal, and blue above
            // them by 255 * c whatever the grey is. More than 150 therefore means a pixel at least
            // about 59 percent covered.
            blue = c.red() == c.green() && c.blue() - c.red() > 150;
        }
    EXPECT_TRUE(blue);

    bool icon = false;
    // The icon's label is not looked up by name: one label with a picture is enough.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        icon = icon || !label->pixmap().isNull();
    EXPECT_TRUE(icon);
}

TEST_F(windowtest, LinkUnderlinesWhileHoveredAndOpensThePage) {
    CAboutDlg dialog;
    dialog.show();
    CLinkStatic *link = child<CLinkStatic>(&dialog, "1026");
    EXPECT_FALSE(link->font().underline());

    QPointF inside(2, 2), outside(link->width(), 2); // the right edge is outside
    QEnterEvent enter(inside, inside, link->mapToGlobal(inside));
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->m_hover, 1);
    // The pointer can be reported outside by a move, without a leave event. The link has to notice
    // that from the position alone.
    QMouseEvent moveout(QEvent::MouseMove, outside, link->mapToGlobal(outside), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &moveout);
    EXPECT_FALSE(link->font().underline());
    QMouseEvent movein(QEvent::MouseMove, inside, link->mapToGlobal(inside), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    // Hovering again first, so that the leave event below has an underline to remove.
    QCoreApplication::sendEvent(link, &movein);
    EXPECT_TRUE(link->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());

    // Run from the build tree, where nothing is installed: the source
    // tree's README.
    urlcatcher catcher;
    // Routes file URLs to the catcher, so the click opens no program on the machine running the
    // tests. The handler is removed right after the click, before the catcher goes out of scope.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QDesktopServices::unsetUrlHandler("file");
    // Exactly one URL for one click, and an ASSERT because the next lines use the first entry.
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(VEMRA_SOURCE_DIR "/README.md"));
    EXPECT_EQ(catcher.urls[0], dialog.target());
    EXPECT_TRUE(dialog.isVisible());
}

// Every dialog and window shows its texts whole: each line of a label fits
// the label, and each button's text (with a check box's indicator) fits the
// button, a push button's inside the frame its style draws.
// ctest runs it once more at scale factor 2.
TEST_F(windowtest, EveryDialogShowsItsTextsWhole) {
    // The banks are passed by address, so these two are declared before the dialogs and outlive
    // them.
    uint8_t bank1 = 0x3F, bank2 = 0x00;
    const dipbanks banks{{&bank1, &bank2}, {0x3F, 0x00}, {0x7F, 0xFF}};
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.emplace_back(new CSettingsDlg(app));
    dialogs.emplace_back(new CAboutDlg);
    dialogs.emplace_back(new CRomViewerDlg(getromsets()));
    dialogs.emplace_back(new CInputDlg(app));
    dialogs.emplace_back(new CDipDlg(app, banks));
    auto expectwhole = [](QWidget *dialog) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // A single-line measure means nothing for wrapped or rich text, and hidden labels show
            // nothing to cut off.
            if (!label->isVisible() || label->wordWrap() || Qt::mightBeRichText(label->text()))
                continue;
            QFontMetrics metrics(label->font());
            // The ampersand marks the mnemonic and takes no room of its own, so it is removed
            // before measuring.
            for (const QString &line : label->text().remove('&').split('\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                    << "label \"" << line.toStdString() << "\"";
        }
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            QString text = button->text().remove('&');
            int need = QFontMetrics(button->font()).horizontalAdvance(text);
            // A check box draws its indicator and a gap in front of the text, and both come out of
            // the same width.
            if (qobject_cast<QCheckBox *>(button))
                need +=
                    button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
            EXPECT_LE(need, button->width()) << "button \"" << text.toStdString() << "\"";
            // A push button's text stays inside the frame the style draws.
            if (auto *push = qobject_cast<QPushButton *>(button)) {
                // The style works out the contents rectangle from an option filled in like the
                // real button, with its size, state and text.
                QStyleOptionButton option;
                option.initFrom(push);
                option.text = push->text();
                EXPECT_LE(need, push->style()
                                    ->subElementRect(QStyle::SE_PushButtonContents, &option, push)
                                    .width())
                    << "button \"" << text.toStdString() << "\" inside its frame";
            }
        }
    };
    for (const auto &dialog : dialogs) {
        // The dialog must be visible before it is checked, because expectwhole passes over
        // controls that are not.
        dialog->show();
        QApplication::processEvents();
        expectwhole(dialog.get());
        dialog->hide();
    }
    // And the two modeless windows.
    app.toggledebugger();
    app.togglemessages();
    QApplication::processEvents();
    for (QWidget *window :
         {dynamic_cast<QWidget *>(app.m_debugger), dynamic_cast<QWidget *>(app.m_messages)}) {
        ASSERT_NE(window, nullptr);
        expectwhole(window);
    }
    app.toggledebugger();
    app.togglemessages();
}

TEST(aboutlink, OpensTheReadmeInstalledWithTheProgram) {
    // An installed tree anywhere: the program in bin, its README in the
    // documentation folder beside it.
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.path() + "/" VEMRA_INSTALL_BINDIR;
    const QString docdir = prefix.path() + "/" VEMRA_INSTALL_DOCDIR;
    ASSERT_TRUE(QDir().mkpath(bin));
    // With no README under the prefix the lookup falls back to the source tree's.
    EXPECT_EQ(documentationfile(bin), VEMRA_SOURCE_DIR "/README.md"); // not installed yet
    ASSERT_TRUE(QDir().mkpath(docdir));
    // An empty file will do: only its being there matters to the lookup.
    QFile readme(docdir + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.close();
    EXPECT_EQ(documentationfile(bin), docdir + "/README.md");
}

// The entry points run their dialogs modally.
TEST_F(windowtest, MenuCommandsRunTheModalDialogs) {
    struct {
        unsigned command;
        const char *title;
    } dialogs[] = {
        {id_view_settings, "settings"},
        {id_view_romviewer, "rom viewer"},
        {id_app_about, "About vemra"},
    };
    for (const auto &d : dialogs) {
        QString seen;
        bool modal = false;
        // oncommand does not return until the dialog closes, so the checks are queued first and
        // run from the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            waitfor([] { return QApplication::activeModalWidget() != nullptr; });
            QWidget *dialog = QApplication::activeModalWidget();
            // If no modal dialog came up, seen stays empty and the title check below fails.
            if (!dialog) return;
            seen = dialog->windowTitle();
            modal = dialog->isModal();
            // Closing the dialog is what lets oncommand return; the locals captured by reference
            // are still alive, since this runs inside that call.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        app.oncommand(d.command);
        EXPECT_EQ(seen, d.title);
        EXPECT_TRUE(modal) << d.title;
    }
}

} // namespace

#include "widgettests.moc"
