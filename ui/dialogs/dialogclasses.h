// The dialog classes behind the entry points of dialogs.h: the modeless
// debugger and messages windows and the modal settings, ROM viewer and about
// dialogs. Each control carries its template id as objectName ("1003"), and
// the arrangement follows the templates' dialog units, scaled by the metrics
// of the desktop's default font at 8 points.
//
// The modeless windows never delete themselves: their OK, Cancel and close
// box hide them and then, from the event loop, ask the application to toggle,
// which deletes the object outside any of its own event handlers.
#pragma once

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QUrl>

#include "debug/debugger.h"
#include "host/vemra.h"
#include "ui/logic/uilogic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QTimer;
class QTreeWidget;

// Dialog units of a font: x = du * cx / 4, y = du * cy / 8 pixels.
struct dialogunits {
    int cx; // average width of the letters
    int cy; // line height
    QRect rect(int x, int y, int w, int h) const;
    QSize size(int w, int h) const;
};
QFont dialogfont();
dialogunits unitsof(const QFont &font);
// The system's fixed-pitch font at the size of font.
QFont fixedpitchfont(const QFont &font);

// Bitmap resources 133 (33 x 16, two images), 134 and 135 (12 x 12).
QPixmap dialogbitmap(int id);

// Draws the debugger's listing lines, whose fields are set apart by tabs,
// at tab stops measured from the listing's font.
class listingdelegate : public QStyledItemDelegate {
  public:
    listingdelegate(const QFont &font, const dialogunits &du, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // How a line is laid out within its row, textmargin pixels in.
    const QTextOption &layout() const { return m_layout; }
    static const int textmargin = 2;

  private:
    QTextOption m_layout;
};

// The debugger's hint while a step or a break runs (objectName "runhint").
extern const char runhinttext[];

class debuggerstrip;

class CDebuggerDlg : public QDialog, public debuggerview {
    Q_OBJECT

  public:
    explicit CDebuggerDlg(CVemraApp &app);
    ~CDebuggerDlg() override;

    // Rebuilds the register panel and the listing and writes all four texts
    // to the controls, replacing what has been typed into the fields.
    void refreshview() override;
    // Shows the tab of the CPU a breakpoint or watchpoint stopped.
    void showstop(int cpu) override;

    debugger &state() { return m_debugger; }
    debuggerstrip *strip() { return m_strip; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

  public slots:
    void reject() override; // the Cancel command (Escape)

  private:
    // Runs step or break with the hint that F1 ends them.
    bool runcommand(bool (*command)(debugger &, desktop &));
    void readfields();
    void showview();
    void okcommand();
    void closewindow();
    void addstrip();

    CVemraApp &m_app;
    debugger m_debugger;
    QPixmap m_uparrow, m_downarrow;
    QTabBar *m_tabs;
    QListWidget *m_list;
    QLabel *m_regpanel;
    QLabel *m_runhint;
    QLineEdit *m_jumpfield, *m_stepfield, *m_breakfield;
    bool m_shownloaded = false; // the view last shown had its romset loaded
    debuggerstrip *m_strip = nullptr;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class CMessagesDlg : public QDialog, public messagesview {
    Q_OBJECT

  public:
    explicit CMessagesDlg(CVemraApp &app);

    // Appends without selecting the line; scrolls to it only when the list
    // showed the end.
    void addline(const char *text) override;

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  public slots:
    void reject() override;

  private:
    void closewindow();

    CVemraApp &m_app;
    QListWidget *m_list = nullptr;
};

class CSettingsDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CSettingsDlg(CVemraApp &app, QWidget *parent = nullptr);

    // The combo box's entry, or -1 once text was typed into its field.
    int selectedblitter() const;

  public slots:
    void accept() override; // OK

  private:
    CVemraApp &m_app;
    QCheckBox *m_check;
    QCheckBox *m_rewind;
    QComboBox *m_combo;
    int m_limitfps = 0;
    bool m_typed = false;
};

class CRomViewerDlg : public QDialog {
    Q_OBJECT

  public:
    CRomViewerDlg(const romset *const *romsets, QWidget *parent = nullptr);

  private:
    const romset *const *m_romsets;
    QTreeWidget *m_tree;
};

// The input dialog: the nine inputs with their keys and pad buttons. A key
// (or pad button) is captured for the chosen input; OK hands the bindings to
// the application, Cancel drops them.
class CInputDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CInputDlg(CVemraApp &app, QWidget *parent = nullptr);
    ~CInputDlg() override;

    const inputbindings &bindings() const { return m_bindings; }

  public slots:
    void accept() override;
    void reject() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    int currentinput() const;
    void begincapture(bool pad);
    void endcapture();
    void pollpads();
    void showbindings();
    void showpads();

    CVemraApp &m_app;
    inputbindings m_bindings;
    QTreeWidget *m_list;
    QPushButton *m_setkey, *m_setpad;
    QLabel *m_note;
    QTimer *m_padtimer;
    QLabel *m_padlist;
    QTimer *m_padlisttimer;
};

// The DIP switch dialog: both banks of the loaded set, eight switches each,
// with the set's defaults; OK stores them through the DIP store.
class CDipDlg : public QDialog {
    Q_OBJECT

  public:
    CDipDlg(CVemraApp &app, const dipbanks &banks, QWidget *parent = nullptr);

    // The switches as the dialog shows them, bit n for switch n + 1.
    uint8_t switches(int bank) const;

  public slots:
    void accept() override;

  private:
    void setswitches(uint8_t bank1, uint8_t bank2);
    void showvalues();

    CVemraApp &m_app;
    dipbanks m_banks;
    QCheckBox *m_checks[2][8] = {};
    QLabel *m_values[2] = {};
};

// A static text that links: drawn in m_color, underlined while the pointer is
// over it, and clicked() when it is clicked.
class CLinkStatic : public QLabel {
    Q_OBJECT

  public:
    explicit CLinkStatic(QWidget *parent = nullptr);

    QColor m_color = QColor(0, 0, 0);
    int m_hover = 0;
    QWidget *m_parent = nullptr; // redrawn with the link; set by the owner

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    void sethover(int hover);

    QFont m_font;
};

// The link's text, and the README it opens: the one installed with the
// program in programdir, else the source tree's, else where the build put
// the documentation folder.
extern const char documentationtext[];
QString documentationfile(const QString &programdir);

class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    // What clicking the link opens.
    QUrl target() const { return m_target; }

  private:
    void openlink();

    CLinkStatic *m_link;
    QUrl m_target;
    QString m_version;
    QLabel *m_versionlabel;
};

// The main frame, owner of the modal dialogs; null when there is none.
QWidget *mainframewidget();
// Gives a modeless window the main frame's icon and, before it is shown,
// a place beside the main frame (and the other open windows) on its screen
// rather than over it.
void besidemainframe(QWidget *window);
// The one window of its kind held in held: made (beside the main frame,
// deleted when closed or when the program ends) where there is none, then
// shown and raised.
template <class window> window *showone(QPointer<window> &held, CVemraApp &app) {
    if (!held) {
        held = new window(app);
        held->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, held.data(), &QObject::deleteLater);
        besidemainframe(held);
    }
    held->show();
    held->raise();
    return held;
}
