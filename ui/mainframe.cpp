#include "ui/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <algorithm>

#include "host/capture.h"
#include "host/settings.h"
#include "host/vemra.h"
#include "platform/qt/keytracker.h"
#include "ui/logic/uilogic.h"
#include "video/qt/videowidget.h"

namespace {

// Menu 128. Depth 0 is a popup of the bar, depth 1 an entry of that popup and
// depth 2 one of the nested "&window" popup; an entry without id opens a
// popup, one without text is a separator.
struct menuentry {
    int depth;
    const char *text;
    unsigned id;
};

const menuentry menu128[] = {
    {0, "&file", 0},
    {1, "&open...", id_file_open},
    {1, "&close", id_file_close},
    {1, nullptr, 0},
    {1, "&save settings", id_file_savesettings},
    {1, "save screenshot", id_file_savescreenshot},
    {1, nullptr, 0},
    {1, "e&xit", id_app_exit},
    {0, "&emulation", 0},
    {1, "&start", id_emu_start},
    {1, "s&top", id_emu_stop},
    {1, nullptr, 0},
    {1, "&reset", id_emu_reset},
    {1, "&hard reset", id_emu_hardreset},
    {1, nullptr, 0},
    {1, "save state", id_emu_savestate},
    {1, "load state", id_emu_loadstate},
    {1, "state slot", 0},
    {2, "slot 0", id_emu_slot0 + 0},
    {2, "slot 1", id_emu_slot0 + 1},
    {2, "slot 2", id_emu_slot0 + 2},
    {2, "slot 3", id_emu_slot0 + 3},
    {2, "slot 4", id_emu_slot0 + 4},
    {2, "slot 5", id_emu_slot0 + 5},
    {2, "slot 6", id_emu_slot0 + 6},
    {2, "slot 7", id_emu_slot0 + 7},
    {2, "slot 8", id_emu_slot0 + 8},
    {2, "slot 9", id_emu_slot0 + 9},
    {1, nullptr, 0},
    {1, "record inputs...", id_emu_recordinputs},
    {1, "stop recording", id_emu_stoprecording},
    {1, "play recording...", id_emu_playrecording},
    {0, "&view", 0},
    {1, "&rom viewer...", id_view_romviewer},
    {1, "&debugger...", id_view_debugger},
    {1, "&settings...", id_view_settings},
    {1, "&input...", id_view_input},
    {1, "&messages", id_view_messages},
    {1, "di&p switches...", id_view_dipswitches},
    {1, "&window", 0},
    {2, "&1x", id_window_1x},
    {2, "&2x", id_window_2x},
    {2, "&3x", id_window_3x},
    {2, "&4x", id_window_4x},
    {0, "&help", 0},
    {1, "&about vemra...", id_app_about},
};

// A size the window system can be asked for, whatever the settings hold.
int boundedsize(long long size) { return (int)std::clamp(size, 0LL, (long long)QWIDGETSIZE_MAX); }

void notifyblitter() {
    // The blitter exists before the frame but is initialised only after it
    // is shown; updaterect tolerates that.
    if (theapp && theapp->m_blitter) theapp->m_blitter->updaterect();
}

} // namespace

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent), m_view(new videowidget(this)) {
    Q_INIT_RESOURCE(vemra);
    setCentralWidget(m_view);
    buildmenu();
    QIcon icon;
    icon.addFile(":/icons/vemra-32.xpm", QSize(32, 32));
    icon.addFile(":/icons/vemra-16.xpm", QSize(16, 16));
    setWindowIcon(icon);
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::buildmenu() {
    QMenu *popups[3] = {};
    for (const menuentry &entry : menu128) {
        if (entry.depth == 0) {
            popups[0] = menuBar()->addMenu(entry.text);
            continue;
        }
        QMenu *menu = popups[entry.depth - 1];
        if (!entry.text) {
            menu->addSeparator();
        } else if (!entry.id) {
            popups[entry.depth] = menu->addMenu(entry.text);
        } else {
            QAction *action = menu->addAction(entry.text);
            action->setData(entry.id);
            action->setObjectName(QString::number(entry.id));
            QList<QKeySequence> keys;
            for (int i = 0; i < shortcutcount; i++)
                if (shortcuts[i].id == entry.id) keys.append(QKeySequence(shortcuts[i].keys));
            action->setShortcuts(keys);
            connect(action, &QAction::triggered, this, [this, action] { oncommand(action); });
        }
    }
}

QAction *CMainFrame::command(unsigned id) const {
    return findChild<QAction *>(QString::number(id));
}

void CMainFrame::enablecommand(unsigned id, bool enabled) {
    if (QAction *action = command(id)) action->setEnabled(enabled);
}

void CMainFrame::checkcommand(unsigned id, bool checked) {
    QAction *action = command(id);
    if (!action) return;
    // Only a checked item is checkable, so unchecked ones show no indicator.
    if (checked) action->setCheckable(true);
    action->setChecked(checked);
    if (!checked) action->setCheckable(false);
}

void CMainFrame::oncommand(QAction *action) {
    // A checkable item toggles itself when chosen; its check mark stays what
    // the program last set, which the command itself changes if it should.
    if (action->isCheckable()) action->setChecked(!action->isChecked());
    unsigned id = action->data().toUInt();
    if (id == id_app_exit) {
        close();
        return;
    }
    if (id == id_emu_recordinputs || id == id_emu_playrecording) {
        recordingcommand(id);
        return;
    }
    if (theapp) theapp->oncommand(id);
}

void CMainFrame::recordingcommand(unsigned id) {
    if (!theapp || !emuloaded) return;
    QString folder = QString::fromStdString(theapp->m_datahome) + "/Kelpmoor/vemra/recordings";
    QDir().mkpath(folder);
    const QString filter = "recordings (*.keys)";
    if (id == id_emu_playrecording) {
        QString path = QFileDialog::getOpenFileName(this, "play recording", folder, filter);
        if (!path.isEmpty()) playrecording(*theapp, path.toStdString());
        return;
    }
    QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString name = folder + "/" + currentromset->name + "-" + stamp + ".keys";
    QString path = QFileDialog::getSaveFileName(this, "record inputs", name, filter);
    if (path.isEmpty()) return;
    QMessageBox::StandardButton from = QMessageBox::question(
        this, "record inputs",
        "start the recording from a hard reset?\n(no: from here, with a state saved beside the "
        "recording)",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (from == QMessageBox::Cancel) return;
    startrecording(*theapp, path.toStdString(), from == QMessageBox::Yes);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event) {
    // While a set runs, a key bound to a game input is the game's: taking the
    // shortcut override for it sends it on as a plain key press.
    if (event->type() != QEvent::ShortcutOverride || !theapp || !theapp->m_running ||
        !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    int vkey = virtualkey(static_cast<QKeyEvent *>(event)->key());
    keycodes keys = theapp->keys();
    for (uint8_t *code : keys.codes) {
        if (vkey && *code == vkey) {
            event->accept();
            return true;
        }
    }
    return false;
}

void CMainFrame::setclientsize(int cx, int cy) {
    // The border is what the frame adds to the client area (the menu bar),
    // measured with the layout brought up to date, also before the first show.
    if (QLayout *frame = layout()) {
        frame->invalidate();
        frame->activate();
    }
    QSize border = size() - m_view->size();
    resize(boundedsize((long long)border.width() + cx),
           boundedsize((long long)border.height() + cy));
    settings::w = cx;
    settings::h = cy;
}

void CMainFrame::closeEvent(QCloseEvent *event) {
    if (isVisible()) {
        settings::w = m_view->width();
        settings::h = m_view->height();
        settings::x = x();
        settings::y = y();
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void CMainFrame::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    notifyblitter();
}

void CMainFrame::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    notifyblitter();
}
