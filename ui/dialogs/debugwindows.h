// The debugger's tool windows beside its own: the memory window, the
// breakpoint list, and the strip of step, run and tool buttons under the
// debugger's listing. All of them show the records of debug/debugtools.h
// in the system's fixed-pitch font, sized from its metrics.
#pragma once

#include <QDialog>
#include <QWidget>

#include "debug/debugger.h"
#include "debug/debugtools.h"

class CVemraApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QTreeWidget;

QFont fixedfont();

// The hex and text rows of a memory view; a click selects a byte, and while
// the machine is stopped two hex digits typed change it.
class memorytable : public QWidget {
    Q_OBJECT

  public:
    explicit memorytable(QWidget *parent);
    memview &view() { return m_view; }
    void setediting(bool editing) { m_editing = editing; }
    int selected() const { return m_selected; }
    void select(int offset);
    // The width and height of the rows as the font sets them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void scrolled(int rows);
    void edited();
    void selectionchanged();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    int charwidth() const;
    memview m_view;
    int m_selected = -1; // offset in the space
    int m_pending = -1;  // the first hex digit typed
    bool m_editing = false;
};

class CMemoryDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CMemoryDlg(CVemraApp &app);
    memorytable *table() { return m_table; }
    // Shows the space at index of memspaces() from address (a label or a
    // number, as typed into "go to"); false with the reason in the note.
    bool goto_(const QString &address);
    void setspace(int index);
    // One refresh, as the timer makes once a frame.
    void refresh();

  private:
    void showrange();
    void shownote();

    CVemraApp &m_app;
    std::vector<memspace> m_spaces;
    QComboBox *m_space;
    QLineEdit *m_goto;
    memorytable *m_table;
    QScrollBar *m_scroll;
    QLabel *m_note;
    QTimer *m_timer;
    QString m_error; // the last go to's refusal, shown until the next
};

class CBreakpointsDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CBreakpointsDlg(CVemraApp &app);
    // Adds an entry as typed ("main exec $C23E if a == $20 count 3"); false
    // with the reason in the note.
    bool addentry(const QString &text);
    void removeselected();
    void rebuild();
    QTreeWidget *list() { return m_list; }
    QLabel *note() { return m_note; }

  private:
    void changed();
    // What was wrong with the list's file at its load, in the note.
    void showfileproblem();

    CVemraApp &m_app;
    QTreeWidget *m_list;
    QLineEdit *m_entry;
    QLabel *m_note;
    QTimer *m_timer;
    bool m_building = false;
};

// The debugger window's second row of commands, under its own.
class debuggerstrip : public QWidget {
    Q_OBJECT

  public:
    debuggerstrip(CVemraApp &app, debugger &d, QWidget *parent);
    // The listing line "run to line" goes to; the window sets it on a click.
    int line = -1;
    QLineEdit *tracecount() { return m_tracecount; }
    QCheckBox *tracebothcpus() { return m_both; }
    void showtrace();
    // The window's note under the commands: why a command did nothing.
    void shownote(const std::string &text);

  signals:
    // A command is about to run (the window shows its hint that F1 ends it)
    // and has run: the window shows the view again.
    void starting();
    void ran();

  private:
    CVemraApp &m_app;
    debugger &m_debugger;
    QLineEdit *m_tracecount, *m_tracerange, *m_tracefrom;
    QCheckBox *m_both;
    QPushButton *m_trace;
    QLabel *m_note;
};

// The two windows, one of each, opened (or raised) from the menu and the debugger.
CMemoryDlg *showmemorywindow(CVemraApp &app);
CBreakpointsDlg *showbreakpointlist(CVemraApp &app);
