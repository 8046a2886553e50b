// The viewers beside the debugger as windows over the test romset, on Qt's
// offscreen platform: opened from view > video... and from the debugger's
// strip, every text whole in every part (ctest runs them under both font
// sets at scale 1 and 2), and what their controls show and do. With
// VEMRA_SCREENSHOTS set to a folder, each part is saved there as a PNG (the
// README's docs/video-*.png, callstack.png and watchlist.png).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "debug/debugtools.h"
#include "debug/videoview.h"
#include "debug/watchlist.h"
#include "e2e.h"
#include "host/log.h"
#include "host/rewind.h"
#include "host/savestate.h"
#include "ui/dialogs/debugwindows.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/viewerwindows.h"

namespace {

// Every visible label line, button, tab, combo box entry and list column of
// a window fits where it is shown.
void expectwhole(QWidget *window) {
    // Hidden parts are skipped by isVisibleTo(), so a part is measured only while it is the one on
    // show. A label of several lines is as wide as its longest line, so each line is measured
    // alone.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
        QFontMetrics metrics(label->font());
        for (const QString &line : label->text().split('\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                << "label \"" << line.toStdString() << "\"";
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
        // The & marks the shortcut letter and isn't drawn, so it must not count towards the width.
        QString text = button->text().remove('&');
        int need = QFontMetrics(button->font()).horizontalAdvance(text);
        EXPECT_LE(need, button->width()) << "button \"" << text.toStdString() << "\"";
        // geometry() is in the parent's coordinates: this catches a button wide enough for its
        // text but cut off at the parent's right edge.
        EXPECT_LE(button->geometry().right(), button->parentWidget()->width())
            << "button \"" << text.toStdString() << "\" inside its window";
    }
    for (QTabBar *tabs : window->findChildren<QTabBar *>())
        for (int i = 0; i < tabs->count(); i++)
            EXPECT_LE(QFontMetrics(tabs->font()).horizontalAdvance(tabs->tabText(i)),
                      tabs->tabRect(i).width())
                << "tab \"" << tabs->tabText(i).toStdString() << "\"";
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (!combo->isVisibleTo(window)) continue;
        QFontMetrics metrics(combo->font());
        for (int i = 0; i < combo->count(); i++)
            EXPECT_LE(metrics.horizontalAdvance(combo->itemText(i)), combo->width())
                << "choice \"" << combo->itemText(i).toStdString() << "\"";
    }
    // Two checks for a list: each title and entry fits its own column, and the columns together
    // fit the viewport, since wide enough columns could still push the last one out of view. Only
    // top-level items are read.
    for (QTreeWidget *tree : window->findChildren<QTreeWidget *>()) {
        if (!tree->isVisibleTo(window)) continue;
        QFontMetrics metrics(tree->font());
        QHeaderView *header = tree->header();
        int widths = 0;
        for (int c = 0; c < tree->columnCount(); c++) {
            QString title = tree->headerItem()->text(c);
            EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(title), header->sectionSize(c))
                << "column \"" << title.toStdString() << "\"";
            for (int i = 0; i < tree->topLevelItemCount(); i++) {
                QString text = tree->topLevelItem(i)->text(c);
                EXPECT_LE(metrics.horizontalAdvance(text), header->sectionSize(c))
                    << "entry \"" << text.toStdString() << "\"";
            }
            widths += header->sectionSize(c);
        }
        EXPECT_LE(widths, tree->viewport()->width()) << "every column in view";
    }
}

// The window as the screen shows it, into the screenshots folder if one is given.
void screenshot(QWidget *window, const char *name) {
    // An unset variable reads as empty, so an ordinary run saves nothing.
    QByteArray folder = qgetenv("VEMRA_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromUtf8(folder));
    EXPECT_TRUE(window->grab().save(QString::fromUtf8(folder) + "/" + name));
}

// Runs the app with its real windows. The debugger session and the watch list are globals that
// outlive a test, so SetUp() puts both back to empty. The machine and the data folder are members,
// new for each test.
class viewerwindows : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        debugtools = debugsession();
        CWatchDlg::watches() = watchlist();
    }
    // The order matters: windows go first, then the breakpoints, then the session they belong to,
    // so no window is left showing a session already replaced. The debugger is left out of the
    // loop because the app holds a pointer to it and closes it itself through toggledebugger().
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w != dynamic_cast<QWidget *>(machine.app->m_debugger))
                w->close();
        if (machine.app->m_debugger) machine.app->toggledebugger();
        // Deferred deletions wait for an event loop, and none runs here, so they are delivered by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        releasebreakpoints(debugtools);
        debugtools = debugsession();
    }
    // The test romset from its reset with the window's factory.
    void start(const char *keys, uint32_t frames) {
        machine.app->m_ui.makedebugger = makedebuggerwindow;
        machine.app->m_ui.runmemory = runmemorywindow;
        machine.app->m_ui.runvideo = runvideoviewer;
        // Set before the machine starts, so what the windows store, such as the watch list, lands
        // in the temporary folder.
        machine.app->m_datahome = data.path().toStdString();
        ASSERT_TRUE(machine.start("btime", keys));
        ASSERT_TRUE(machine.runto(frames));
        // Comes after the romset is loaded, as the session takes its labels from the running set;
        // breakpoints and listings below name places by them.
        followset(debugtools, *machine.app);
    }
    // toggledebugger() would close a debugger that is already open, for instance one opened by a
    // breakpoint, so it is called only when there is none.
    CDebuggerDlg *debuggerwindow() {
        if (!machine.app->m_debugger) machine.app->toggledebugger();
        return dynamic_cast<CDebuggerDlg *>(machine.app->m_debugger);
    }
    // The first visible window of the class, or null. A closed window can still be among the
    // top-level widgets until its deletion is delivered, hence the check for visibility.
    template <class window> window *opened() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (window *found = qobject_cast<window *>(w))
                if (found->isVisible()) return found;
        return nullptr;
    }

    machinerun machine;
    QTemporaryDir data;
};

TEST_F(viewerwindows, TheVideoViewerOpensFromTheMenuAndTheDebuggerWithEveryPartWhole) {
    start("", 150);
    machine.app->oncommand(id_view_video);
    CVideoDlg *video = opened<CVideoDlg>();
    ASSERT_NE(video, nullptr) << "view > video... opens it";
    video->close();
    // Delivers what close() posted, so that the window found after the debugger's button is
    // clicked can't be the one opened from the menu.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(opened<CVideoDlg>(), nullptr);
    CDebuggerDlg *debugger = debuggerwindow();
    ASSERT_NE(debugger, nullptr);
    QApplication::processEvents();
    expectwhole(debugger);
    debugger->findChild<QPushButton *>("videoviewer")->click();
    video = opened<CVideoDlg>();
    ASSERT_NE(video, nullptr) << "the debugger's video... opens it";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(video));
    // Both arrays run in the order of the tabs, one entry for each. A new tab needs an entry in
    // both, and the count of 7 asserted below keeps the index inside them.
    const char *shots[] = {"video-characters.png", "video-spriteimages.png", "video-layer.png",
                           "video-sprites.png",    "video-background.png",   "video-palette.png",
                           "video-tiles.png"};
    // What the screenshots point at: character $041, sprite $C0, a cell of
    // the title, the player, a tile of the page, the tile $02.
    const QPoint pointer[] = {{8 + 3, 16 + 3},   {3, 12 * 16 + 3}, {8 * 3 + 2, 8 * 2 + 2},
                              {40 + 6, 184 + 6}, {200, 150},       {-1, -1},
                              {2 * 16 + 3, 3}};
    ASSERT_EQ(video->tabs()->count(), 7);
    for (int t = 0; t < video->tabs()->count(); t++) {
        SCOPED_TRACE(video->tabs()->tabText(t).toStdString());
        video->tabs()->setCurrentIndex(t);
        video->refresh();
        // The notes each part shows of its last item, and of the one pointed at.
        for (QPoint at : {QPoint(255, 255), pointer[t]}) {
            // Pointing at something changes the note's text, and the events let the layout settle
            // before it is measured. (255, 255) is the last pixel of a 256 by 256 picture.
            video->hover(at.x(), at.y());
            QApplication::processEvents();
            expectwhole(video);
        }
        // Taken after the inner loop, so the picture shows the note of pointer[t], the last place
        // hovered over.
        screenshot(video, shots[t]);
    }
}

TEST_F(viewerwindows, TheVideoViewerNamesWhatLiesUnderThePointerAndShowsItsBytes) {
    start("", 150);
    CVideoDlg *video = showvideoviewer(*machine.app);
    struct pointcase {
        int tab, x, y;
        const char *note;  // the start of the note
        const char *space; // where the memory window goes on a click
        int offset;
    };
    // Character $041 is column 1 of row 2 of the sheet; sprite $C0 column 0
    // of row 12; cell 33 is row 1, column 1 of the upright layer.
    char layernote[128];
    // The code in the cell depends on the game's screen at frame 150, so it is read from the
    // machine instead of being written down here. A character takes 8 bytes in each plane, hence
    // code * 8.
    const unsigned code = cellat(33, readvideolatches()).code;
    snprintf(layernote, sizeof layernote,
             "cell 33 (row 1, column 1)  video RAM $1021  colour RAM $1421  code $%03X  "
             "graphics ROM $%04X",
             code, code * 8);
    // The offsets follow from the item's number. Character $041 at 8 bytes each is $0208, with its
    // other planes $2000 apart; sprite $C0 at 32 bytes each is $1800; tile $01 at 32 bytes is
    // $0020, with planes $0800 apart. Pixel (10, 10) of the layer is cell 1 * 32 + 1 = 33, so
    // video RAM $1000 + 33 = $1021. A click goes to the first plane.
    const pointcase cases[] = {
        {0, 8 + 3, 16 + 3, "character $041  graphics ROM $0208 $2208 $4208", "graphics ROM", 0x208},
        {1, 3, 12 * 16 + 3, "sprite $C0  graphics ROM $1800 $3800 $5800", "graphics ROM", 0x1800},
        {2, 8 + 2, 8 + 2, layernote, "main cpu", 0x1021},
        {6, 16 + 2, 2, "tile $01  background tiles $0020 $0820 $1020", "background tiles", 0x20},
    };
    for (const pointcase &c : cases) {
        SCOPED_TRACE(c.note);
        // choose() takes its point in the part on show, so the tab is set first.
        video->tabs()->setCurrentIndex(c.tab);
        video->choose(c.x, c.y);
        EXPECT_EQ(video->note()->text().left(int(strlen(c.note))).toStdString(), c.note)
            << video->note()->text().toStdString();
        CMemoryDlg *memory = opened<CMemoryDlg>();
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->findChild<QComboBox *>("memspace")->currentText().toStdString(), c.space);
        EXPECT_EQ(memory->table()->selected(), c.offset);
    }
    // A colour of the palette list, clicked: its byte in palette RAM.
    video->tabs()->setCurrentIndex(5);
    video->refresh();
    QTreeWidget *colours = video->findChild<QTreeWidget *>("palettelist");
    ASSERT_EQ(colours->topLevelItemCount(), 16);
    // visualItemRect() is in the viewport's coordinates, so the click has to go to the viewport
    // and not to the list itself.
    QRect row3 = colours->visualItemRect(colours->topLevelItem(3));
    QTest::mouseClick(colours->viewport(), Qt::LeftButton, {}, row3.center());
    CMemoryDlg *memory = opened<CMemoryDlg>();
    EXPECT_EQ(memory->findChild<QComboBox *>("memspace")->currentText(), "palette");
    EXPECT_EQ(memory->table()->selected(), 3);
    EXPECT_EQ(colours->topLevelItem(3)->text(1), "$0C03");
    char written[8];
    // The list shows the complement of the byte in mainmem: $F8 there would show as $07.
    snprintf(written, sizeof written, "$%02X", unsigned(mainmem[0x0C03] ^ 0xFF));
    EXPECT_EQ(colours->topLevelItem(3)->text(2).toStdString(), written);
    // The sprite list as the board holds it, live once a frame.
    video->tabs()->setCurrentIndex(3);
    video->refresh();
    QTreeWidget *sprites = video->spritelist();
    ASSERT_EQ(sprites->topLevelItemCount(), 8);
    EXPECT_EQ(sprites->topLevelItem(7)->text(1), "on");
    EXPECT_EQ(sprites->topLevelItem(7)->text(2), "$C0");
    EXPECT_EQ(sprites->topLevelItem(7)->text(6), "184,40");
    EXPECT_EQ(sprites->topLevelItem(5)->text(1), "off");
    // $1000 + 128 * 5 = $1280 is where the entry of row 5 begins, and 1 turns it on. No refresh()
    // follows: the viewer has to update itself while qWait() runs the event loop.
    mainmem[0x1000 + 128 * 5] = 1;
    QTest::qWait(100);
    EXPECT_EQ(sprites->topLevelItem(5)->text(1), "on") << "the list follows the machine";
}

TEST_F(viewerwindows, TheCallStackAtTheCoinNmiLeadsTheListingToTheCall) {
    // The machine stops at frame 100, ahead of the coin at 110, so the breakpoint is in place
    // before the NMI it waits for.
    start("coina@110", 100);
    breakpoint b;
    std::string error;
    ASSERT_TRUE(parsebreakpoint("main exec nmi", debugtools.labels, &b, &error)) << error;
    debugtools.list.push_back(b);
    applybreakpoints(debugtools, &maincpu, &soundcpu);
    // runframe() is called directly so that the loop ends with the frame that hits the breakpoint.
    // Frame 200 is the limit: a breakpoint that isn't hit fails the test below instead of hanging
    // it.
    while (machine.app->m_running && machine.app->m_framecount < 200) {
        machine.desk.frame = machine.app->m_framecount;
        machine.app->runframe();
    }
    ASSERT_FALSE(machine.app->m_running);
    ASSERT_NE(machine.app->m_debugger, nullptr) << "the stop opened the debugger";
    CDebuggerDlg *debugger = debuggerwindow();
    debugger->findChild<QPushButton *>("callstack")->click();
    CCallStackDlg *stack = opened<CCallStackDlg>();
    ASSERT_NE(stack, nullptr);
    QTreeWidget *list = stack->list();
    ASSERT_GE(list->topLevelItemCount(), 2);
    // Row 0 is the place the NMI interrupted and row 1 the call that led there. Only the first 10
    // characters, the label's length, are compared in row 0, since the offset after it depends on
    // the instruction the coin interrupted.
    EXPECT_EQ(list->topLevelItem(0)->text(2).left(10), "waitvblank");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "mainloop+3  jsr waitvblank");
    QApplication::processEvents();
    expectwhole(stack);
    screenshot(stack, "callstack.png");
    // The debugger's sound tab shows the sound CPU's stack.
    QTabBar *tabs = debugger->findChild<QTabBar *>("1002");
    QComboBox *cpu = stack->findChild<QComboBox *>("stackcpu");
    tabs->setCurrentIndex(1);
    stack->refresh();
    EXPECT_EQ(cpu->currentIndex(), 1) << "the debugger's tab chooses the CPU";
    // Chosen in the box, the main CPU stays; its line turns the debugger back.
    stack->setcpu(0);
    // The debugger's tab is still on the sound CPU, so this refresh must keep the choice made in
    // the box and not copy the tab again.
    stack->refresh();
    EXPECT_EQ(cpu->currentIndex(), 0);
    ASSERT_GE(stack->list()->topLevelItemCount(), 2);
    // The call is at mainloop+3, but the listing is expected to start at mainloop itself, with the
    // label as its first line.
    stack->showcode(1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(debugger->state().currentcpu, 0);
    EXPECT_EQ(debugger->state().m_viewaddr, debugtools.labels.byname.at("mainloop"));
    ASSERT_FALSE(debugger->state().m_lines.empty());
    EXPECT_EQ(debugger->state().m_lines[0], "mainloop:");
}

TEST_F(viewerwindows, TheWatchListMarksTheCreditsAfterACoinAndKeepsItsEntries) {
    start("coina@120", 110);
    CWatchDlg *watches = showwatchlist(*machine.app);
    // A refused entry must not be added: the count of 4 below and the stored text are both without
    // it.
    EXPECT_FALSE(watches->addentry("[credits"));
    EXPECT_EQ(watches->note()->text(), "\"[credits\" has a [ without its ]");
    for (const char *w : {"[credits]", "w[frame]", "[credits] + 1", "sound pc"})
        ASSERT_TRUE(watches->addentry(w)) << w;
    QTreeWidget *list = watches->list();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Gives the values at frame 110 to compare with. A mark means changed since the last refresh,
    // so without this one the coin's change would have nothing to stand against.
    watches->refresh();
    ASSERT_TRUE(machine.runto(121));
    watches->refresh();
    EXPECT_EQ(list->topLevelItem(0)->text(1), "$01  1");
    EXPECT_NE(list->topLevelItem(0)->background(1).style(), Qt::NoBrush) << "changed: marked";
    ASSERT_TRUE(machine.runto(122));
    // The credits stay at 1 from frame 121 to 122 and lose their mark, while the frame counter has
    // moved again and keeps its own.
    watches->refresh();
    EXPECT_EQ(list->topLevelItem(0)->background(1).style(), Qt::NoBrush) << "the same: not marked";
    EXPECT_NE(list->topLevelItem(1)->background(1).style(), Qt::NoBrush);
    QApplication::processEvents();
    expectwhole(watches);
    screenshot(watches, "watchlist.png");
    // Kept beside the breakpoints, read again by the next window.
    std::vector<uint8_t> stored;
    std::string why;
    ASSERT_EQ(readregularfile(watchpath(machine.app->m_datahome, "btime"), 4096, &stored, &why), 0)
        << why;
    EXPECT_EQ(std::string(stored.begin(), stored.end()),
              "[credits]\nw[frame]\n[credits] + 1\nsound pc\n");
    watches->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list is shared by all watch windows and outlives them, so it is emptied here; the 4
    // entries below can then only come from the file.
    CWatchDlg::watches() = watchlist();
    // The next window reads the stored list.
    watches = showwatchlist(*machine.app);
    EXPECT_EQ(watches->list()->topLevelItemCount(), 4);
}

TEST_F(viewerwindows, FindShowsWhatItFoundAndTheStepBackButtonsPutFramesBack) {
    start("", 100);
    CFindDlg *find = showfind(*machine.app);
    // Quotes make the pattern text; the one without them further down is a row of hex bytes.
    find->pattern()->setText("\"BGCTRL\"");
    ASSERT_TRUE(find->find(true));
    CMemoryDlg *memory = opened<CMemoryDlg>();
    ASSERT_NE(memory, nullptr);
    int at = memory->table()->selected();
    EXPECT_EQ(std::memcmp(mainmem + at, "BGCTRL", 6), 0);
    char found[32];
    snprintf(found, sizeof found, "found at $%04X", unsigned(at));
    EXPECT_EQ(find->note()->text().toStdString(), found);
    find->pattern()->setText("12 34 56 78 9A BC DE F0");
    EXPECT_FALSE(find->find(true));
    EXPECT_EQ(find->note()->text(), "not found in the main cpu");
    find->range()->setText("reset-reset+3");
    std::string path = (data.path() + "/reset.txt").toStdString();
    ASSERT_TRUE(find->exportlisting(QString::fromStdString(path)));
    std::vector<uint8_t> text;
    std::string why;
    ASSERT_EQ(readregularfile(path, 4096, &text, &why), 0) << why;
    EXPECT_EQ(std::string(text.begin(), text.end()).substr(0, 7), "reset:\n");
    QApplication::processEvents();
    expectwhole(find);

    // Frames played with their history, then the debugger's frame back.
    std::vector<uint8_t> before;
    for (uint32_t f = 100; f < 110; f++) {
        // Overwritten in each round, so after the loop it holds frame 109, the state one frame
        // back from where the machine stands at 110.
        before = writestate(*machine.app);
        ASSERT_TRUE(machine.runto(f + 1));
        rewindrecord(*machine.app);
    }
    CDebuggerDlg *debugger = debuggerwindow();
    // Saved before stepping back, as the state that "back to stop" must restore exactly.
    std::vector<uint8_t> now = writestate(*machine.app);
    debugger->findChild<QPushButton *>("frameback")->click();
    EXPECT_EQ(machine.app->m_framecount, 109u);
    EXPECT_EQ(writestate(*machine.app), before);
    EXPECT_EQ(debugger->state().m_viewaddr, maincpu.pc) << "the listing where it was";
    // The debugger opened at frame 110: back to the stop puts that back.
    debugger->findChild<QPushButton *>("backtostop")->click();
    EXPECT_EQ(writestate(*machine.app), now);
    // The frames "frame" runs go into the history: back from the second is the first.
    QPushButton *frame = debugger->findChild<QPushButton *>("runframe");
    // From 110 the two clicks run to 111 and 112, with the state kept in between; one step back
    // from 112 must give that state again.
    frame->click();
    std::vector<uint8_t> first = writestate(*machine.app);
    frame->click();
    ASSERT_EQ(machine.app->m_framecount, 112u);
    debugger->findChild<QPushButton *>("frameback")->click();
    EXPECT_EQ(machine.app->m_framecount, 111u);
    EXPECT_EQ(writestate(*machine.app), first);
}

} // namespace
