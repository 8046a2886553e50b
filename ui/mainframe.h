// The main frame: menu 128 as its menu bar, the video surface as its client
// area (the central widget, which only the blitter paints), icon 128. Every
// menu command goes to the application object, except "e&xit", which closes
// the frame; closing the frame ends the program. The commands' shortcuts show
// in the menu; a key bound to a game input is the game's while a set runs,
// alone or with modifiers that are game keys too, and the game's keys come
// from this window only.
//
//     CMainFrame *frame = new CMainFrame;
//     frame->setclientsize(settings::w, settings::h);   // stores w and h
//     frame->show();
//     blitter->init(256, 256, 256, frame->view());
#pragma once

#include <QMainWindow>

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;
class videowidget;

class CMainFrame : public QMainWindow {
    Q_OBJECT

  public:
    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Resizes the frame, keeping its position, so that the client area is
    // cx x cy; stores cx and cy in settings w and h whatever size is granted.
    void setclientsize(int cx, int cy);
    // The menu item of a command id (its objectName is the id as text), or null.
    QAction *command(unsigned id) const;
    void enablecommand(unsigned id, bool enabled);
    void checkcommand(unsigned id, bool checked);
    // The client area, the window the blitters draw into.
    videowidget *view() const { return m_view; }
    // The largest square client area up to size that the available area of
    // the frame's screen holds with the frame (borders, title, menu bar).
    int fitclientsize(int size) const;
    // Fullscreen: borderless on the frame's screen, without the menu bar;
    // leaving puts the window back where it was, at its client size.
    // A maximised window comes back maximised. In fullscreen the pointer
    // hides over the picture while it does not move, and Alt or a right
    // click opens the menus.
    void setfullscreen(bool on);
    bool fullscreen() const { return m_fullscreen; }
    // Shows the frame on the screen it is on: the whole window where it fits
    // (smaller where it does not), else at least its title bar; checked again
    // once the window manager has framed it. The stored place and size
    // change only when the window is stored next.
    void showonscreen();
    // The menus as one popup, which fullscreen opens in place of the bar.
    QMenu *fullscreenmenus() const { return m_menus; }
    // How long the pointer stays over the picture in fullscreen without moving.
    static const int pointertime = 1500;
    // The game's keys come from this window alone: it is active and no menu
    // (nor the menu bar, browsed with keys) or dialog is taking the keyboard.
    bool haskeyboard() const;
    // A press of vkey with these modifiers is a game key's (gamekey).
    bool takesgamekey(int vkey, Qt::KeyboardModifiers modifiers) const;

  signals:
    // The frame has closed, its position and client size stored.
    void closed();

  protected:
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildmenu();
    void oncommand(QAction *action);
    // record inputs... and play recording...: their file and where to start.
    void recordingcommand(unsigned id);
    // save state as... and load state from...: a state file anywhere
    // (statemenu.cpp).
    void statefilecommand(unsigned id);
    // The slot menu: each slot's date and time and a small picture of its
    // frame, or that it is empty (statemenu.cpp).
    void showslots(QMenu *slotmenu);
    // The window sizes that fit, the shape's and fullscreen's check marks,
    // and the shape the blitter draws.
    void showsizes();
    void showshape();
    // The window within the available area of its screen, as showonscreen says.
    void fitonscreen();
    // Fullscreen's menus at the screen point at: all of them, or one.
    void openmenus(const QPoint &at, QMenu *menu = nullptr);
    // The menu bar stops taking the keys once none of its menus is open.
    void releasemenubar();
    // Alt, Alt with a menu's letter, and pointer moves in fullscreen.
    bool fullscreenevent(QObject *watched, QEvent *event);
    void showpointer();
    // The keys of the input display and of frame advance, pressed in this
    // window; and frame advance held, its key or its pad button.
    void speedkey(const QKeyEvent *key);
    void advancepoll();

    videowidget *m_view;
    bool m_fullscreen = false;
    QPoint m_windowedpos;     // the frame's position before fullscreen,
    QRect m_windowedgeometry; // the window's rectangle inside the frame
    QSize m_windowedclient;   // and its client size
    bool m_windowedmaximized = false;
    // The window's place and size while it was last neither maximised nor
    // fullscreen: what a maximised window stores.
    void notenormal();
    QRect m_normalgeometry;
    QPoint m_normalborders;
    QSize m_normalclient;
    bool m_placing = false; // the first expose fits the window on its screen
    QMenu *m_menus;
    QTimer *m_pointertimer;
    QTimer *m_advancetimer;  // polls frame advance while it is held or a pad is there
    QPointF m_pointer;       // where the pointer last moved to
    bool m_altalone = false; // Alt is down, with no other key or click since
};
