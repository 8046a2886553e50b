// The viewers beside the debugger: the video viewer (characters, sprite
// images, the character layer, the sprites, the background, the palette),
// the call stack, the watch list and memory search with export. They show
// the records of debug/videoview.h, callstack.h, watchlist.h and
// memsearch.h, laid out by Qt's layouts from the font in use, and follow the
// machine once a frame only while they are open.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>

#include "debug/debugger.h"
#include "debug/watchlist.h"

class CVemraApp;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class QTreeWidget;
class debuggerstrip;

// An image of palette indices shown at a whole zoom, reporting the pixel
// under the pointer and clicks, with boxes drawn over it.
class pixelview : public QWidget {
    Q_OBJECT

  public:
    pixelview(QWidget *parent, int width, int height, int zoom);
    void setimage(const QImage &image) {
        m_image = image;
        update();
    }
    const QImage &image() const { return m_image; }
    // Boxes in image pixels; the chosen one stands out.
    void setboxes(const std::vector<QRect> &boxes, int chosen);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void hovered(int x, int y); // -1, -1: the pointer left
    void clicked(int x, int y);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    QPoint pixelat(const QPointF &at) const;
    QImage m_image;
    int m_zoom;
    std::vector<QRect> m_boxes;
    int m_chosen = -1;
};

class CVideoDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CVideoDlg(CVemraApp &app);
    // One refresh of the part shown, as the timer makes once a frame.
    void refresh();
    QTabWidget *tabs() { return m_tabs; }
    // The text below the part shown: what lies under the pointer.
    QLabel *note() { return m_note; }
    // What a hover or a click at image pixel x, y of the part shown says
    // and does: the note, and for a click the memory window at its bytes.
    void hover(int x, int y);
    void choose(int x, int y);
    QTreeWidget *spritelist() { return m_sprites; }

  private:
    QImage picture(const uint8_t *indices, int width, int height, bool graphics) const;
    void showbytes(const std::string &space, uint32_t offset);

    CVemraApp &m_app;
    QTabWidget *m_tabs;
    QComboBox *m_colours, *m_page;
    pixelview *m_characters, *m_spriteimages, *m_layer, *m_spritepicture, *m_background, *m_tiles;
    QTreeWidget *m_sprites, *m_palette;
    QLabel *m_note, *m_bginfo;
    QTimer *m_timer;
    int m_chosensprite = -1;
};

class CCallStackDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CCallStackDlg(CVemraApp &app);
    // Follows the debugger's tab while it is open, unless the box was
    // changed since the tab last changed.
    void refresh();
    void setcpu(int cpu);
    QTreeWidget *list() { return m_list; }
    // The listing of the debugger (opened when it is not) at frame index's code.
    void showcode(int index);

  private:
    CVemraApp &m_app;
    QComboBox *m_cpu;
    QTreeWidget *m_list;
    QLabel *m_note;
    QTimer *m_timer;
    std::vector<uint16_t> m_code;
    int m_debuggercpu = -2; // the debugger's tab when last looked at (-1: closed)
};

class CWatchDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CWatchDlg(CVemraApp &app);
    // Adds a watch as typed ("[credits]", "sound w[$0010]"); false with the
    // reason in the note.
    bool addentry(const QString &text);
    void removeselected();
    // Reads the values again when the machine has moved since the last time.
    void refresh();
    QTreeWidget *list() { return m_list; }
    QLabel *note() { return m_note; }
    static watchlist &watches();

  private:
    void follow();
    void rebuild();
    void store();

    CVemraApp &m_app;
    QTreeWidget *m_list;
    QLineEdit *m_entry;
    QLabel *m_note;
    QTimer *m_timer;
    std::string m_moved; // where the machine was at the last refresh
};

class CFindDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CFindDlg(CVemraApp &app);
    // Finds the pattern in the chosen space from after the last place found
    // (before it, going back); shows it in the memory window.
    bool find(bool forward);
    void setspace(int index);
    // Saves the range to path: the bytes, or the listing with its labels.
    bool exportbytes(const QString &path);
    bool exportlisting(const QString &path);
    QLineEdit *pattern() { return m_pattern; }
    QLineEdit *range() { return m_range; }
    QLabel *note() { return m_note; }

  private:
    bool readrange(uint32_t *first, uint32_t *last);

    CVemraApp &m_app;
    QComboBox *m_space;
    QLineEdit *m_pattern, *m_range;
    QLabel *m_note;
    QWidget *m_listing;
    long m_found = -1;
};

// The windows, one of each, opened (or raised) from the menu and the debugger.
CVideoDlg *showvideoviewer(CVemraApp &app);
CCallStackDlg *showcallstack(CVemraApp &app);
CWatchDlg *showwatchlist(CVemraApp &app);
CFindDlg *showfind(CVemraApp &app);

// The debugger strip's row of viewers and the step back: video..., call
// stack..., watches..., find..., frame back, back to stop. A step back shows
// the machine through the strip's ran().
QBoxLayout *viewerbuttons(CVemraApp &app, debugger &d, debuggerstrip *strip);
