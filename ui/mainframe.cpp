#include "ui/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "host/capture.h"
#include "host/settings.h"
#include "host/vemra.h"
#include "platform/qt/keytracker.h"
#include "platform/qt/qtservices.h"
#include "ui/logic/uilogic.h"
#include "video/qt/videowidget.h"
#include "video/videocore.h"

namespace {

// Menu 128 and the items added to it since. Depth 0 is a popup of the bar,
// depth 1 an entry of that popup and depth 2 one of a nested popup; an entry without id opens a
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
    {1, "save scree&nshot", id_file_savescreenshot},
    {1, nullptr, 0},
    {1, "e&xit", id_app_exit},
    {0, "&emulation", 0},
    {1, "&start", id_emu_start},
    {1, "s&top", id_emu_stop},
    {1, nullptr, 0},
    {1, "&reset", id_emu_reset},
    {1, "&hard reset", id_emu_hardreset},
    {1, nullptr, 0},
    {1, "s&ave state", id_emu_savestate},
    {1, "&load state", id_emu_loadstate},
    {1, "sa&ve state as...", id_emu_savestateas},
    {1, "load state &from...", id_emu_loadstatefrom},
    {1, "state sl&ot", 0},
    {2, "slot &0", id_emu_slot0 + 0},
    {2, "slot &1", id_emu_slot0 + 1},
    {2, "slot &2", id_emu_slot0 + 2},
    {2, "slot &3", id_emu_slot0 + 3},
    {2, "slot &4", id_emu_slot0 + 4},
    {2, "slot &5", id_emu_slot0 + 5},
    {2, "slot &6", id_emu_slot0 + 6},
    {2, "slot &7", id_emu_slot0 + 7},
    {2, "slot &8", id_emu_slot0 + 8},
    {2, "slot &9", id_emu_slot0 + 9},
    {1, nullptr, 0},
    {1, "record &inputs...", id_emu_recordinputs},
    {1, "stop re&cording", id_emu_stoprecording},
    {1, "pla&y recording...", id_emu_playrecording},
    {1, "stop play&back", id_emu_stopplayback},
    {1, nullptr, 0},
    {1, "spee&d", 0},
    {2, "&fast forward", id_speed_fastforward},
    {2, "&slow motion", id_speed_slowmotion},
    {2, "frame &advance", id_speed_frameadvance},
    {2, nullptr, 0},
    {2, "fast forward &2x", id_speed_fast0 + 0},
    {2, "fast forward &4x", id_speed_fast0 + 1},
    {2, "fast forward &8x", id_speed_fast0 + 2},
    {2, "fast forward as fast as it &goes", id_speed_fast0 + 3},
    {2, nullptr, 0},
    {2, "slow motion at &half speed", id_speed_slow0 + 0},
    {2, "slow motion at &quarter speed", id_speed_slow0 + 1},
    {0, "&view", 0},
    {1, "&rom viewer...", id_view_romviewer},
    {1, "&debugger...", id_view_debugger},
    {1, "&settings...", id_view_settings},
    {1, "&input...", id_view_input},
    {1, "&messages", id_view_messages},
    {1, "di&p switches...", id_view_dipswitches},
    {1, "m&emory...", id_view_memory},
    {1, "&breakpoints...", id_view_breakpoints},
    {1, "&video...", id_view_video},
    {1, "&window", 0},
    {2, "&1x", id_window_1x},
    {2, "&2x", id_window_2x},
    {2, "&3x", id_window_3x},
    {2, "&4x", id_window_4x},
    {1, "pi&cture", 0},
    {2, "&stretch", id_picture_stretch},
    {2, "&keep aspect", id_picture_keepaspect},
    {2, "&integer scale", id_picture_integer},
    {1, "&fullscreen", id_view_fullscreen},
    {1, "input displa&y", id_view_inputdisplay},
    {0, "&help", 0},
    {1, "&about vemra...", id_app_about},
};

// A size the window system can be asked for, whatever the settings hold.
int boundedsize(long long size) { return (int)std::clamp(size, 0LL, (long long)QWIDGETSIZE_MAX); }

// Qt's modifiers as the bits of ui/logic (mod_shift ...).
unsigned heldmodifiers(Qt::KeyboardModifiers modifiers) {
    const struct {
        Qt::KeyboardModifier qt;
        unsigned bit;
    } bits[] = {{Qt::ShiftModifier, mod_shift},
                {Qt::ControlModifier, mod_ctrl},
                {Qt::AltModifier, mod_alt},
                {Qt::MetaModifier, mod_meta}};
    unsigned held = 0;
    for (const auto &b : bits)
        if (modifiers & b.qt) held |= b.bit;
    return held;
}

// A lone Alt lights the menu bar, which then takes the keys: not while Alt
// is a game key and a set runs.
class menubarstyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation && theapp && theapp->m_running &&
            gamekey(readinput(*theapp).keys, vk_alt, mod_alt))
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    static const int vk_alt = 0x12;
};

void notifyblitter() {
    // The blitter exists before the frame but is initialised only after it
    // is shown; updaterect tolerates that.
    if (theapp && theapp->m_blitter) theapp->m_blitter->updaterect();
}

} // namespace

CMainFrame::CMainFrame(QWidget *parent)
    : QMainWindow(parent), m_view(new videowidget(this)), m_menus(new QMenu(this)),
      m_pointertimer(new QTimer(this)), m_advancetimer(new QTimer(this)) {
    Q_INIT_RESOURCE(vemra);
    setCentralWidget(m_view);
    buildmenu();
    auto *style = new menubarstyle;
    style->setParent(this);
    menuBar()->setStyle(style);
    for (QAction *popup : menuBar()->actions()) {
        if (!popup->menu()) continue;
        m_menus->addMenu(popup->menu());
        // A menu closed by Escape or a click outside it leaves the bar
        // browsing with the keys, unlit, so the next arrow would open a
        // menu again instead of reaching the game: once no menu is open
        // any more, the bar lets the keys go as a second Escape would.
        connect(popup->menu(), &QMenu::aboutToHide, this,
                [this] { QTimer::singleShot(0, this, &CMainFrame::releasemenubar); });
    }
    m_pointertimer->setSingleShot(true);
    m_pointertimer->setInterval(pointertime);
    connect(m_pointertimer, &QTimer::timeout, this, [this] {
        if (m_fullscreen) m_view->setCursor(Qt::BlankCursor);
    });
    // The inputs of the frame shown, while the input display is on.
    m_view->setinputs([] {
        if (!theapp || !emuloaded || !settings::inputdisplay) return QString();
        return QString::fromStdString(inputdisplaytext(theapp->m_heldinputs));
    });
    m_advancetimer->setInterval(20);
    connect(m_advancetimer, &QTimer::timeout, this, &CMainFrame::advancepoll);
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
            QStringList shown;
            for (int i = 0; i < shortcutcount; i++) {
                if (shortcuts[i].id != entry.id) continue;
                keys.append(QKeySequence(shortcuts[i].keys));
                // Either Enter key is one to the player: the first names both.
                bool same = false;
                for (int j = 0; j < i; j++)
                    same = same ||
                           (shortcuts[j].id == entry.id && shortcuts[j].vkey == shortcuts[i].vkey &&
                            shortcutmodifiers(shortcuts[j]) == shortcutmodifiers(shortcuts[i]));
                if (!same) shown << keys.last().toString(QKeySequence::NativeText);
            }
            action->setShortcuts(keys);
            // A menu shows only an action's first key: one with more names
            // them all in its text, after the tab that sets them apart.
            if (shown.size() > 1) action->setText(QString(entry.text) + '\t' + shown.join(", "));
            // On the frame too, so its shortcut works while the menu bar is
            // hidden in fullscreen.
            addAction(action);
            connect(action, &QAction::triggered, this, [this, action] { oncommand(action); });
        }
    }
    // Escape only leaves fullscreen.
    QAction *leave = new QAction(this);
    leave->setObjectName("leavefullscreen");
    leave->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(leave, &QAction::triggered, this, [this] { setfullscreen(false); });
    addAction(leave);
    // The slots show what they hold when the menu opens.
    if (QMenu *slotmenu = qobject_cast<QMenu *>(command(id_emu_slot0)->parent()))
        connect(slotmenu, &QMenu::aboutToShow, this, [this, slotmenu] { showslots(slotmenu); });
    // Sizes that do not fit the screen are not offered.
    if (QMenu *sizes = qobject_cast<QMenu *>(command(id_window_1x)->parent()))
        connect(sizes, &QMenu::aboutToShow, this, &CMainFrame::showsizes);
    showshape();
}

QAction *CMainFrame::command(unsigned id) const {
    return findChild<QAction *>(QString::number(id));
}

void CMainFrame::enablecommand(unsigned id, bool enabled) {
    if (QAction *action = command(id)) action->setEnabled(enabled);
    // Stopped: a pad's frame advance button is polled while a pad is there.
    if (id == id_emu_start && enabled && theapp && theapp->m_pads &&
        !theapp->m_pads->connected().empty())
        m_advancetimer->start();
}

void CMainFrame::checkcommand(unsigned id, bool checked) {
    QAction *action = command(id);
    if (!action) return;
    // Only a checked item is checkable, so unchecked ones show no indicator.
    if (checked) action->setCheckable(true);
    action->setChecked(checked);
    if (!checked) action->setCheckable(false);
    if (id == id_view_inputdisplay) m_view->inputschanged();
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
    if (id == id_view_fullscreen) {
        setfullscreen(!m_fullscreen);
        return;
    }
    if (id >= id_picture_stretch && id <= id_picture_integer) {
        settings::picture = (uint8_t)(id - id_picture_stretch + 1);
        showshape();
        return;
    }
    if (id == id_emu_recordinputs || id == id_emu_playrecording) {
        recordingcommand(id);
        return;
    }
    if (id == id_emu_savestateas || id == id_emu_loadstatefrom) {
        statefilecommand(id);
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
    // A name without an extension gets the one "play recording..." shows.
    if (QFileInfo(path).suffix().isEmpty()) path += ".keys";
    // The buttons say where the recording starts.
    QMessageBox question(QMessageBox::Question, "record inputs",
                         "where does the recording start?\n(from here: with a state saved beside "
                         "the recording)",
                         QMessageBox::NoButton, this);
    QPushButton *fromreset = question.addButton("from a &hard reset", QMessageBox::AcceptRole);
    QPushButton *fromhere = question.addButton("from &here", QMessageBox::AcceptRole);
    question.addButton(QMessageBox::Cancel);
    fromreset->setObjectName("fromreset");
    fromhere->setObjectName("fromhere");
    question.setDefaultButton(fromreset);
    question.exec();
    if (question.clickedButton() != fromreset && question.clickedButton() != fromhere) return;
    startrecording(*theapp, path.toStdString(), question.clickedButton() == fromreset);
}

bool CMainFrame::takesgamekey(int vkey, Qt::KeyboardModifiers modifiers) const {
    if (!theapp) return false;
    // The rewind key, held alone, is the game's as its inputs' keys are
    // (Pause stays the pause key, as for them).
    const int pause = 0x13;
    if (settings::rewind && vkey > 0 && vkey != pause && vkey == settings::rewindkey &&
        !heldmodifiers(modifiers))
        return true;
    // So are the keys of the speeds and of the input display.
    for (uint8_t *key : speedkeys)
        if (vkey > 0 && vkey != pause && vkey == *key && !heldmodifiers(modifiers)) return true;
    return gamekey(readinput(*theapp).keys, vkey, heldmodifiers(modifiers));
}

bool CMainFrame::haskeyboard() const {
    // The menu bar takes the keys while one of its entries is lit, also
    // when it is browsed with keys before any of its menus opens (it keeps
    // the focus after, as the picture takes none).
    return isActiveWindow() && !QApplication::activePopupWidget() &&
           !QApplication::activeModalWidget() && !menuBar()->activeAction();
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event) {
    if (m_placing && watched == static_cast<QObject *>(windowHandle()) &&
        event->type() == QEvent::Expose) {
        // Framed by now: the window manager's borders and title are known.
        m_placing = false;
        fitonscreen();
        notenormal();
    }
    if (m_fullscreen && fullscreenevent(watched, event)) return true;
    // A key reaches the window first, and then each widget it passes.
    if (event->type() == QEvent::KeyPress && watched == static_cast<QObject *>(windowHandle()))
        speedkey(static_cast<QKeyEvent *>(event));
    // While a set runs, a key bound to a game input is the game's: taking the
    // shortcut override for it sends it on as a plain key press. With a
    // modifier that is no game key it stays a shortcut.
    if (event->type() != QEvent::ShortcutOverride || !theapp || !theapp->m_running ||
        !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!takesgamekey(virtualkey(key->key()), key->modifiers())) return false;
    event->accept();
    return true;
}

void CMainFrame::speedkey(const QKeyEvent *key) {
    if (!theapp || !emuloaded || key->isAutoRepeat() || heldmodifiers(key->modifiers()) ||
        !haskeyboard())
        return;
    const int vkey = virtualkey(key->key());
    if (!vkey) return;
    if (vkey == settings::inputdisplaykey) theapp->oncommand(id_view_inputdisplay);
    if (vkey == settings::frameadvancekey && !theapp->m_running) {
        frameadvancepress(*theapp);
        m_advancetimer->start();
    }
}

void CMainFrame::advancepoll() {
    const bool stopped = theapp && emuloaded && !theapp->m_running;
    const bool held = stopped && frameadvancepoll(*theapp);
    if (!held && (!stopped || !theapp->m_pads || theapp->m_pads->connected().empty()))
        m_advancetimer->stop();
}

bool CMainFrame::fullscreenevent(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // The frame's own window, or one inside it: on Wayland the dx blitter's
    // surface takes the pointer over the picture itself.
    QWindow *from = watched->isWindowType() ? static_cast<QWindow *>(watched) : nullptr;
    while (from && from != windowHandle())
        from = from->parent();
    if (type == QEvent::MouseMove && from) {
        // Only a real move: showing and hiding things under the pointer
        // sends moves of their own.
        const QPointF at = static_cast<QMouseEvent *>(event)->globalPosition();
        if (at != m_pointer) showpointer();
        m_pointer = at;
        return false;
    }
    if (type == QEvent::MouseButtonPress) m_altalone = false;
    // A click there reaches no widget, so no context menu event comes of it.
    if (type == QEvent::MouseButtonPress && from && watched != static_cast<QObject *>(from) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        openmenus(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease &&
         type != QEvent::ShortcutOverride) ||
        !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    const QKeyEvent *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat()) return false;
    const bool alt = key->key() == Qt::Key_Alt;
    if (type == QEvent::KeyRelease) {
        if (!alt || !m_altalone) return false;
        // Alt alone opens the menus, unless the game has the key.
        m_altalone = false;
        const bool game =
            theapp && theapp->m_running && takesgamekey(virtualkey(Qt::Key_Alt), Qt::NoModifier);
        if (!game) openmenus(mapToGlobal(QPoint(0, 0)));
        return false;
    }
    // Any other key in between (Alt+Enter, say) was not for the menus.
    m_altalone = alt;
    if (type != QEvent::KeyPress || key->modifiers() != Qt::AltModifier || alt) return false;
    // Alt with a menu's letter opens that menu, as the bar's mnemonics would.
    for (QAction *popup : m_menus->actions()) {
        const QString text = popup->text();
        const int amp = text.indexOf('&');
        if (popup->menu() && amp >= 0 && amp + 1 < text.size() && !key->text().isEmpty() &&
            text[amp + 1].toLower() == key->text()[0].toLower()) {
            openmenus(mapToGlobal(QPoint(0, 0)), popup->menu());
            return true;
        }
    }
    return false;
}

void CMainFrame::releasemenubar() {
    if (QApplication::activePopupWidget() || !menuBar()->activeAction()) return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menuBar(), &escape);
}

void CMainFrame::openmenus(const QPoint &at, QMenu *menu) {
    showpointer();
    // No entry chosen: a chosen popup entry would open its menu at once and
    // take the letters; arrows choose from here.
    (menu ? menu : m_menus)->popup(at);
}

void CMainFrame::showpointer() {
    m_view->unsetCursor();
    if (m_fullscreen)
        m_pointertimer->start();
    else
        m_pointertimer->stop();
}

void CMainFrame::contextMenuEvent(QContextMenuEvent *event) {
    if (!m_fullscreen) {
        QMainWindow::contextMenuEvent(event);
        return;
    }
    openmenus(event->globalPos());
    event->accept();
}

void CMainFrame::showonscreen() {
    fitonscreen();
    m_placing = true;
    // Maximised as it was stored: unmaximised, it has its stored size.
    if (settings::maximized) {
        notenormal();
        showMaximized();
    } else {
        show();
    }
}

void CMainFrame::notenormal() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    m_normalgeometry = geometry();
    // The frame's borders, once the window manager has drawn them: right
    // after fullscreen or before the first show they are not known yet.
    const int left = geometry().x() - x(), top = geometry().y() - y();
    if (left || top) m_normalborders = QPoint(left, top);
    m_normalclient = m_view->size();
}

void CMainFrame::fitonscreen() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    QRect outer = frameGeometry();
    const QScreen *where = QGuiApplication::screenAt(outer.center());
    if (!where) where = QGuiApplication::screenAt(outer.topLeft());
    if (!where) where = screen();
    if (!where) return;
    const QRect available = where->availableGeometry();
    // Too large for the screen with the frame around it: the client area
    // gives way.
    const QSize room = available.size() - (outer.size() - size());
    if (width() > room.width() || height() > room.height())
        resize(std::max(1, std::min(width(), room.width())),
               std::max(1, std::min(height(), room.height())));
    // Where a window cannot place itself (Wayland) the compositor keeps it
    // on the screen.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    outer = frameGeometry();
    // The whole window where it fits; else the title bar's left end.
    const int x = std::clamp(outer.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != outer.topLeft()) move(x, y);
}

void CMainFrame::setclientsize(int cx, int cy) {
    // A size is a window's: fullscreen ends first.
    if (m_fullscreen) setfullscreen(false);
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

int CMainFrame::fitclientsize(int size) const {
    const QScreen *where = screen();
    if (!where) return size;
    // What the frame adds: the window manager's borders and title (known
    // once shown) and the menu bar.
    const QRect available = where->availableGeometry();
    const QSize outer = isVisible() && !m_fullscreen ? frameGeometry().size() : QWidget::size();
    const QSize client = m_fullscreen ? m_windowedclient : m_view->size();
    QSize frame = outer - client;
    if (m_fullscreen) frame = QSize(0, menuBar()->sizeHint().height());
    return ::fitclientsize(size, available.width() - frame.width(),
                           available.height() - frame.height());
}

void CMainFrame::showsizes() {
    for (unsigned id = id_window_1x; id <= id_window_4x; id++) {
        const int size = 256 * (int)(id - id_window_1x + 1);
        command(id)->setVisible(id == id_window_1x || fitclientsize(size) == size);
    }
}

void CMainFrame::showshape() {
    const int shape = shownshape(settings::picture, m_fullscreen);
    for (unsigned id = id_picture_stretch; id <= id_picture_integer; id++)
        checkcommand(id, (int)(id - id_picture_stretch) == shape);
    checkcommand(id_view_fullscreen, m_fullscreen);
    // In a window Escape stays a key like any other.
    if (QAction *leave = findChild<QAction *>("leavefullscreen")) leave->setEnabled(m_fullscreen);
    m_view->setshape(shape);
    notifyblitter();
    m_view->update();
}

void CMainFrame::setfullscreen(bool on) {
    if (on == m_fullscreen) return;
    if (on) {
        // What a close in fullscreen stores; a maximised window goes back
        // by its state, not by this rectangle.
        m_windowedmaximized = isMaximized();
        m_windowedpos = pos();
        m_windowedgeometry = geometry();
        m_windowedclient = m_view->size();
        m_fullscreen = true;
        menuBar()->hide();
        // Maximised stays among the states, so that the window manager keeps
        // the size from before it for the way back.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
        setVisible(true);
        // With no window manager to give the state its size, the window
        // takes the screen it is on itself.
        if (!windowmanaged())
            if (const QScreen *where = screen()) setGeometry(where->geometry());
        activateWindow();
    } else {
        m_fullscreen = false;
        menuBar()->show();
        if (m_windowedmaximized) {
            setWindowState((windowState() & ~(Qt::WindowFullScreen | Qt::WindowMinimized)) |
                           Qt::WindowMaximized);
        } else {
            showNormal();
            // The window's own rectangle, not the frame's position: the
            // frame's borders may not be known again yet.
            setGeometry(m_windowedgeometry);
        }
    }
    m_altalone = false;
    showpointer();
    showshape();
}

void CMainFrame::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // The window manager may end fullscreen itself.
    if (event->type() == QEvent::WindowStateChange && m_fullscreen && !isFullScreen() &&
        !isMinimized())
        setfullscreen(false);
}

void CMainFrame::closeEvent(QCloseEvent *event) {
    if (isVisible()) {
        // The stored position and size are the window's, also in fullscreen;
        // a maximised window's are those it had before, and it is stored as
        // maximised.
        const bool maximized = m_fullscreen ? m_windowedmaximized : isMaximized();
        QSize client = m_fullscreen ? m_windowedclient : m_view->size();
        QPoint place = m_fullscreen ? m_windowedpos : pos();
        if (maximized && m_normalgeometry.isValid()) {
            client = m_normalclient;
            place = m_normalgeometry.topLeft() - m_normalborders;
        }
        settings::maximized = maximized ? 1 : 0;
        settings::w = client.width();
        settings::h = client.height();
        // Wayland tells a window nothing of its place (pos() is only the
        // offset of its own decorations): the stored one is kept.
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            settings::x = place.x();
            settings::y = place.y();
        }
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void CMainFrame::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    notenormal();
    notifyblitter();
}

void CMainFrame::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    notenormal();
    notifyblitter();
}
