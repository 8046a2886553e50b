/*
 * Provides the debugger's tool windows: a memory view that can change bytes, a breakpoint list,
 * and the strip of extra commands under the debugger's own window. They work on one shared object,
 * debugtools, which followset matches to the loaded romset, so the windows call it before they
 * rely on labels or breakpoints. In the memory window the table paints and takes keys and clicks,
 * then reports by signals to the dialog, which keeps the position, the scroll bar and the note in
 * step. Breakpoint edits change debugtools.list first and then go through changed(), which
 * applies, saves and redraws them. The strip places each run between its starting and ran signals,
 * which the debugger window uses to show its hint and to redraw.
 */
#include "ui/dialogs/debugwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "debug/stepback.h"
#include "host/log.h"
#include "host/vemra.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/viewerwindows.h"

QFont fixedfont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

namespace {

// The frame rate of the board: the windows follow the machine once a frame.
const int frameinterval = 1000 / framerate;

QPushButton *toolbutton(QWidget *parent, const char *name, const QString &text) {
    QPushButton *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Buttons in a QDialog are auto-default, so Enter in a line edit would click one of them too.
    // With both flags off, Enter in the go-to field or the breakpoint entry runs its returnPressed
    // handler alone.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Saves the list of the loaded set, saying in the note when it cannot.
void storelist(CVemraApp &app, QLabel *note) {
    // The file's path is made of the data directory and the set's name. When either is empty there
    // is nowhere to save, so the list simply stays in memory and nothing is reported.
    if (debugtools.setname.empty() || app.m_datahome.empty()) return;
    std::string error;
    if (!savebreakpoints(debugtools, breakpointpath(app.m_datahome, debugtools.setname.c_str()),
                         &error)) {
        // The failure is logged in either case; the note may be null and is then left out.
        logmsg("%s", error.c_str());
        if (note) note->setText(QString::fromStdString(error));
    }
}

} // namespace

// ---- the rows of a memory view ----

memorytable::memorytable(QWidget *parent) : QWidget(parent) {
    setFont(fixedfont());
    // Strong focus lets both a click and the Tab key bring the keyboard here, which typing digits
    // and moving with the arrows depend on.
    setFocusPolicy(Qt::StrongFocus);
    setObjectName("memtable");
}

int memorytable::charwidth() const { return QFontMetrics(font()).horizontalAdvance('0'); }

QSize memorytable::sizeHint() const {
    QFontMetrics metrics(font());
    // "ADDRES" + 16 × " XX" + "  " + 16 characters, each at its own width.
    QString widest =
        QString("00000 ") + QString(" WW").repeated(16) + "  " + QString("W").repeated(16);
    // The 8 extra pixels here and the 4 in the height hold the margins, 4 at the left and 2 at the
    // top, that paintEvent starts from and mousePressEvent subtracts. A change to one of them has
    // to be made in all three places.
    int w = metrics.horizontalAdvance(widest) + 8;
    int h = metrics.lineSpacing() * int(m_view.rows) + 4;
    return QSize(w, h);
}

// Takes an offset into the space, or -1 for no selection, without checking it: callers test the
// range first. A first digit still waiting for its second is dropped, so it cannot end up in a
// different byte. The signal makes the memory window clear its error and rewrite its note.
void memorytable::select(int offset) {
    m_selected = offset;
    m_pending = -1;
    emit selectionchanged();
    update();
}

// Draws each row in two passes, first the coloured boxes behind single bytes and then the row's
// text as one string. The boxes are placed by measuring the address and " 00" in the same font, so
// they fit the text just as long as memrowtext keeps that layout.
void memorytable::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setFont(font());
    QFontMetrics metrics(font());
    const int line = metrics.lineSpacing();
    // A space of 0x10000 bytes ends at FFFF and still fits four digits; a larger one needs five,
    // which moves the hex columns right. mousePressEvent makes the same choice, and the two have
    // to agree or clicks land on the wrong byte.
    const bool wide = m_view.space.size > 0x10000;
    const QString addressdigits = wide ? "00000 " : "0000 ";
    const int hexstart = 4 + metrics.horizontalAdvance(addressdigits);
    const int cell = metrics.horizontalAdvance(" 00");
    const QColor changed(255, 200, 120), chosen = palette().color(QPalette::Highlight);
    for (uint32_t row = 0; row < m_view.rows; row++) {
        int y = 2 + int(row) * line;
        for (uint32_t i = 0; i < 16; i++) {
            size_t index = size_t(row) * 16 + i;
            // The index counts from the first byte shown, the offset from the start of the space.
            // Row 2, column 3 is index 35; with the view starting at 0x100 that is offset 0x123.
            int offset = int(m_view.first + index);
            QRect box(hexstart + int(i) * cell + metrics.horizontalAdvance(' '), y,
                      metrics.horizontalAdvance("00"), line);
            // The selection is tested first, so a selected byte that has also changed shows the
            // selection colour. The size test covers a view whose change flags are fewer than the
            // bytes on screen.
            if (offset == m_selected)
                painter.fillRect(box, chosen);
            else if (index < m_view.changed.size() && m_view.changed[index])
                painter.fillRect(box, changed);
        }
        painter.setPen(palette().color(QPalette::Text));
        // drawText takes the baseline rather than the top of the line, hence the added ascent.
        painter.drawText(QPoint(4, y + metrics.ascent()),
                         QString::fromStdString(memrowtext(m_view, row)));
    }
}

void memorytable::mousePressEvent(QMouseEvent *event) {
    QFontMetrics metrics(font());
    const int line = metrics.lineSpacing();
    const bool wide = m_view.space.size > 0x10000;
    const int hexstart = 4 + metrics.horizontalAdvance(wide ? "00000 " : "0000 ");
    const int cell = metrics.horizontalAdvance(" 00");
    int x = int(event->position().x()) - hexstart, y = int(event->position().y()) - 2;
    // Negative distances have to go before the divisions, which round towards zero and would turn
    // a click just left of the hex columns into column 0. The upper bound leaves out the character
    // column.
    if (x < 0 || y < 0 || x >= 16 * cell) return;
    uint32_t offset = m_view.first + uint32_t(y / line) * 16 + uint32_t(x / cell);
    // The table can be taller than its rows, and the last row can run past the end of the space,
    // so both the row and the offset are tested.
    if (y / line < int(m_view.rows) && offset < m_view.space.size) select(int(offset));
    setFocus();
}

// Typing changes a byte in two steps: the first hex digit is kept in m_pending as the high half,
// and the second completes the byte and writes it. Typing 3 and then F writes 3 << 4 | 15, which
// is 0x3F. Without a selection, or while editing is off, digits are passed on like other unused
// keys.
void memorytable::keyPressEvent(QKeyEvent *event) {
    QString text = event->text();
    if (m_selected >= 0 && m_editing && text.size() == 1 && isxdigit(text[0].toLatin1())) {
        int digit = QString(text).toInt(nullptr, 16);
        if (m_pending < 0) {
            m_pending = digit;
        } else {
            memviewpoke(m_view.space, uint32_t(m_selected), uint8_t(m_pending << 4 | digit));
            m_pending = -1;
            // The selection moves on so that a run of bytes can be typed without the arrows, and
            // stays put on the last byte of the space.
            if (uint32_t(m_selected + 1) < m_view.space.size) m_selected++;
            // Both signals follow the write and the advance: the window's refresh runs with the
            // byte already poked, and its note then names the newly selected address.
            emit edited();
            emit selectionchanged();
        }
        update();
        return;
    }
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -16; break;
    case Qt::Key_Down: step = 16; break;
    default: QWidget::keyPressEvent(event); return;
    }
    int next = m_selected + step;
    // The first test matters because -1 plus a step to the right would give 0 and select a byte
    // out of nothing. A step past either end of the space is ignored; it does not wrap.
    if (m_selected >= 0 && next >= 0 && uint32_t(next) < m_view.space.size) {
        select(next);
        // A step covers at most one row, so scrolling by a single row is enough to bring back a
        // selection that was in view before it.
        if (uint32_t(next) < m_view.first) emit scrolled(-1);
        if (uint32_t(next) >= m_view.first + m_view.rows * 16) emit scrolled(1);
    }
}

// One notch is 120 units and moves three rows. Turning towards the user gives negative values, so
// -240 is -2 notches and scrolls 6 rows on to higher addresses.
void memorytable::wheelEvent(QWheelEvent *event) {
    int notches = event->angleDelta().y() / 120;
    if (notches) emit scrolled(-3 * notches);
}

// ---- the memory window ----

CMemoryDlg::CMemoryDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("memory");
    setObjectName("memorywindow");
    setFont(dialogfont());
    followset(debugtools, app);
    // The entries of the combo box are added in this order, so its index can be used directly as
    // an index into m_spaces.
    m_spaces = memspaces();
    m_space = new QComboBox(this);
    m_space->setObjectName("memspace");
    for (const memspace &s : m_spaces)
        m_space->addItem(QString::fromStdString(s.name));
    QLabel *spacelabel = new QLabel("space:", this);
    m_goto = new QLineEdit(this);
    m_goto->setObjectName("memgoto");
    m_goto->setFont(fixedfont());
    // Room for "$FFFF" or a label of a dozen letters.
    m_goto->setMinimumWidth(
        QFontMetrics(m_goto->font()).horizontalAdvance(QString("W").repeated(14)));
    QPushButton *go = toolbutton(this, "memgo", "go to");
    m_table = new memorytable(this);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_note = new QLabel(this);
    m_note->setObjectName("memnote");
    m_note->setTextFormat(Qt::PlainText);

    QHBoxLayout *top = new QHBoxLayout;
    top->addWidget(spacelabel);
    top->addWidget(m_space);
    top->addStretch(1);
    top->addWidget(m_goto);
    top->addWidget(go);
    QHBoxLayout *rows = new QHBoxLayout;
    rows->addWidget(m_table, 1);
    rows->addWidget(m_scroll);
    QVBoxLayout *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(rows, 1);
    all->addWidget(m_note);
    // The window takes its size from the layout and cannot be resized by hand, so the table keeps
    // the room it asks for in sizeHint.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_space, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { setspace(index); });
    connect(go, &QPushButton::clicked, this, [this] { goto_(m_goto->text()); });
    connect(m_goto, &QLineEdit::returnPressed, this, [this] { goto_(m_goto->text()); });
    // The bar counts rows of 16 bytes: value 16 puts offset 0x100 at the top. User scrolling
    // reaches the view through this handler.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_table->view().first = uint32_t(value) * 16;
        refresh();
    });
    // setValue limits the sum to the bar's range, so the table can ask for rows beyond either end
    // without checking.
    connect(m_table, &memorytable::scrolled, this,
            [this](int rows) { m_scroll->setValue(m_scroll->value() + rows); });
    connect(m_table, &memorytable::edited, this, [this] { refresh(); });
    connect(m_table, &memorytable::selectionchanged, this, [this] {
        m_error.clear();
        shownote();
    });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start(frameinterval);
    // Comes last because it uses the table, the scroll bar and the note, which have to exist by
    // then.
    setspace(0);
}

void CMemoryDlg::setspace(int index) {
    if (index < 0 || index >= int(m_spaces.size())) return;
    memview &v = m_table->view();
    v.space = m_spaces[size_t(index)];
    v.first = 0;
    v.bytes.clear();
    // When the combo box shows another entry, this emits its signal and calls setspace again. The
    // indexes agree on that second call, so it goes no deeper.
    if (m_space->currentIndex() != index) m_space->setCurrentIndex(index);
    m_table->select(-1);
    showrange();
    refresh();
}

// Fits the scroll bar to the view's space and position. A partial last row counts as a row: 0x801
// bytes make 129 rows, and with 16 of them visible the bar runs from 0 to 113.
void CMemoryDlg::showrange() {
    const memview &v = m_table->view();
    int rows = int((v.space.size + 15) / 16);
    // Without the blocker, setRange could clamp the bar's old value and send valueChanged, whose
    // handler would overwrite v.first before setValue below reads it.
    QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, qMax(0, rows - int(v.rows)));
    m_scroll->setPageStep(int(v.rows));
    m_scroll->setValue(int(v.first / 16));
}

bool CMemoryDlg::goto_(const QString &typed) {
    memview &v = m_table->view();
    uint16_t address = 0;
    std::string error;
    // The same label can stand for different addresses on the two CPUs, so the set is chosen by
    // the space: its own CPU, else the CPU of its region, else the main CPU.
    const labelset &labels = cpulabels(debugtools, v.space.cpu >= 0 ? v.space.cpu
                                                   : v.space.region ? v.space.region->cpu
                                                                    : 0);
    if (!parseaddress(typed.toStdString(), labels, &address, &error) || address >= v.space.size) {
        // An error that is still empty is taken to mean that the text was understood but the
        // address is past the end of the space.
        if (error.empty())
            error = "\"" + quotetext(typed.toStdString()) + "\" is outside the " + v.space.name;
        // Said until the next go to or click.
        m_error = QString::fromStdString(error);
        // Keeping the text in m_error as well makes it last, since shownote runs again with the
        // next frame and would otherwise replace it.
        m_note->setText(m_error);
        return false;
    }
    m_error.clear();
    // The last rows end at the space's last byte.
    const uint32_t shown = v.rows * 16;
    // The address is rounded down to its row, 0xC23E to 0xC230, and then held back near the end:
    // with 16 rows of a 0x10000-byte space, 0xFFF8 starts the view at 0xFF00. The size is compared
    // first because the unsigned subtraction would wrap in a space smaller than the view.
    v.first = qMin<uint32_t>(address & ~15u, v.space.size > shown ? v.space.size - shown : 0);
    v.bytes.clear();
    m_table->select(address);
    showrange();
    refresh();
    return true;
}

void CMemoryDlg::refresh() {
    followset(debugtools, m_app);
    // Bytes can be typed over while the machine is stopped; while it runs, digits no longer edit.
    m_table->setediting(!m_app.m_running);
    refreshmemview(m_table->view());
    m_table->update();
    shownote();
}

// Builds the note from the least to the most important text, each later case replacing the one
// before: running or stopped with the selected address, then no romset, then a go-to error.
void CMemoryDlg::shownote() {
    const memview &v = m_table->view();
    QString text = m_app.m_running ? "running: shown once a frame"
                                   : "stopped: click a byte and type two hex digits to change it";
    if (m_table->selected() >= 0) {
        char at[16];
        // The 4 is a minimum width, so an offset such as 0x12345 still prints in full.
        snprintf(at, sizeof at, "%04X", m_table->selected());
        std::string name = v.space.cpu >= 0 ? labelat(cpulabels(debugtools, v.space.cpu),
                                                      uint16_t(m_table->selected()))
                                            : std::string();
        text = QString(at) + (name.empty() ? "" : " " + QString::fromStdString(name)) + "  " + text;
    }
    if (!emuloaded) text = "no romset loaded";
    if (!m_error.isEmpty()) text = m_error;
    if (m_note->text() != text) m_note->setText(text);
}

// ---- the breakpoint list ----

namespace {

// The order has to match the header labels set in the constructor; columns, at the end, gives
// their number.
enum { col_on, col_cpu, col_kind, col_where, col_condition, col_count, col_hits, columns };

} // namespace

CBreakpointsDlg::CBreakpointsDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("breakpoints");
    setObjectName("breakpointlist");
    setFont(dialogfont());
    followset(debugtools, app);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("bplist");
    m_list->setFont(fixedfont());
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(columns);
    m_list->setHeaderLabels({"on", "cpu", "kind", "address", "condition", "count", "hits"});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_entry = new QLineEdit(this);
    m_entry->setObjectName("bpentry");
    m_entry->setFont(fixedfont());
    m_entry->setPlaceholderText("main exec $C23E if a == $20 count 3");
    QFontMetrics fixed(m_entry->font());
    m_entry->setMinimumWidth(fixed.horizontalAdvance(m_entry->placeholderText() + "WWWW"));
    QPushButton *add = toolbutton(this, "bpadd", "add");
    QPushButton *remove = toolbutton(this, "bpremove", "remove");
    m_note = new QLabel(this);
    m_note->setObjectName("bpnote");
    m_note->setTextFormat(Qt::PlainText);
    // A bad line of the file is named whole, however narrow the window.
    m_note->setWordWrap(true);
    // Eight rows of entries in the list's font, and its columns' widest texts.
    m_list->setMinimumSize(
        fixed.horizontalAdvance("on  main  access  $FFFF-$FFFF  [$FFFF] != $FF  count  hits") + 40,
        fixed.lineSpacing() * 10);

    QHBoxLayout *entry = new QHBoxLayout;
    entry->addWidget(m_entry, 1);
    entry->addWidget(add);
    entry->addWidget(remove);
    QVBoxLayout *all = new QVBoxLayout(this);
    all->addWidget(m_list, 1);
    all->addLayout(entry);
    all->addWidget(m_note);

    connect(add, &QPushButton::clicked, this, [this] { addentry(m_entry->text()); });
    connect(m_entry, &QLineEdit::returnPressed, this, [this] { addentry(m_entry->text()); });
    connect(remove, &QPushButton::clicked, this, [this] { removeselected(); });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // itemChanged also fires for text set by the code, such as the hit counts and the rows
        // made in rebuild, so everything but a click in the "on" column is turned away here.
        if (m_building || column != col_on) return;
        // Rows stand in the same order as debugtools.list, so a row's index is also the
        // breakpoint's.
        int index = m_list->indexOfTopLevelItem(item);
        if (index < 0 || index >= int(debugtools.list.size())) return;
        debugtools.list[size_t(index)].enabled = item->checkState(col_on) == Qt::Checked;
        // This rebuilds the list and deletes the item just handled, so item must not be used after
        // it.
        changed();
    });
    // The hit counts move while the machine runs.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        std::string before = debugtools.setname;
        followset(debugtools, m_app);
        // A different set name means a different list, so the rows are made anew. Otherwise only
        // the hit cells are touched, which keeps the user's current row while the counts move.
        if (before != debugtools.setname) {
            rebuild();
            showfileproblem();
            return;
        }
        for (int i = 0; i < m_list->topLevelItemCount() && i < int(debugtools.list.size()); i++) {
            QString hits = QString::number(debugtools.list[size_t(i)].hits);
            if (m_list->topLevelItem(i)->text(col_hits) != hits)
                m_list->topLevelItem(i)->setText(col_hits, hits);
        }
    });
    m_timer->start(frameinterval * 4);
    rebuild();
    showfileproblem();
}

// A file that could not be read takes precedence over the kept problem. With neither, the text is
// empty and the note is cleared.
void CBreakpointsDlg::showfileproblem() {
    const std::string &problem =
        debugtools.unreadable.empty() ? debugtools.keptproblem : debugtools.unreadable;
    m_note->setText(QString::fromStdString(problem));
}

// Makes the rows anew from debugtools.list; the current row is lost with the old items.
void CBreakpointsDlg::rebuild() {
    // Setting a check box below would otherwise reach the itemChanged handler, which calls
    // changed() and so this method again.
    m_building = true;
    m_list->clear();
    for (const breakpoint &b : debugtools.list) {
        QTreeWidgetItem *item = new QTreeWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(col_on, b.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(col_cpu, b.cpu ? "sound" : "main");
        item->setText(col_kind, QString::fromStdString(kindtext(b.kinds)));
        // An entry whose label is gone says so where its address stands.
        item->setText(col_where, QString::fromStdString(
                                     b.problem.empty() ? rangetext(b, cpulabels(debugtools, b.cpu))
                                                       : "(" + b.problem + ")"));
        item->setText(col_condition, QString::fromStdString(b.condition));
        // A count of 0 is shown as an empty cell.
        item->setText(col_count, b.count ? QString::number(b.count) : QString());
        item->setText(col_hits, QString::number(b.hits));
    }
    m_building = false;
    // The window grows with its longest entries, so that every column is in view.
    int widths = 0;
    for (int c = 0; c < columns; c++) {
        m_list->resizeColumnToContents(c);
        // Each column counts with the wider of its contents and its heading, so a column of short
        // values does not cut off its title.
        widths += qMax(m_list->header()->sectionSize(c), m_list->header()->sectionSizeHint(c));
    }
    int frame = 2 * m_list->frameWidth() +
                m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) + 4;
    // The minimum width grows but does not shrink, so removing a long entry leaves the window as
    // wide as it was.
    if (m_list->minimumWidth() < widths + frame) {
        m_list->setMinimumWidth(widths + frame);
        adjustSize();
    }
}

bool CBreakpointsDlg::addentry(const QString &text) {
    breakpoint b;
    std::string error;
    if (!parseentry(text.toStdString(), debugtools, &b, &error)) {
        // The typed text stays in the field after an error, so it can be corrected instead of
        // typed again.
        m_note->setText(QString::fromStdString(error));
        return false;
    }
    debugtools.list.push_back(b);
    m_entry->clear();
    // The note is cleared before changed(), since that may put a failed save there, which clearing
    // afterwards would wipe out.
    m_note->clear();
    changed();
    return true;
}

void CBreakpointsDlg::removeselected() {
    // With no current row the item is null, its index comes back as -1, and the next line returns.
    int index = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (index < 0 || index >= int(debugtools.list.size())) return;
    debugtools.list.erase(debugtools.list.begin() + index);
    changed();
}

// Adding, removing and switching an entry on or off all end here. The CPUs get the new list before
// it is saved, so the breakpoints take effect even when the file cannot be written. An open
// debugger window is refreshed last, to bring its marked lines up to date.
void CBreakpointsDlg::changed() {
    applybreakpoints(debugtools, &maincpu, &soundcpu);
    storelist(m_app, m_note);
    rebuild();
    if (m_app.m_debugger) m_app.m_debugger->refreshview();
}

// ---- the debugger's strip ----

debuggerstrip::debuggerstrip(CVemraApp &app, debugger &d, QWidget *parent)
    : QWidget(parent), m_app(app), m_debugger(d) {
    setObjectName("debuggerstrip");
    QPushButton *over = toolbutton(this, "stepover", "step over");
    QPushButton *out = toolbutton(this, "stepout", "step out");
    QPushButton *runto = toolbutton(this, "runtoline", "run to line");
    QPushButton *frame = toolbutton(this, "runframe", "frame");
    QPushButton *go = toolbutton(this, "run", "run");
    QPushButton *memory = toolbutton(this, "memorywindow", "memory...");
    QPushButton *breaks = toolbutton(this, "breakpoints", "breakpoints...");
    QPushButton *labels = toolbutton(this, "loadlabels", "load labels...");
    m_trace = toolbutton(this, "trace", "trace...");
    m_tracecount = new QLineEdit(this);
    m_tracecount->setObjectName("tracecount");
    m_tracecount->setPlaceholderText("all");
    m_tracecount->setToolTip("instructions to trace; empty: until stopped");
    m_tracecount->setMaximumWidth(
        QFontMetrics(m_tracecount->font()).horizontalAdvance("0000000000") + 12);
    m_both = new QCheckBox("both cpus", this);
    m_both->setObjectName("traceboth");
    m_tracerange = new QLineEdit(this);
    m_tracerange->setObjectName("tracerange");
    m_tracerange->setPlaceholderText("all addresses");
    m_tracerange->setToolTip("the addresses to trace, such as $C000-$CFFF; empty: all");
    m_tracefrom = new QLineEdit(this);
    m_tracefrom->setObjectName("tracefrom");
    m_tracefrom->setPlaceholderText("from now");
    m_tracefrom->setToolTip("the frame to trace from; empty: from now");
    for (QLineEdit *e : {m_tracerange, m_tracefrom})
        e->setMinimumWidth(QFontMetrics(e->font()).horizontalAdvance(e->placeholderText()) + 16);
    m_note = new QLabel(this);
    m_note->setObjectName("debugnote");
    m_note->setTextFormat(Qt::PlainText);
    QMenu *which = new QMenu(labels);
    QAction *mainlabels = which->addAction("for the main cpu...");
    QAction *soundlabels = which->addAction("for the sound cpu...");
    mainlabels->setObjectName("loadmainlabels");
    soundlabels->setObjectName("loadsoundlabels");
    // A button with a menu opens it when pressed, so this one has no clicked handler; the two
    // actions do the work.
    labels->setMenu(which);

    QVBoxLayout *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout *steps = new QHBoxLayout, *tools = new QHBoxLayout;
    for (QPushButton *b : {over, out, runto, go, frame})
        steps->addWidget(b);
    steps->addStretch(1);
    steps->addWidget(m_trace);
    steps->addWidget(m_tracecount);
    steps->addWidget(m_both);
    for (QPushButton *b : {memory, breaks, labels})
        tools->addWidget(b);
    tools->addStretch(1);
    tools->addWidget(m_tracerange);
    tools->addWidget(m_tracefrom);
    rows->addLayout(steps);
    rows->addLayout(tools);
    rows->addLayout(viewerbuttons(app, d, this));
    rows->addWidget(m_note);

    // Wraps a run so that the tools match the loaded set before it starts and the window redraws
    // after it. The connections below capture this helper by copy, because the local variable is
    // gone once the constructor returns.
    auto command = [this](auto run) {
        followset(debugtools, m_app);
        emit starting();
        run();
        emit ran();
    };
    connect(over, &QPushButton::clicked, this,
            [this, command] { command([this] { stepovercommand(m_debugger, m_app); }); });
    connect(out, &QPushButton::clicked, this,
            [this, command] { command([this] { stepoutcommand(m_debugger, m_app); }); });
    // The line is read at the time of the click, so it is the row the debugger window last
    // reported from its listing.
    connect(runto, &QPushButton::clicked, this,
            [this, command] { command([this] { runtolinecommand(m_debugger, line, m_app); }); });
    connect(go, &QPushButton::clicked, this,
            [this, command] { command([this] { continuecommand(m_debugger, m_app); }); });
    connect(frame, &QPushButton::clicked, this, [this, command] {
        // Both calls share one starting and ran pair, so the window redraws once, after the
        // second.
        command([this] {
            framecommand(m_debugger, m_app);
            debuggerframe(m_app);
        });
    });
    connect(memory, &QPushButton::clicked, this, [this] { showmemorywindow(m_app); });
    connect(breaks, &QPushButton::clicked, this, [this] { showbreakpointlist(m_app); });
    auto loadfor = [this](int cpu) {
        QString path = QFileDialog::getOpenFileName(
            this, cpu ? "load labels of the sound cpu" : "load labels of the main cpu", QString(),
            "ld65 labels (*.lbl);;all files (*)");
        // A cancelled file dialog returns an empty path, and the labels stay as they are.
        if (path.isEmpty()) return;
        std::string error;
        shownote(loadlabelscommand(m_debugger, cpu, path.toStdString(), &error) ? std::string()
                                                                                : error);
        // Nothing has run here; the signal is sent for the redraw that the debugger window ties to
        // it.
        emit ran();
    };
    connect(mainlabels, &QAction::triggered, this, [loadfor] { loadfor(0); });
    connect(soundlabels, &QAction::triggered, this, [loadfor] { loadfor(1); });
    connect(m_trace, &QPushButton::clicked, this, [this] {
        // One button both starts and stops a trace, depending on whether one is active at the
        // click.
        if (debugtools.trace) {
            stoptracecommand();
        } else {
            QString path = QFileDialog::getSaveFileName(this, "trace to", QString(),
                                                        "traces (*.txt);;all files (*)");
            if (path.isEmpty()) return;
            std::string error;
            if (!tracecommand(m_debugger, path.toStdString(), m_tracecount->text().toStdString(),
                              m_tracerange->text().toStdString(), m_tracefrom->text().toStdString(),
                              m_both->isChecked(), &error)) {
                logmsg("%s", error.c_str());
                shownote(error);
                // Returning here leaves the button's text alone, since no trace was started.
                return;
            }
            shownote("");
        }
        showtrace();
    });
}

void debuggerstrip::shownote(const std::string &text) {
    QString note = QString::fromStdString(text);
    if (m_note->text() != note) m_note->setText(note);
}

// The debugger window calls this on each redraw too, so the button also follows a trace that began
// or ended other than by a click on it.
void debuggerstrip::showtrace() { m_trace->setText(debugtools.trace ? "stop trace" : "trace..."); }

// ---- the windows, one of each ----

namespace {

// A QPointer turns null when its window is deleted, so a closed and destroyed window leaves no
// dangling pointer behind for the next request.
QPointer<CMemoryDlg> memorywindow;
QPointer<CBreakpointsDlg> breakpointwindow;

} // namespace

CMemoryDlg *showmemorywindow(CVemraApp &app) { return showone(memorywindow, app); }

CBreakpointsDlg *showbreakpointlist(CVemraApp &app) { return showone(breakpointwindow, app); }

void runmemorywindow(CVemraApp &app) { showmemorywindow(app); }

void runbreakpointlist(CVemraApp &app) { showbreakpointlist(app); }

// Brings debugtools over to the loaded set at once, even when no tool window is open to do it on
// its timer.
void debuggersetloaded(CVemraApp &app) { followset(debugtools, app); }
