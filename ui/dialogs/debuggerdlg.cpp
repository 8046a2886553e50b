#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

#include "debug/stepback.h"
#include "ui/dialogs/debugwindows.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

const char runhinttext[] = "running: press F1 to stop";

listingdelegate::listingdelegate(const QFont &font, const dialogunits &du, QObject *parent)
    : QStyledItemDelegate(parent) {
    // The columns of "c000:\tbd 00 d1\t\tlda\t$d100,x": the template's stops
    // every 32 dialog units, each moved right where the widest text of the
    // column before it would reach it, so that no line's tab skips a stop.
    QFontMetricsF metrics(font);
    const qreal gap = metrics.horizontalAdvance(' ');
    const qreal widest[] = {metrics.horizontalAdvance("0000:"),
                            metrics.horizontalAdvance("00 00 00"), 0,
                            metrics.horizontalAdvance("bad opcode")};
    QList<QTextOption::Tab> tabs;
    qreal at = 0;
    for (int i = 0; i < 4; i++) {
        at = qMax<qreal>((i + 1) * 32 * du.cx / 4, at + widest[i] + gap);
        tabs << QTextOption::Tab(at, QTextOption::LeftTab);
    }
    m_layout.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_layout.setTabs(tabs);
    m_layout.setWrapMode(QTextOption::NoWrap);
}

void listingdelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QString text = opt.text;
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QRect area = opt.rect.adjusted(textmargin, 0, -textmargin, 0);
    bool selected = opt.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(area, text, m_layout);
    painter->restore();
}

namespace {

QPushButton *button(QWidget *parent, const char *id, const QString &text, const QRect &place) {
    QPushButton *b = new QPushButton(text, parent);
    b->setObjectName(id);
    // Enter presses the button that has the focus, never a default one.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setGeometry(place);
    return b;
}

QLineEdit *field(QWidget *parent, const char *id, const QRect &place) {
    QLineEdit *edit = new QLineEdit(parent);
    edit->setObjectName(id);
    edit->setGeometry(place);
    return edit;
}

QLabel *label(QWidget *parent, const char *text, Qt::Alignment align, const QRect &place) {
    QLabel *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align | Qt::AlignTop);
    l->setGeometry(place);
    return l;
}

// The width of the widest text each line of the register panel can hold:
// four hex digits, the eight flags' letters, and "-2147483648" for the
// cycle total (the line number stays below it), measured as whole strings.
int widestvalue(const QFontMetrics &metrics) {
    int w = metrics.horizontalAdvance("NV-BDIZC");
    w = qMax(w, metrics.horizontalAdvance("nv-bdizc"));
    for (QChar c : QString("0123456789ABCDEF")) {
        w = qMax(w, metrics.horizontalAdvance(QString(4, c)));
        if (c.isDigit()) w = qMax(w, metrics.horizontalAdvance('-' + QString(10, c)));
    }
    return w;
}

// Splits at the line breaks because horizontalAdvance would measure the whole text as a single
// line.
int widestline(const QFontMetrics &metrics, const QString &lines) {
    int w = 0;
    for (const QString &line : lines.split('\n'))
        w = qMax(w, metrics.horizontalAdvance(line));
    return w;
}

} // namespace

CDebuggerDlg::CDebuggerDlg(CVemraApp &app)
    : QDialog(nullptr), m_app(app), m_uparrow(dialogbitmap(135)), m_downarrow(dialogbitmap(134)) {
    setWindowTitle("debugger");
    setFont(dialogfont());
    dialogunits du = unitsof(font());
    setFixedSize(du.size(282, 186));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName("1002");
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setGeometry(du.rect(0, 2, 280, 13));

    m_list = new QListWidget(this);
    m_list->setObjectName("1003");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The listing and the registers in the fixed-pitch font, at the dialog
    // font's size, so that their columns line up whatever the digits are.
    const QFont fixed = fixedpitchfont(font());
    m_list->setFont(fixed);
    m_list->setItemDelegate(new listingdelegate(fixed, du, m_list));
    m_list->setGeometry(du.rect(4, 17, 216, 147));

    // The template's columns were measured for its own font; with a wider
    // one they grow, and the window with them, so no value is cut off. The
    // names share the values' font, so that each row stays beside its value.
    const char *names = "pc:\na:\nx:\ny:\ns:\nf:\nflags:\ncycles:\n\nnmi:\nirq:\nreset:\n\nline:";
    QFontMetrics metrics(fixed);
    QRect namesplace = du.rect(222, 18, 22, 132), valuesplace = du.rect(246, 18, 34, 132);
    int gap = valuesplace.left() - namesplace.right() - 1;
    namesplace.setWidth(qMax(namesplace.width(), widestline(metrics, names)));
    valuesplace.moveLeft(namesplace.right() + 1 + gap);
    valuesplace.setWidth(qMax(valuesplace.width(), widestvalue(metrics)));
    int margin = du.size(282, 186).width() - du.rect(246, 18, 34, 132).right() - 1;
    setFixedSize(qMax(width(), valuesplace.right() + 1 + margin), height());
    const int rows = QString(names).count('\n') + 1;
    namesplace.setHeight(qMax(namesplace.height(), rows * metrics.lineSpacing()));
    valuesplace.setHeight(namesplace.height());
    QLabel *namescolumn = label(this, names, Qt::AlignRight, namesplace);
    namescolumn->setFont(fixed);
    m_regpanel = label(this, "", Qt::AlignLeft, valuesplace);
    m_regpanel->setFont(fixed);
    m_regpanel->setObjectName("1007");

    QPushButton *up = button(this, "1005", "", du.rect(4, 167, 10, 9));
    QPushButton *down = button(this, "1006", "", du.rect(4, 176, 10, 9));
    up->setIcon(m_uparrow);
    up->setIconSize(m_uparrow.size());
    down->setIcon(m_downarrow);
    down->setIconSize(m_downarrow.size());

    QPushButton *jump = button(this, "1010", "jump", du.rect(15, 169, 24, 14));
    m_jumpfield = field(this, "1011", du.rect(41, 170, 27, 12));
    QPushButton *step = button(this, "1013", "step", du.rect(72, 169, 22, 14));
    m_stepfield = field(this, "1014", du.rect(96, 170, 27, 12));
    QPushButton *brk = button(this, "1016", "break", du.rect(127, 169, 22, 14));
    m_breakfield = field(this, "1012", du.rect(151, 170, 27, 12));
    QPushButton *reset = button(this, "1015", "reset", du.rect(183, 169, 38, 14));
    QPushButton *irq = button(this, "1024", "irq", du.rect(225, 155, 25, 12));
    QPushButton *nmi = button(this, "1025", "nmi", du.rect(253, 155, 25, 12));
    QPushButton *ok = button(this, "1", "OK", du.rect(225, 169, 53, 14));
    // The three fields hold a label with an offset whole ("logframe+12"):
    // where the template's width is short of that, each grows, the row's
    // controls after it move right, and the right-hand column (registers,
    // irq, nmi, OK) with the window where the row would reach it.
    const int roomy = m_jumpfield->fontMetrics().horizontalAdvance("mainloop+12") +
                      m_jumpfield->width() - m_jumpfield->contentsRect().width() + 12;
    const int grow = qMax(0, roomy - m_jumpfield->width());
    if (grow) {
        int shift = 0;
        for (QWidget *w : std::initializer_list<QWidget *>{jump, m_jumpfield, step, m_stepfield,
                                                           brk, m_breakfield, reset}) {
            QRect g = w->geometry().translated(shift, 0);
            if (qobject_cast<QLineEdit *>(w)) {
                g.setWidth(g.width() + grow);
                shift += grow;
            }
            w->setGeometry(g);
        }
        const int gap = du.rect(221, 0, 4, 1).width();
        const int push = qMax(0, reset->geometry().right() + 1 + gap - ok->x());
        for (QWidget *w : std::initializer_list<QWidget *>{namescolumn, m_regpanel, irq, nmi, ok})
            w->move(w->x() + push, w->y());
        setFixedSize(width() + push, height());
    }
    // Shown while a step or a break runs, beside the tabs.
    m_runhint = label(this, runhinttext, Qt::AlignRight, du.rect(120, 4, 158, 9));
    m_runhint->setObjectName("runhint");
    m_runhint->hide();

    // Initialisation: the tabs before the signal, so adding them selects nothing.
    m_tabs->addTab("main cpu");
    m_tabs->addTab("sound cpu");
    m_tabs->setCurrentIndex(0);
    m_list->clear();
    setmachine(m_debugger, &maincpu, &soundcpu, currentromset);
    m_debugger.currentcpu = 0;
    selectview(m_debugger, m_app.m_desktop);
    refreshview();

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        selecttab(m_debugger, index, m_app.m_desktop);
        showview();
    });
    connect(up, &QPushButton::clicked, this, [this] {
        if (viewupcommand(m_debugger)) showview();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        if (viewdowncommand(m_debugger)) showview();
    });
    connect(jump, &QPushButton::clicked, this, [this] {
        readfields();
        if (jumpcommand(m_debugger) || !m_debugger.m_note.empty()) showview();
    });
    connect(step, &QPushButton::clicked, this, [this] {
        readfields();
        if (runcommand(stepcommand)) showview();
    });
    connect(brk, &QPushButton::clicked, this, [this] {
        readfields();
        if (runcommand(breakcommand) || !m_debugger.m_note.empty()) showview();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        if (resetcommand(m_debugger)) showview();
    });
    connect(irq, &QPushButton::clicked, this, [this] { irqcommand(m_debugger); });
    connect(nmi, &QPushButton::clicked, this, [this] { nmicommand(m_debugger); });
    connect(ok, &QPushButton::clicked, this, [this] { okcommand(); });
    addstrip();
}

// The second row of commands and the tools, under the window's own; the
// window grows to hold it.
void CDebuggerDlg::addstrip() {
    followset(debugtools, m_app);
    m_strip = new debuggerstrip(m_app, m_debugger, this);
    QSize need = m_strip->sizeHint();
    int margin = unitsof(font()).size(4, 4).width();
    m_strip->setGeometry(margin, height(), qMax(need.width(), width() - 2 * margin), need.height());
    setFixedSize(qMax(width(), need.width() + 2 * margin), height() + need.height() + margin);
    connect(m_strip, &debuggerstrip::starting, this, [this] { m_runhint->show(); });
    connect(m_strip, &debuggerstrip::ran, this, [this] {
        m_runhint->hide();
        showview();
    });
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_strip->line = row; });
    m_list->viewport()->installEventFilter(this);
    refreshview();
}

bool CDebuggerDlg::eventFilter(QObject *watched, QEvent *event) {
    // The wheel scrolls the listing three instructions a notch.
    if (watched == m_list->viewport() && event->type() == QEvent::Wheel) {
        int notches = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120;
        for (int i = 0; i < 3 * qAbs(notches); i++)
            notches > 0 ? viewupcommand(m_debugger) : viewdowncommand(m_debugger);
        if (notches) showview();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CDebuggerDlg::showstop(int cpu) {
    notestop(m_app);
    if (m_tabs->currentIndex() != cpu) m_tabs->setCurrentIndex(cpu);
    selectview(m_debugger, m_app.m_desktop);
    refreshview();
}

CDebuggerDlg::~CDebuggerDlg() = default;

// Rebuilds the state's texts before copying them; handlers that call showview alone rely on their
// command having left those texts current.
void CDebuggerDlg::refreshview() {
    buildview(m_debugger);
    showview();
}

void CDebuggerDlg::showview() {
    // A run that a hit of the other CPU ended shows that CPU.
    if (m_debugger.currentcpu <= 1 && m_tabs->currentIndex() != m_debugger.currentcpu) {
        QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_debugger.currentcpu);
    }
    m_list->clear();
    for (const std::string &line : m_debugger.m_lines)
        m_list->addItem(QString::fromStdString(line));
    // Lines with an exec breakpoint stand out, and the instruction whose
    // access a watchpoint caught.
    for (int i = 0; i < (int)m_debugger.m_marks.size() && i < m_list->count(); i++)
        if (m_debugger.m_marks[i]) m_list->item(i)->setBackground(QColor(255, 190, 190));
    if (m_debugger.m_accessline >= 0 && m_debugger.m_accessline < m_list->count())
        m_list->item(m_debugger.m_accessline)->setBackground(QColor(255, 215, 140));
    if (m_strip) m_strip->shownote(m_debugger.m_note);
    if (m_debugger.m_selected >= 0) m_list->setCurrentRow(m_debugger.m_selected);
    if (m_strip) m_strip->showtrace();
    m_regpanel->setText(QString::fromStdString(m_debugger.m_regtext));
    m_stepfield->setText(QString::fromStdString(m_debugger.m_stepcount));
    m_jumpfield->setText(QString::fromStdString(m_debugger.m_jumpaddr));
    m_breakfield->setText(QString::fromStdString(m_debugger.m_breakaddr));
    m_shownloaded = machineloaded(m_debugger);
}

// Returns the command's own result, which tells the caller whether to redraw.
bool CDebuggerDlg::runcommand(bool (*command)(debugger &, desktop &)) {
    // The command runs here, without returning to the event loop, until it
    // ends or F1 ends it; the desktop lets the window paint the hint.
    m_runhint->show();
    bool ran = command(m_debugger, m_app.m_desktop);
    m_runhint->hide();
    return ran;
}

void CDebuggerDlg::readfields() {
    m_debugger.m_note.clear();
    m_debugger.m_stepcount = m_stepfield->text().toStdString();
    m_debugger.m_jumpaddr = m_jumpfield->text().toStdString();
    m_debugger.m_breakaddr = m_breakfield->text().toStdString();
}

// Handles Enter itself because the buttons have no default behaviour: a focused button is clicked,
// while Enter in a text field counts as OK and closes the window. Other keys go to QDialog, which
// turns Escape into reject().
void CDebuggerDlg::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (QPushButton *focused = qobject_cast<QPushButton *>(focusWidget()))
        focused->click();
    else
        okcommand();
}

void CDebuggerDlg::okcommand() {
    readfields();
    closewindow();
}

// Replaces QDialog's reject, which would only hide the window and leave the application still
// pointing at it.
void CDebuggerDlg::reject() { closewindow(); }

void CDebuggerDlg::closeEvent(QCloseEvent *event) {
    event->accept();
    closewindow();
}

// Only the change from loaded to not loaded triggers a rebuild. The rebuild clears m_shownloaded
// through showview, so later activations do not repeat it.
bool CDebuggerDlg::event(QEvent *event) {
    // Coming back to the window after its romset was closed shows that at once.
    if (event->type() == QEvent::WindowActivate && m_shownloaded && !machineloaded(m_debugger))
        refreshview();
    return QDialog::event(event);
}

void CDebuggerDlg::closewindow() {
    hide();
    // The application deletes this window: not from inside its own handler.
    QTimer::singleShot(0, this, [this] {
        // Having this window as the timer's context drops the call if the window is deleted first.
        // The test avoids toggling when the application no longer points here, as that would act
        // on something other than this window.
        if (m_app.m_debugger == this) m_app.toggledebugger();
    });
}

debuggerview *makedebuggerwindow(CVemraApp &app) {
    CDebuggerDlg *window = new CDebuggerDlg(app);
    // Placement comes after construction, which fixes the size it needs, and before show, so the
    // window does not appear elsewhere and jump.
    besidemainframe(window);
    window->show();
    window->raise();
    return window;
}
