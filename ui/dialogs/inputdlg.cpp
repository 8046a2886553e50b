/*
 * Lets the user bind nine inputs to keys and pad buttons; the edits gather in m_bindings, which
 * accept passes to applyinput. A capture is the central state: begincapture starts it, the
 * application-wide event filter feeds it key presses and the pad timer feeds it held buttons, and
 * m_bindings.capture is negative once it is over. endcapture then takes both sources away, and
 * showbindings redraws the list and the note. A second, slower timer keeps the line of connected
 * pads current.
 */
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/keytracker.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

// The virtual-key code of a key event: Qt's key, else the X keysym.
int eventvirtualkey(const QKeyEvent *key) {
    // Zero means that Qt's key code has no match. The native keysym is tried then, and the result
    // may still be zero.
    int vkey = virtualkey(key->key());
    if (!vkey) vkey = keysymvirtualkey(key->nativeVirtualKey());
    return vkey;
}

std::string eventkeyname(const QKeyEvent *key) {
    // Falls back from Qt's name to the typed text and then to fixed words, so that capturekey
    // never gets an empty name.
    QString name = QKeySequence(key->key()).toString(QKeySequence::NativeText);
    if (name.isEmpty()) name = key->text();
    if (name.isEmpty()) name = "this key";
    return name.toStdString();
}

} // namespace

CInputDlg::CInputDlg(CVemraApp &app, QWidget *parent)
    : QDialog(parent), m_app(app), m_bindings(readinput(app)) {
    setWindowTitle("input");
    setFont(dialogfont());

    m_list = new QTreeWidget(this);
    m_list->setObjectName("inputs");
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({"input", "key", "pad button"});
    m_list->setAllColumnsShowFocus(true);
    for (const char *title : inputtitles)
        new QTreeWidgetItem(m_list, {title, "", ""});
    // One row is current from the start, so that the set buttons have an input to work on before
    // the user picks one.
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    m_list->setMinimumSize(unitsof(font()).size(170, 110));

    m_setkey = new QPushButton("set &key", this);
    m_setkey->setObjectName("setkey");
    m_setpad = new QPushButton("set &pad button", this);
    m_setpad->setObjectName("setpad");
    if (!m_app.m_pads) {
        m_setpad->setEnabled(false);
        m_setpad->setToolTip("this build has no gamepad support");
    }
    QPushButton *defaults = new QPushButton("&defaults", this);
    defaults->setObjectName("defaults");
    QPushButton *ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    QPushButton *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    for (QPushButton *b : {m_setkey, m_setpad, defaults, cancel})
        b->setAutoDefault(false);

    m_note = new QLabel(this);
    m_note->setObjectName("note");
    m_note->setWordWrap(true);
    // Room for two lines is kept, so that a note that wraps once does not move the rest of the
    // dialog.
    m_note->setMinimumHeight(2 * m_note->fontMetrics().height());
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {m_setkey, m_setpad, defaults})
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0);
    grid->addLayout(side, 0, 1);
    grid->addWidget(m_note, 1, 0, 1, 2);

    m_padtimer = new QTimer(this);
    m_padtimer->setInterval(20);
    connect(m_padtimer, &QTimer::timeout, this, &CInputDlg::pollpads);

    // The pads connected, kept up to date while the dialog is open: a pad
    // plugged in now can be bound at once.
    m_padlist = new QLabel(this);
    m_padlist->setObjectName("pads");
    m_padlist->setWordWrap(true);
    grid->addWidget(m_padlist, 2, 0, 1, 2);
    m_padlisttimer = new QTimer(this);
    m_padlisttimer->setInterval(250);
    connect(m_padlisttimer, &QTimer::timeout, this, [this] {
        if (m_bindings.capture >= 0 && m_bindings.capturepad) return; // pollpads has them
        if (m_app.m_pads) m_app.m_pads->poll();
        showpads();
    });
    if (m_app.m_pads) m_padlisttimer->start();
    showpads();

    connect(m_setkey, &QPushButton::clicked, this, [this] { begincapture(false); });
    connect(m_setpad, &QPushButton::clicked, this, [this] { begincapture(true); });
    // A double click, not activation: Return on the list must stay OK's.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int column) {
        // Column 2 holds the pad button. A double click in another column, or here while pads are
        // unsupported, captures a key instead.
        begincapture(column == 2 && m_setpad->isEnabled());
    });
    connect(defaults, &QPushButton::clicked, this, [this] {
        endcapture();
        defaultinput(m_bindings);
        showbindings();
    });
    connect(ok, &QPushButton::clicked, this, &CInputDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CInputDlg::reject);
    showbindings();
}

CInputDlg::~CInputDlg() { endcapture(); }

int CInputDlg::currentinput() const { return m_list->indexOfTopLevelItem(m_list->currentItem()); }

void CInputDlg::begincapture(bool pad) {
    int input = currentinput();
    if (input < 0) return;
    // With no pad connected there is no button to wait for: a running capture loses its event
    // sources, and nopadcapture is called instead of startcapture.
    if (pad && m_app.m_pads && m_app.m_pads->connected().empty()) {
        endcapture();
        nopadcapture(m_bindings);
        showbindings();
        return;
    }
    startcapture(m_bindings, input, pad);
    // Every key goes to the capture, Tab and Escape too, until it ends.
    qApp->installEventFilter(this);
    if (pad) m_padtimer->start();
    showbindings();
}

// Takes away the event sources only and leaves m_bindings.capture alone. Removing a filter that is
// not installed and stopping an idle timer do nothing, so callers need not check whether a capture
// is running.
void CInputDlg::endcapture() {
    qApp->removeEventFilter(this);
    m_padtimer->stop();
}

// One tick of a pad capture. If the last pad was pulled out meanwhile, nopadcapture runs in place
// of capturepadbutton; either way a negative capture afterwards stops this timer.
void CInputDlg::pollpads() {
    uint32_t held = m_app.m_pads ? padheld(m_app.m_pads->poll()) : 0;
    if (!m_app.m_pads || m_app.m_pads->connected().empty())
        nopadcapture(m_bindings);
    else
        capturepadbutton(m_bindings, held);
    if (m_bindings.capture < 0) endcapture();
    showpads();
    showbindings();
}

void CInputDlg::showpads() {
    m_padlist->setText(m_app.m_pads ? QString::fromStdString(padlisttext(m_app.m_pads->connected()))
                                    : QString("this build has no gamepad support"));
}

// Returning true keeps the event from its target. Events for other windows or for objects that are
// not widgets pass through, as does everything while no capture is running. The filter is
// installed for pad captures too, so a key pressed then also ends up in capturekey.
bool CInputDlg::eventFilter(QObject *watched, QEvent *event) {
    if (m_bindings.capture < 0 || !watched->isWidgetType() ||
        static_cast<QWidget *>(watched)->window() != this)
        return false;
    // Qt sends this before it fires a shortcut. Accepting it makes the key arrive as an ordinary
    // KeyPress; otherwise Alt+K would press "set key" instead of reaching the capture.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyRelease) return true;
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A key held since before the capture began goes on repeating, and those repeats must not
    // count as the answer.
    if (key->isAutoRepeat()) return true;
    capturekey(m_bindings, eventvirtualkey(key), eventkeyname(key));
    if (m_bindings.capture < 0) endcapture();
    showbindings();
    return true;
}

// The row being captured shows dots in the column being set: capture 3 with capturepad true puts
// them in column 2 of the fourth row. The rows made from inputtitles must therefore be in the
// order of keys and pads, and there must be nine of them.
void CInputDlg::showbindings() {
    for (int i = 0; i < 9; i++) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        bool waiting = m_bindings.capture == i;
        item->setText(1, waiting && !m_bindings.capturepad
                             ? QString("...")
                             : QString::fromStdString(keyname(m_bindings.keys[i])));
        item->setText(2, waiting && m_bindings.capturepad ? QString("...")
                                                          : padbuttontitle(m_bindings.pads[i]));
    }
    // Without news the note says how the list is used.
    m_note->setText(m_bindings.note.empty()
                        ? QString("choose an input, then \"set key\" or \"set pad button\" "
                                  "(or double-click it) and press the key or button")
                        : QString::fromStdString(m_bindings.note));
}

void CInputDlg::accept() {
    // Comes first, so that the filter no longer swallows keys once the dialog is closing.
    endcapture();
    applyinput(m_app, m_bindings);
    QDialog::accept();
}

void CInputDlg::reject() {
    endcapture();
    QDialog::reject();
}

void runinputdialog(CVemraApp &app) {
    CInputDlg dialog(app, mainframewidget());
    dialog.exec();
}
