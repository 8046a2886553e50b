// The debugger's tool windows on Qt's offscreen platform: the memory
// window, the breakpoint list and the debugger's strip of commands, their
// texts whole (ctest runs that case again at scale factor 2), and what their
// controls do to the machine and the stored list.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "machine.h"
#include "platform/fake/fakeplatform.h"
#include "ui/dialogs/debugwindows.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

// A blitter that draws nothing: it accepts each call and hands back empty results, so the app
// under test can run without a real display. The out parameters are still written (black from
// getcolor, null from savepalette), so a caller never reads an unset value, and framestart gives
// no buffer to draw in.
class nullblitter : public blitter {
  public:
    int init(int, int, int, windowhandle) override { return 32; }
    void shutdown() override {}
    void setcolor(int, uint8_t, uint8_t, uint8_t) override {}
    void getcolor(int, uint8_t *r, uint8_t *g, uint8_t *b) override { *r = *g = *b = 0; }
    void updaterect() override {}
    uint8_t *framestart() override { return nullptr; }
    void blit() override {}
    void savepalette(palettecopy **out) override { *out = nullptr; }
    void restorepalette(const palettecopy *) override {}
};

blitter *makenull(int) { return new nullblitter; }

// The braces fill the factory's first six members by position, so their order has to follow the
// declaration of uifactory. The two tool windows these cases open are set by name afterwards.
uifactory toolsfactory() {
    uifactory f{makenull,          makemessageswindow, makedebuggerwindow,
                runsettingsdialog, runromviewer,       runaboutbox};
    f.runmemory = runmemorywindow;
    f.runbreakpoints = runbreakpointlist;
    return f;
}

// Gives each case an app on a fake desktop and registry, a freshly reset session in the global
// debugtools and a three-instruction program at C000. The CPUs, mainmem and debugtools are globals
// that outlive a case, which is why SetUp and TearDown both put the session back to its default.
class toolwindows : public ::testing::Test {
  protected:
    toolwindows() : app(desk, store, toolsfactory()) { desk.createmainframe(); }
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        // Breakpoint files go below the data home, so a temporary folder keeps the cases from
        // reading each other's lists or the user's own.
        app.m_datahome = data.path().toStdString();
        debugtools = debugsession();
        // The bytes are lda #1 (C000), inx (C002) and jmp C000 (C003), an endless loop that raises
        // x by one a round. The vector has to be in place before cpureset, which takes pc from
        // FFFC, and the main CPU has to be the selected one by then.
        fakemachine::poke(mainmem, 0xC000, {0xA9, 0x01, 0xE8, 0x4C, 0x00, 0xC0});
        fakemachine::vector(mainmem, 0xFFFC, 0xC000);
        selectcpu(&maincpu);
        cpureset();
        // The strip's runs go through the scheduler's scanlines.
        app.m_maincycles = 96;
        app.m_soundcycles = 32;
    }
    void TearDown() override {
        // The windows are one of each: gone before the next case's app.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<CMemoryDlg *>(w) || qobject_cast<CBreakpointsDlg *>(w)) w->close();
        // Closing a window may just post its deletion, and no event loop runs between cases.
        // Sending the deferred deletes here destroys the windows while the app they work on still
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Comes before the session is replaced, since the list to release is in the session being
        // thrown away.
        releasebreakpoints(debugtools);
        debugtools = debugsession();
    }

    // Members are built in this order, and app takes desk and store in its constructor, so both
    // have to stay above it.
    fakedesktop desk;
    fakeregistry store;
    CVemraApp app;
    fakemachine machine;
    QTemporaryDir data;
};

// Every label line, button text, list header and entry of a window fits.
void expectwhole(QWidget *window) {
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Hidden labels are skipped because a layout need not have given them a real size.
        if (!label->isVisible() || label->text().isEmpty()) continue;
        QFontMetrics metrics(label->font());
        for (const QString &line : label->text().split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                << "label \"" << line.toStdString() << "\"";
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        // The & marks the shortcut letter and is not drawn, so it must not count towards the
        // width.
        QString text = button->text().remove('&');
        int need = QFontMetrics(button->font()).horizontalAdvance(text);
        // A check box shares its width with the box and the gap before the text. Both come from
        // the style, so the sum holds at other scale factors too.
        if (qobject_cast<QCheckBox *>(button))
            need += button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                    button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        EXPECT_LE(need, button->width()) << "button \"" << text.toStdString() << "\"";
        EXPECT_LE(button->geometry().right(), button->parentWidget()->width())
            << "button \"" << text.toStdString() << "\" inside its window";
    }
    for (QTreeWidget *tree : window->findChildren<QTreeWidget *>()) {
        QFontMetrics metrics(tree->font());
        QHeaderView *header = tree->header();
        for (int c = 0; c < tree->columnCount(); c++) {
            QString title = tree->headerItem()->text(c);
            // The header can have another font than the entries, so titles are measured with the
            // header's and entries with the tree's.
            EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(title), header->sectionSize(c))
                << "column \"" << title.toStdString() << "\"";
            for (int i = 0; i < tree->topLevelItemCount(); i++) {
                QString text = tree->topLevelItem(i)->text(c);
                EXPECT_LE(metrics.horizontalAdvance(text), header->sectionSize(c))
                    << "entry \"" << text.toStdString() << "\"";
            }
        }
        // Columns wide enough one by one could still add up to more than the view and push the
        // last ones out of sight, so their sum is checked too.
        int widths = 0;
        for (int c = 0; c < tree->columnCount(); c++)
            widths += header->sectionSize(c);
        EXPECT_LE(widths, tree->viewport()->width()) << "every column in view";
    }
    for (memorytable *table : window->findChildren<memorytable *>()) {
        QFontMetrics metrics(table->font());
        // Measures the same text memrowtext gives for each row in view, with four pixels to spare.
        // The height check after the loop makes sure the last row is not cut off at the bottom.
        for (uint32_t row = 0; row < table->view().rows; row++) {
            QString text = QString::fromStdString(memrowtext(table->view(), row));
            EXPECT_LE(metrics.horizontalAdvance(text) + 4, table->width())
                << "row \"" << text.toStdString() << "\"";
        }
        EXPECT_GE(table->height(), metrics.lineSpacing() * int(table->view().rows));
    }
}

TEST_F(toolwindows, DebuggerToolWindowsShowTheirTextsWhole) {
    followset(debugtools, app);
    std::string error;
    ASSERT_TRUE(parselabels("al 00C000 .reset\nal 00C003 .averyveryverylonglabel\n",
                            &debugtools.labels, &error));
    app.toggledebugger();
    CDebuggerDlg *debugger = dynamic_cast<CDebuggerDlg *>(app.m_debugger);
    ASSERT_NE(debugger, nullptr);
    CBreakpointsDlg *list = showbreakpointlist(app);
    // The four entries are long on purpose: a range with a condition and a five-digit count, long
    // labels in the condition and in the address, and one that is off.
    ASSERT_TRUE(list->addentry("main access $FFF0-$FFFF if [$FFFF] != $FF count 99999"));
    ASSERT_TRUE(list->addentry("main write $0200 if pc >= averyveryverylonglabel"));
    ASSERT_TRUE(list->addentry("main read averyveryverylonglabel"));
    ASSERT_TRUE(list->addentry("main exec averyveryverylonglabel off"));
    // The listing: three lines above pc, labels in the operands, each line
    // whole in the list as its delegate lays it out.
    QListWidget *listing = debugger->findChild<QListWidget *>("1003");
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->currentRow(), contextlines + 1) << "above pc, and reset's own line";
    EXPECT_EQ(listing->item(contextlines)->text(), "reset:");
    // Counted from the label's line: reset: is at contextlines, C000 at +1, C002 at +2, the long
    // label's own line at +3 and so C003 at +4. The jump's operand C000 shows as reset.
    EXPECT_EQ(listing->item(contextlines + 4)->text(), "C003:\t4C 00 C0\t\tJMP\treset");
    auto *delegate = dynamic_cast<listingdelegate *>(listing->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    for (int row = 0; row < listing->count(); row++) {
        // Lays the row out with the delegate's own text options, so its tab stops count as they do
        // on screen; a plain horizontalAdvance would miss them. The line width of 10000 is there
        // to stop wrapping, so naturalTextWidth is that of the entire row.
        QTextLayout layout(listing->item(row)->text(), listing->font());
        layout.setTextOption(delegate->layout());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
        EXPECT_LE(line.naturalTextWidth() + 2 * listingdelegate::textmargin,
                  listing->viewport()->width())
            << listing->item(row)->text().toStdString();
    }
    // The fields show a label with an offset whole: its width within the
    // text area the style gives the field, less the field's own margins.
    for (const char *id : {"1011", "1014", "1012"}) {
        QLineEdit *field = debugger->findChild<QLineEdit *>(id);
        ASSERT_NE(field, nullptr);
        QStyleOptionFrame opt;
        opt.initFrom(field);
        opt.rect = field->rect();
        opt.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field);
        QRect area = field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field);
        EXPECT_LE(field->fontMetrics().horizontalAdvance("mainloop+12") + 4, area.width()) << id;
        EXPECT_TRUE(debugger->rect().contains(field->geometry())) << id;
    }
    // The longest note a field gives: a label quoted at its most.
    debugger->state().m_jumpaddr = std::string(60, 'w');
    // Sixty w's name no label, so the command has to fail; its failure leaves the note that
    // refreshview puts in the window for expectwhole to measure below.
    ASSERT_FALSE(jumpcommand(debugger->state()));
    debugger->refreshview();
    // An entry whose label went, as the list says it.
    labelset none;
    // Resolving against an empty label set makes the entries lose their labels, and rebuild shows
    // them that way. The second swap gives the session its labels back without resolving again, so
    // the list still shows the lost ones when it is measured.
    std::swap(none, debugtools.labels);
    resolvebreakpoints(debugtools);
    list->rebuild();
    std::swap(none, debugtools.labels);
    CMemoryDlg *memory = showmemorywindow(app);
    for (QWidget *window : {static_cast<QWidget *>(debugger), static_cast<QWidget *>(list),
                            static_cast<QWidget *>(memory)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        // Pending layout and resize events have to run first, or the widths measured would be
        // those from before the windows were laid out.
        QApplication::processEvents();
        expectwhole(window);
    }
    // The largest region, the graphics ROM.
    memory->setspace(int(memspaces().size()) - 3); // the graphics ROM
    QApplication::processEvents();
    expectwhole(memory);
    memory->close();
    list->close();
}

TEST_F(toolwindows, TheMemoryWindowFollowsGoesToLabelsAndEditsWhileStopped) {
    app.m_running = 0;
    CMemoryDlg *memory = showmemorywindow(app);
    std::string error;
    ASSERT_TRUE(parselabels("al 000010 .counter\n", &debugtools.labels, &error));
    memorytable *table = memory->table();
    ASSERT_EQ(table->view().space.name, "main cpu");
    mainmem[0x10] = 0x5A;
    memory->refresh();
    // A row holds 16 bytes, so row 1 starts at 0010 and 5A is its first byte.
    EXPECT_NE(memrowtext(table->view(), 1).find("0010  5A"), std::string::npos)
        << memrowtext(table->view(), 1);
    mainmem[0x11] = 0x01;
    memory->refresh();
    // The marks compare a refresh with the one before: 0x11 changed in between, while 0x10 already
    // held 5A at the last refresh.
    EXPECT_TRUE(table->view().changed[0x11]) << "the changed byte is marked";
    EXPECT_FALSE(table->view().changed[0x10]);
    memory->refresh();
    EXPECT_FALSE(table->view().changed[0x11]) << "until the next refresh";

    struct gotocase {
        const char *typed;
        bool ok;
        uint32_t first;
    };
    // The cases run in order on one window, and a refused address leaves the view where the case
    // before put it: nosuch stays at C000. An accepted one goes to the start of its row, C003 to
    // C000, but no further than the last full view: FFF5 gives FF00, as 16 rows of 16 bytes from
    // there end at FFFF.
    const gotocase cases[] = {{"counter", true, 0x10},   {"$C003", true, 0xC000},
                              {"nosuch", false, 0xC000}, {"", false, 0xC000},
                              {"$FFF5", true, 0xFF00},   {"$10000", false, 0xFF00},
                              {"-5", false, 0xFF00}};
    QLabel *note = memory->findChild<QLabel *>("memnote");
    ASSERT_NE(note, nullptr);
    for (const gotocase &c : cases) {
        EXPECT_EQ(memory->goto_(c.typed), c.ok) << c.typed;
        // The last rows end at $FFFF.
        EXPECT_EQ(table->view().first, c.first) << c.typed;
        memory->refresh(); // as the next frame does
        if (!c.ok) {
            // The note has to quote what was typed. An empty entry has nothing to quote, and any
            // text contains the empty string, so that case looks for its own message.
            EXPECT_TRUE(note->text().contains(c.typed[0] ? c.typed : "no address given"))
                << c.typed << ": the note stays: " << note->text().toStdString();
        }
    }
    ASSERT_TRUE(memory->goto_("counter"));
    EXPECT_TRUE(note->text().startsWith("0010 counter")) << note->text().toStdString();

    // Two hex digits at the selected byte, through the board's write path.
    table->setFocus();
    // The goto above selected 0x10. The two keys make one byte, 42, and the selection then moves
    // on.
    QTest::keyClicks(table, "42");
    EXPECT_EQ(mainmem[0x10], 0x42);
    EXPECT_EQ(table->selected(), 0x11) << "on to the next byte";
    // While the machine runs nothing is typed in.
    app.m_running = 1;
    memory->refresh();
    // The selection is at 0x11, which still holds the 01 poked in earlier, so a digit let through
    // would show there.
    QTest::keyClicks(table, "77");
    EXPECT_EQ(mainmem[0x11], 0x01);
    app.m_running = 0;

    // The video RAM region is the main CPU's 0x1000 on.
    for (int i = 0; i < int(memspaces().size()); i++)
        if (memspaces()[size_t(i)].name == "video RAM") memory->setspace(i);
    // Stops the case if the loop found no such region; the keys below would otherwise edit the
    // main CPU's space.
    ASSERT_EQ(table->view().space.name, "video RAM");
    // Positions count from the start of the region, so 3 is the main CPU's 0x1003.
    table->select(3);
    QTest::keyClicks(table, "A5");
    EXPECT_EQ(mainmem[0x1003], 0xA5);
    memory->close();
}

TEST_F(toolwindows, TheBreakpointListAddsTogglesRemovesAndKeepsTheListOfTheSet) {
    CBreakpointsDlg *list = showbreakpointlist(app);
    // SetUp left the session without a set, so opening the window is what made it follow btime.
    ASSERT_EQ(debugtools.setname, "btime");
    EXPECT_FALSE(list->addentry("main jump $C000"));
    EXPECT_EQ(list->note()->text(), "\"jump\" is no kind (exec, read, write or access)");
    EXPECT_FALSE(list->addentry("main exec $C000 if a =! 3"));
    EXPECT_FALSE(list->note()->text().isEmpty());
    ASSERT_TRUE(list->addentry("main exec $C002 if a == $01 count 2"));
    ASSERT_TRUE(list->addentry("main write $0200-$02FF"));
    QTreeWidget *tree = list->list();
    // Neither refused entry above may have joined the list.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(3), "$C002");
    EXPECT_EQ(tree->topLevelItem(0)->text(4), "a == $01");
    EXPECT_EQ(tree->topLevelItem(0)->text(5), "2");
    EXPECT_EQ(tree->topLevelItem(1)->text(2), "write");
    EXPECT_EQ(tree->topLevelItem(1)->text(3), "$0200-$02FF");

    // The program at C000 (lda #1, inx, jmp C000) reaches C002 with a = 1 on
    // every round; the second stops.
    app.toggledebugger();
    CDebuggerDlg *debugger = dynamic_cast<CDebuggerDlg *>(app.m_debugger);
    ASSERT_NE(debugger, nullptr);
    debugger->state().m_stepcount = "100";
    // The 100 steps are an upper limit that the breakpoint cuts short. The first arrival at C002
    // has x = 0 and counts one hit; inx, jmp and lda lead to the second, which stops before inx
    // runs again, so x is 1.
    ASSERT_TRUE(stepcommand(debugger->state(), desk));
    EXPECT_EQ(maincpu.pc, 0xC002);
    EXPECT_EQ(maincpu.x, 1);
    EXPECT_EQ(debugtools.list[0].hits, 2u);

    // Unchecked, it stops no more.
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(debugtools.list[0].enabled);
    // From C002, 20 instructions run inx seven times and take x from 1 to 8. A stop on the next
    // round would have left it at 2.
    debugger->state().m_stepcount = "20";
    ASSERT_TRUE(stepcommand(debugger->state(), desk));
    EXPECT_GT(maincpu.x, 2);

    // The list of the set is in its file, and comes back for the set.
    QFile file(QString::fromStdString(breakpointpath(app.m_datahome, "btime")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // No save was asked for: adding and unchecking wrote the file themselves. The switched-off
    // state is stored as a trailing off, the hit count is not.
    EXPECT_EQ(file.readAll().toStdString(),
              "main exec $C002 if a == $01 count 2 off\nmain write $0200-$02FF\n");
    file.close();
    tree->setCurrentItem(tree->topLevelItem(1));
    list->removeselected();
    EXPECT_EQ(debugtools.list.size(), 1u);
    // With name and list emptied, followset has to take up the set anew. The one entry that
    // returns, still off, can then only have come from the file, which also shows that the removal
    // was saved.
    debugtools.setname.clear();
    debugtools.list.clear();
    followset(debugtools, app);
    ASSERT_EQ(debugtools.list.size(), 1u);
    EXPECT_FALSE(debugtools.list[0].enabled);
    list->close();
}

// A file with good lines and a bad one: the good ones are the list, the
// note names the bad one whole however narrow the window, and a save keeps it.
TEST_F(toolwindows, TheBreakpointListNamesABadLineOfItsFileWholeAndKeepsIt) {
    const QString path = QString::fromStdString(breakpointpath(app.m_datahome, "btime"));
    // The temporary data home starts empty, and opening a file for writing does not create its
    // folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray bad = "main exec $C000 if a == 3 and then some words nobody ever wrote";
    {
        // The inner scope closes the file, so its text is on disk before the window reads it.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("main exec $C002\nsound read $0010\n" + bad + "\nmain write $0200\n");
    }
    CBreakpointsDlg *list = showbreakpointlist(app);
    ASSERT_EQ(list->list()->topLevelItemCount(), 3);
    const QString note = list->note()->text();
    // The note quotes the first 40 characters of the 63-character line, up to the space after
    // some, and then three dots.
    EXPECT_TRUE(note.startsWith(path + " line 3 \"main exec $C000 if a == 3 and then some ...\" is "
                                       "kept as it is: "))
        << note.toStdString();
    EXPECT_EQ(note.toStdString(), debugtools.keptproblem);
    // Narrower than the note's one line: it wraps, every word in sight.
    list->resize(list->minimumSizeHint().width(), list->height());
    QCoreApplication::processEvents();
    list->layout()->activate();
    QLabel *label = list->note();
    // Makes sure the note really needs more than one line at this width; without that the height
    // check below would prove nothing about wrapping.
    ASSERT_LT(label->width(), QFontMetrics(label->font()).horizontalAdvance(note));
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the note is cut";

    ASSERT_TRUE(list->addentry("main access $0012"));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // A save writes the entries in list order and the kept line after them, so the bad line moves
    // from third to fifth place.
    EXPECT_EQ(in.readAll(), "main exec $C002\nsound read $0010\nmain write $0200\nmain access "
                            "$0012\n" +
                                bad + "\n");
    list->close();
}

TEST_F(toolwindows, TheStripStepsOverRunsToTheSelectedLineAndTheListingFollows) {
    app.toggledebugger();
    CDebuggerDlg *debugger = dynamic_cast<CDebuggerDlg *>(app.m_debugger);
    ASSERT_NE(debugger, nullptr);
    QListWidget *listing = debugger->findChild<QListWidget *>("1003");
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(maincpu.pc, 0xC000);
    // C000 lda #1, C002 inx, C003 jmp C000.
    debugger->findChild<QPushButton *>("stepover")->click();
    EXPECT_EQ(maincpu.pc, 0xC002);
    ASSERT_GE(listing->currentRow(), 0);
    EXPECT_TRUE(listing->item(listing->currentRow())->text().startsWith("C002:"))
        << "the listing follows pc";
    // No labels are loaded in this case, so no label line comes between C002 and C003 and the next
    // instruction is the next row.
    const int c003 = listing->currentRow() + 1;
    ASSERT_TRUE(listing->item(c003)->text().startsWith("C003:"));
    listing->setCurrentRow(c003);
    // From C002 to C003 just inx runs, which is why x is 1 afterwards.
    debugger->findChild<QPushButton *>("runtoline")->click();
    EXPECT_EQ(maincpu.pc, 0xC003);
    EXPECT_EQ(maincpu.x, 1);
    EXPECT_TRUE(listing->item(listing->currentRow())->text().startsWith("C003:"));
    // A breakpoint's line stands out.
    CBreakpointsDlg *list = showbreakpointlist(app);
    ASSERT_TRUE(list->addentry("main exec $C000"));
    debugger->state().m_viewaddr = 0xC000;
    buildview(debugger->state());
    // The entry was added through the other window; scrolling down and back makes the listing draw
    // its rows anew and end at C000 again.
    debugger->findChild<QPushButton *>("1006")->click(); // down a byte, and up again
    debugger->findChild<QPushButton *>("1005")->click();
    ASSERT_TRUE(listing->item(0)->text().startsWith("C000:"));
    // The pc is at C003, two rows below the top, so neither row compared here is the current
    // instruction and the difference comes from the breakpoint.
    EXPECT_NE(listing->item(0)->background(), listing->item(1)->background());
    list->close();
}

} // namespace
