/*
 * Implements the debugging windows that watch the running machine: a viewer of the video hardware,
 * a call stack, a watch list and a search and export window, plus the row of buttons that opens
 * them. The first three poll the machine on a timer once a frame and rewrite only the texts that
 * differ, so selection and scrolling survive. The search window acts on request only. Clicks lead
 * onwards: showbytes and find open the memory window at an address, and showcode moves the
 * debugger. The watch list lives outside its window, in file-level state tied to the current
 * romset, and is stored after each change.
 */
#include "ui/dialogs/viewerwindows.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "debug/callstack.h"
#include "debug/debugtools.h"
#include "debug/memsearch.h"
#include "debug/stepback.h"
#include "debug/videoview.h"
#include "host/log.h"
#include "host/vemra.h"
#include "ui/dialogs/debugwindows.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

namespace {

// The board's frame rate: the windows follow the machine once a frame.
const int frameinterval = 1000 / 57;

// A push button in a dialog is auto-default unless told otherwise, and Return would then press it.
// With both flags off, Return in the pattern or watch field runs only the field's own
// returnPressed handler.
QPushButton *toolbutton(QWidget *parent, const char *name, const QString &text) {
    QPushButton *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel *notelabel(QWidget *parent, const char *name) {
    QLabel *l = new QLabel(parent);
    l->setObjectName(name);
    // The notes carry error messages and text from the machine; as plain text, a '<' in them is
    // not taken for markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(fixedfont());
    return l;
}

// Pads to at least the given digits and never cuts: hex(0x1F, 4) is "$001F", while hex(0x12345, 4)
// keeps all five digits.
QString hex(unsigned value, int digits) {
    return "$" + QString::number(value, 16).toUpper().rightJustified(digits, '0');
}

QTreeWidget *listof(QWidget *parent, const char *name, const QStringList &headers) {
    QTreeWidget *t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setFont(fixedfont());
    t->setRootIsDecorated(false);
    t->setColumnCount(int(headers.size()));
    t->setHeaderLabels(headers);
    // No section stretches, so each column is as wide as its contents and fitlist can add the
    // widths up.
    t->header()->setStretchLastSection(false);
    t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return t;
}

// A list as wide as its columns and rows high, in its own font.
void fitlist(QTreeWidget *t, int rows) {
    int widths = 0;
    for (int c = 0; c < t->columnCount(); c++) {
        t->resizeColumnToContents(c);
        // The larger of the two counts, so that a header title wider than the cells below it still
        // fits.
        widths += qMax(t->header()->sectionSize(c), t->header()->sectionSizeHint(c));
    }
    // Besides the columns the widget needs its frame on both sides, the width of a vertical scroll
    // bar and a few pixels to spare. Without them a horizontal scroll bar could appear.
    int frame =
        2 * t->frameWidth() + t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t) + 4;
    // The minimum only grows. A value that gets shorter from one frame to the next does not make
    // the window shrink and jump.
    if (t->minimumWidth() < widths + frame) t->setMinimumWidth(widths + frame);
    int line = QFontMetrics(t->font()).lineSpacing() + 4;
    t->setMinimumHeight(qMax(t->minimumHeight(), line * rows + t->header()->sizeHint().height()));
}

// The colours of a part: the palette as the board shows it, or gray levels
// of the pixel values (so that a character in colours the palette leaves
// black still shows).
QRgb colourof(unsigned index, bool gray) {
    if (gray) {
        // Uses the low three bits, spread over 0 to 255: value 3 gives 3 * 255 / 7 = 109 and value
        // 7 gives 255. Index 8 comes out black like index 0.
        unsigned v = (index & 7) * 255 / 7;
        return qRgb(int(v), int(v), int(v));
    }
    // The mask keeps the lookup within sixteen colours, and the OR makes the pixel opaque.
    return 0xFF000000u | shownpalette[index & 15];
}

// Where the machine is: a watch is read again only when this changed.
std::string whereabouts(const CVemraApp &app) {
    char text[96];
    // The text joins whether a romset is loaded, the frame and scanline, both cycle counters and
    // the main program counter. Comparing two such strings therefore tells a single step apart as
    // well as a whole frame.
    snprintf(text, sizeof text, "%d %u %u %u %u %u", emuloaded ? 1 : 0, app.m_framecount,
             unsigned(app.m_scanline), maincpu.cycles, soundcpu.cycles, unsigned(maincpu.pc));
    return text;
}

// Looks a memory space up by its exact name in a fresh list and returns its position, the index
// that setspace takes; -1 when there is no such space.
int spaceindex(const std::string &name) {
    std::vector<memspace> spaces = memspaces();
    for (size_t i = 0; i < spaces.size(); i++)
        if (spaces[i].name == name) return int(i);
    return -1;
}

} // namespace

// ---- an image of palette indices ----

pixelview::pixelview(QWidget *parent, int width, int height, int zoom)
    : QWidget(parent), m_image(width, height, QImage::Format_RGB32), m_zoom(zoom) {
    // A new QImage holds undefined pixels, so it is blackened in case it is painted before the
    // first setimage.
    m_image.fill(Qt::black);
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Boxes are in image pixels and are scaled when painted. The chosen value is an index into the
// vector; -1 matches no box, so none is highlighted.
void pixelview::setboxes(const std::vector<QRect> &boxes, int chosen) {
    m_boxes = boxes;
    m_chosen = chosen;
    update();
}

// Together with the fixed size policy this is the widget's exact size in a layout: 256 pixels at
// zoom 2 make 512.
QSize pixelview::sizeHint() const { return m_image.size() * m_zoom; }

void pixelview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawImage(QRect(QPoint(0, 0), m_image.size() * m_zoom), m_image);
    for (size_t i = 0; i < m_boxes.size(); i++) {
        const QRect &b = m_boxes[i];
        painter.setPen(QPen(int(i) == m_chosen ? QColor(255, 60, 60) : QColor(60, 220, 255), 1));
        // A one-pixel pen draws a rectangle one pixel wider and higher than the size given, hence
        // the - 1: a 16-pixel box at zoom 2 passes 31 and covers exactly 32 screen pixels.
        painter.drawRect(b.x() * m_zoom, b.y() * m_zoom, b.width() * m_zoom - 1,
                         b.height() * m_zoom - 1);
    }
}

// Turns a widget position into an image pixel: x = 37.5 at zoom 2 becomes 37 / 2 = 18. A position
// beyond the picture gives (-1, -1), which the callers recognise by the negative x.
QPoint pixelview::pixelat(const QPointF &at) const {
    int x = int(at.x()) / m_zoom, y = int(at.y()) / m_zoom;
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return QPoint(-1, -1);
    return QPoint(x, y);
}

// Passes positions off the picture on as -1, and CVideoDlg::hover clears its note on that; a press
// off the picture is dropped instead.
void pixelview::mouseMoveEvent(QMouseEvent *event) {
    QPoint p = pixelat(event->position());
    emit hovered(p.x(), p.y());
}

void pixelview::mousePressEvent(QMouseEvent *event) {
    QPoint p = pixelat(event->position());
    if (p.x() >= 0) emit clicked(p.x(), p.y());
}

// No further move event arrives once the mouse is outside, so the note has to be cleared from
// here.
void pixelview::leaveEvent(QEvent *) { emit hovered(-1, -1); }

// ---- the video viewer ----

namespace {

// The values are compared with the tab widget's currentIndex, so their order must be that of the
// addTab calls in the constructor. A tab added or moved there has to be added or moved here too.
enum {
    tab_characters,
    tab_spriteimages,
    tab_layer,
    tab_sprites,
    tab_background,
    tab_palette,
    tab_tiles
};

QWidget *page(QWidget *parent, std::initializer_list<QWidget *> widgets) {
    QWidget *p = new QWidget(parent);
    QVBoxLayout *l = new QVBoxLayout(p);
    for (QWidget *w : widgets)
        l->addWidget(w, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch takes up the spare height, which keeps the widgets together at the top of the
    // page.
    l->addStretch(1);
    return p;
}

} // namespace

CVideoDlg::CVideoDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("video");
    setObjectName("videoviewer");
    setFont(dialogfont());
    followset(debugtools, app);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("videotabs");
    // 32 x 32 characters, 16 x 16 sprites or tiles, the 256 x 256 picture.
    m_characters = new pixelview(this, 256, 256, 2);
    m_characters->setObjectName("characters");
    m_spriteimages = new pixelview(this, 256, 256, 2);
    m_spriteimages->setObjectName("spriteimages");
    m_layer = new pixelview(this, 256, 256, 2);
    m_layer->setObjectName("characterlayer");
    m_spritepicture = new pixelview(this, 256, 256, 2);
    m_spritepicture->setObjectName("spritepicture");
    m_background = new pixelview(this, 256, 256, 2);
    m_background->setObjectName("background");
    m_tiles = new pixelview(this, 256, 256, 2);
    m_tiles->setObjectName("tiles");
    m_sprites = listof(this, "spritelist", {"sprite", "on", "code", "v", "h", "mirror", "at"});
    m_palette = listof(this, "palettelist", {"colour", "address", "written", "shows", ""});
    m_bginfo = notelabel(this, "bginfo");
    m_page = new QComboBox(this);
    m_page->setObjectName("bgpage");
    // Entry 0 follows the hardware, so page p sits at index p + 1. refresh, hover and choose all
    // subtract that one again.
    m_page->addItem("the page shown");
    for (int p = 0; p < 8; p++)
        m_page->addItem(QString("page %1").arg(p));
    QWidget *backgroundpage = new QWidget(this);
    {
        QVBoxLayout *l = new QVBoxLayout(backgroundpage);
        QHBoxLayout *top = new QHBoxLayout;
        top->addWidget(new QLabel("map:", backgroundpage));
        top->addWidget(m_page);
        top->addStretch(1);
        l->addLayout(top);
        l->addWidget(m_bginfo);
        l->addWidget(m_background, 0, Qt::AlignLeft);
        l->addStretch(1);
    }
    QWidget *tilepage = page(this, {m_tiles});
    QWidget *spritepage = new QWidget(this);
    {
        QHBoxLayout *l = new QHBoxLayout(spritepage);
        l->addWidget(m_spritepicture, 0, Qt::AlignTop);
        l->addWidget(m_sprites, 1);
    }
    m_tabs->addTab(page(this, {m_characters}), "characters");
    m_tabs->addTab(page(this, {m_spriteimages}), "sprite images");
    m_tabs->addTab(page(this, {m_layer}), "character layer");
    m_tabs->addTab(spritepage, "sprites");
    m_tabs->addTab(backgroundpage, "background");
    m_tabs->addTab(page(this, {m_palette}), "palette");
    m_tabs->addTab(tilepage, "tiles");
    m_colours = new QComboBox(this);
    m_colours->setObjectName("videocolours");
    m_colours->addItems({"current palette", "gray levels"});
    m_note = notelabel(this, "videonote");

    QHBoxLayout *top = new QHBoxLayout;
    top->addWidget(new QLabel("colours:", this));
    top->addWidget(m_colours);
    top->addStretch(1);
    QVBoxLayout *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_tabs, 1);
    all->addWidget(m_note);

    for (pixelview *v :
         {m_characters, m_spriteimages, m_layer, m_spritepicture, m_background, m_tiles}) {
        connect(v, &pixelview::hovered, this, [this](int x, int y) { hover(x, y); });
        connect(v, &pixelview::clicked, this, [this](int x, int y) { choose(x, y); });
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // The note describes a pixel of the tab being left and would be wrong on the new one.
        m_note->clear();
        refresh();
    });
    connect(m_colours, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { refresh(); });
    connect(m_page, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { refresh(); });
    // Also runs when choose selects a row from a click in the picture, so both ways of picking a
    // sprite end in the same highlighted box.
    connect(m_sprites, &QTreeWidget::currentItemChanged, this, [this] {
        m_chosensprite = m_sprites->indexOfTopLevelItem(m_sprites->currentItem());
        refresh();
    });
    connect(m_sprites, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        int k = m_sprites->indexOfTopLevelItem(item);
        // The entries lie 128 bytes apart from 0x1000 on: row 3 leads to 0x1000 + 0x180 = 0x1180.
        if (k >= 0) showbytes("main cpu", 0x1000 + 128 * unsigned(k));
    });
    connect(m_palette, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        int i = m_palette->indexOfTopLevelItem(item);
        if (i >= 0) showbytes("palette", unsigned(i));
    });
    // The lists take their widest rows before the window is first sized.
    refresh();
    // refresh fills only the tab in front, so each one is visited once. Otherwise the sprite and
    // palette lists would still be empty when fitlist measures them below.
    for (int t = 0; t < m_tabs->count(); t++) {
        m_tabs->setCurrentIndex(t);
        refresh();
    }
    m_tabs->setCurrentIndex(0);
    fitlist(m_sprites, 8);
    fitlist(m_palette, 16);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start(frameinterval);
}

// Turns one byte per pixel, row after row, into an image; indices must hold width * height bytes.
// Gray levels apply only when graphics is true, so the composed sprite and background pictures
// always use the palette.
QImage CVideoDlg::picture(const uint8_t *indices, int width, int height, bool graphics) const {
    QImage image(width, height, QImage::Format_RGB32);
    const bool gray = graphics && m_colours->currentIndex() == 1;
    for (int y = 0; y < height; y++) {
        // Format_RGB32 stores four bytes to a pixel, so a scan line can be written as an array of
        // QRgb.
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; x++)
            line[x] = colourof(indices[y * width + x], gray);
    }
    return image;
}

// Redraws the visible tab only, since this runs every frame. The latches are read once at the top,
// so that everything drawn in one pass uses the same values.
void CVideoDlg::refresh() {
    followset(debugtools, m_app);
    const videolatches l = readvideolatches();
    std::vector<uint8_t> sheet(256 * 256), upright16(256), upright8(64);
    uint8_t image[256];
    // A sheet of n x n items, items across, each turned upright.
    auto putitem = [&](unsigned i, unsigned n, unsigned across, const uint8_t *item) {
        // Items fill the sheet from left to right, then downwards: character 33 with n = 8 and 32
        // across goes to x0 = 8, y0 = 8. There is no bounds check, so the item count must fit the
        // 256 x 256 sheet: at most 1024 of the small items or 256 of the large ones.
        unsigned x0 = (i % across) * n, y0 = (i / across) * n;
        for (unsigned r = 0; r < n; r++)
            for (unsigned c = 0; c < n; c++)
                sheet[(y0 + r) * 256 + x0 + c] = item[r * n + c];
    };
    switch (m_tabs->currentIndex()) {
    case tab_characters:
        for (unsigned code = 0; code < charactercount; code++) {
            characterimage(code, image);
            // The decoded image is turned for display before it is copied; image itself has room
            // for the largest item, 16 x 16.
            upright(image, 8, upright8.data());
            putitem(code, 8, 32, upright8.data());
        }
        m_characters->setimage(picture(sheet.data(), 256, 256, true));
        break;
    case tab_spriteimages:
        for (unsigned code = 0; code < spritecount; code++) {
            spriteimage(code, 0, image);
            upright(image, 16, upright16.data());
            putitem(code, 16, 16, upright16.data());
        }
        m_spriteimages->setimage(picture(sheet.data(), 256, 256, true));
        break;
    case tab_tiles:
        for (unsigned tile = 0; tile < tilecount; tile++) {
            tileimage(tile, image);
            upright(image, 16, upright16.data());
            putitem(tile, 16, 16, upright16.data());
        }
        m_tiles->setimage(picture(sheet.data(), 256, 256, true));
        break;
    case tab_layer: {
        // The character layer alone, upright, with the ring it never draws.
        std::vector<uint8_t> layer(256 * 256, 0);
        // Walks the cells in memory order; cellat supplies the row and column where each one
        // appears on the upright screen. Cells that are not drawn are painted as index 0 rather
        // than with their character.
        for (unsigned i = 0; i < 1024; i++) {
            cellinfo c = cellat(i, l);
            characterimage(c.code, image);
            upright(image, 8, upright8.data());
            for (int r = 0; r < 8; r++)
                for (int x = 0; x < 8; x++)
                    layer[size_t((c.row * 8 + r) * 256 + c.column * 8 + x)] =
                        c.drawn ? upright8[size_t(r * 8 + x)] : 0;
        }
        m_layer->setimage(picture(layer.data(), 256, 256, true));
        std::vector<QRect> ring;
        // Marks the area inside the outermost characters: the box leaves a border of 8 pixels on
        // each side of the 256.
        ring.push_back(QRect(8, 8, 240, 240));
        m_layer->setboxes(ring, -1);
        break;
    }
    case tab_sprites: {
        std::vector<uint8_t> buffer, shown(256 * 256);
        // The composed buffer is in the board's own orientation, so it is turned before it is
        // shown. The boxes drawn over it use row and column as spriteat gives them.
        composepicture(l, &buffer);
        upright(buffer.data(), 256, shown.data());
        m_spritepicture->setimage(picture(shown.data(), 256, 256, false));
        std::vector<QRect> boxes;
        for (unsigned k = 0; k < 8; k++) {
            spriteinfo s = spriteat(k, l);
            // A sprite that is off still takes a place, with an empty rectangle, so that box k,
            // list row k and m_chosensprite go on meaning the same sprite.
            boxes.push_back(s.on ? QRect(s.column, s.row, 16, 16) : QRect());
            // Rows are made on the first pass and reused afterwards. Rebuilding the list each
            // frame would lose the selection.
            QTreeWidgetItem *item = m_sprites->topLevelItem(int(k));
            if (!item) item = new QTreeWidgetItem(m_sprites);
            const QString texts[] = {QString::number(k),
                                     s.on ? "on" : "off",
                                     hex(s.code, 2),
                                     hex(s.v, 2),
                                     hex(s.h, 2),
                                     QString::fromStdString(mirrortext(s.mirror)),
                                     QString("%1,%2").arg(s.row).arg(s.column)};
            for (int c = 0; c < 7; c++)
                if (item->text(c) != texts[c]) item->setText(c, texts[c]);
        }
        m_spritepicture->setboxes(boxes, m_chosensprite);
        break;
    }
    case tab_background: {
        backgroundinfo b = backgroundat(l);
        // Index 0, or no selection at all, follows the page the hardware shows; index 3 means page
        // 2. The info line below keeps naming the hardware's own page, whichever one is drawn.
        unsigned shownpage =
            m_page->currentIndex() <= 0 ? b.page : unsigned(m_page->currentIndex() - 1);
        std::vector<uint8_t> buffer, shown(256 * 256);
        pageimage(shownpage, l, &buffer);
        upright(buffer.data(), 256, shown.data());
        m_background->setimage(picture(shown.data(), 256, 256, false));
        QString text = QString("bgctrl %1: background %2, offset %3, bank %4: page %5 shown")
                           .arg(hex(l.bgctrl, 2))
                           .arg(b.on ? "on" : "off")
                           .arg(b.offset)
                           .arg(b.bank ? 1 : 0)
                           .arg(b.page);
        if (m_bginfo->text() != text) m_bginfo->setText(text);
        break;
    }
    case tab_palette:
        for (unsigned i = 0; i < 16; i++) {
            colourinfo c = colourat(i);
            QTreeWidgetItem *item = m_palette->topLevelItem(int(i));
            if (!item) item = new QTreeWidgetItem(m_palette);
            const QString texts[] = {
                QString::number(i), hex(c.address, 4), hex(c.written, 2),
                "#" + QString::number(c.rgb, 16).toUpper().rightJustified(6, '0'), "      "};
            for (int col = 0; col < 5; col++)
                if (item->text(col) != texts[col]) item->setText(col, texts[col]);
            // The fifth column holds only blanks and serves as a swatch of the colour.
            item->setBackground(4, QColor::fromRgb(0xFF000000u | c.rgb));
        }
        break;
    }
}

// Describes what lies under the mouse, working back from the pixel to the item with the same
// layout refresh used to draw it. If a sheet's arrangement changes, this method and choose must
// change with it. The arguments are image pixels, and a negative x means that the mouse has left
// the picture.
void CVideoDlg::hover(int x, int y) {
    if (x < 0) {
        m_note->clear();
        return;
    }
    const videolatches l = readvideolatches();
    QString text;
    switch (m_tabs->currentIndex()) {
    case tab_characters: {
        // The sheet has 32 characters to a row: pixel (20, 9) is in row 1, column 2, so the code
        // is 1 * 32 + 2 = 34, shown as $022.
        unsigned code = unsigned(y / 8 * 32 + x / 8);
        text = "character " + hex(code, 3) + "  " +
               QString::fromStdString(characterbytes(code).text());
        break;
    }
    case tab_spriteimages: {
        // Sixteen images of 16 pixels to a row: pixel (40, 20) gives 1 * 16 + 2 = 18, shown as
        // $12.
        unsigned code = unsigned(y / 16 * 16 + x / 16);
        text = "sprite " + hex(code, 2) + "  " + QString::fromStdString(spritebytes(code).text());
        break;
    }
    case tab_tiles: {
        unsigned tile = unsigned(y / 16 * 16 + x / 16);
        text = "tile " + hex(tile, 2) + "  " + QString::fromStdString(tilebytes(tile).text());
        break;
    }
    case tab_layer: {
        // The screen position is first turned into a cell index, because cells are not looked up
        // by row and column directly; the latches take part in that conversion.
        cellinfo c = cellat(cellindexat(y / 8, x / 8, l), l);
        // The cell's two bytes, then the character it draws and where that lies.
        text = QString("cell %1 (row %2, column %3)  video RAM %4  colour RAM %5  code %6%7")
                   .arg(c.index)
                   .arg(c.row)
                   .arg(c.column)
                   .arg(hex(c.video, 4))
                   .arg(hex(c.colour, 4))
                   .arg(hex(c.code, 3))
                   .arg(c.drawn ? "  " + QString::fromStdString(characterbytes(c.code).text())
                                : "  not drawn");
        break;
    }
    case tab_sprites: {
        // Searches from sprite 7 down, so where sprites overlap the highest number is reported.
        // choose uses the same order, which keeps the note and the click on the same sprite.
        for (int k = 7; k >= 0; k--) {
            spriteinfo s = spriteat(unsigned(k), l);
            // The lower edges are included and the upper ones are not: a sprite at column 32
            // covers x from 32 to 47. The comparison does not wrap around the picture's edge.
            if (s.on && x >= s.column && x < s.column + 16 && y >= s.row && y < s.row + 16) {
                text = QString("sprite %1  code %2  at %3  ")
                           .arg(k)
                           .arg(hex(s.code, 2))
                           .arg(hex(s.address, 4)) +
                       QString::fromStdString(spritebytes(s.code).text());
                break;
            }
        }
        break;
    }
    case tab_background: {
        backgroundinfo b = backgroundat(l);
        unsigned p = m_page->currentIndex() <= 0 ? b.page : unsigned(m_page->currentIndex() - 1);
        // The upright pixel back in the buffer: row = column, column = 255 - row.
        int br = x, bc = 255 - y;
        // The latches shift where the map's tiles land, so the tile cannot be had by dividing the
        // coordinates. Each of the 256 places is tried until one contains the pixel; if none does,
        // the text stays empty.
        for (unsigned j = 0; j < 256; j++) {
            int tr = 0, tc = 0;
            tileplace(j, l, &tr, &tc);
            if (br >= tr && br < tr + 16 && bc >= tc && bc < tc + 16) {
                unsigned t = maptile(p, j);
                text = QString("page %1 tile %2 = %3  %4  ")
                           .arg(p)
                           .arg(j)
                           .arg(hex(t, 2))
                           .arg(QString::fromStdString(mapbytes(p, j).text())) +
                       QString::fromStdString(tilebytes(t).text());
                break;
            }
        }
        break;
    }
    }
    if (m_note->text() != text) m_note->setText(text);
}

// Calls hover first, so that the note matches the item clicked, then opens the memory window on
// the bytes behind it. For graphics made of several planes the view goes to the first plane.
void CVideoDlg::choose(int x, int y) {
    hover(x, y);
    const videolatches l = readvideolatches();
    switch (m_tabs->currentIndex()) {
    case tab_characters:
        showbytes("graphics ROM", characterbytes(unsigned(y / 8 * 32 + x / 8)).planes[0]);
        break;
    case tab_spriteimages:
        showbytes("graphics ROM", spritebytes(unsigned(y / 16 * 16 + x / 16)).planes[0]);
        break;
    case tab_tiles: {
        itembytes b = tilebytes(unsigned(y / 16 * 16 + x / 16));
        // A tile without any bytes has no address to show, so the click then changes only the
        // note.
        if (b.count) showbytes("background tiles", b.planes[0]);
        break;
    }
    case tab_layer: showbytes("main cpu", cellat(cellindexat(y / 8, x / 8, l), l).video); break;
    case tab_sprites:
        for (int k = 7; k >= 0; k--) {
            spriteinfo s = spriteat(unsigned(k), l);
            if (s.on && x >= s.column && x < s.column + 16 && y >= s.row && y < s.row + 16) {
                // Selecting the row fires currentItemChanged, which sets m_chosensprite and
                // redraws the red box; nothing else is needed here for the highlight.
                m_sprites->setCurrentItem(m_sprites->topLevelItem(k));
                showbytes("main cpu", s.address);
                break;
            }
        }
        break;
    case tab_background: {
        backgroundinfo b = backgroundat(l);
        unsigned p = m_page->currentIndex() <= 0 ? b.page : unsigned(m_page->currentIndex() - 1);
        // Undoes the turn made for display, as hover does: the top left pixel (0, 0) comes from
        // row 0, column 255 of the buffer.
        int br = x, bc = 255 - y;
        for (unsigned j = 0; j < 256; j++) {
            int tr = 0, tc = 0;
            tileplace(j, l, &tr, &tc);
            if (br >= tr && br < tr + 16 && bc >= tc && bc < tc + 16) {
                showbytes("background map", mapbytes(p, j).planes[0]);
                break;
            }
        }
        break;
    }
    }
}

// The space is chosen by name, and an unknown name makes the click do nothing. The space must be
// set before goto_, because the address is meant within it.
void CVideoDlg::showbytes(const std::string &space, uint32_t offset) {
    int index = spaceindex(space);
    if (index < 0) return;
    CMemoryDlg *memory = showmemorywindow(m_app);
    memory->setspace(index);
    memory->goto_(hex(offset, 4));
}

// ---- the call stack ----

CCallStackDlg::CCallStackDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("call stack");
    setObjectName("callstack");
    setFont(dialogfont());
    followset(debugtools, app);
    m_cpu = new QComboBox(this);
    m_cpu->setObjectName("stackcpu");
    m_cpu->addItems({"main cpu", "sound cpu"});
    m_list = listof(this, "stacklist", {"stack", "returns to", "call"});
    m_note = notelabel(this, "stacknote");
    m_note->setText("double-click a line to see its code in the debugger");
    QHBoxLayout *top = new QHBoxLayout;
    top->addWidget(new QLabel("cpu:", this));
    top->addWidget(m_cpu);
    top->addStretch(1);
    QVBoxLayout *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_list, 1);
    all->addWidget(m_note);
    QFontMetrics fixed(m_list->font());
    m_list->setMinimumWidth(
        fixed.horizontalAdvance("stack  returns to  averyverylonglabel+1023  interrupted (p FF)") +
        40);
    m_list->setMinimumHeight(fixed.lineSpacing() * 10);
    connect(m_cpu, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { refresh(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { showcode(m_list->indexOfTopLevelItem(item)); });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start(frameinterval);
    refresh();
}

// Any non-zero argument selects the sound CPU. A real change of the box fires its signal, which
// refreshes the list at once.
void CCallStackDlg::setcpu(int cpu) { m_cpu->setCurrentIndex(cpu ? 1 : 0); }

void CCallStackDlg::refresh() {
    followset(debugtools, m_app);
    // The debugger's tab chooses the CPU when it changes; the box, in between.
    CDebuggerDlg *d = dynamic_cast<CDebuggerDlg *>(m_app.m_debugger);
    // -1 stands for no debugger window. The value is compared with the one seen last, so a choice
    // made in the box holds until the debugger's tab itself changes.
    int tab = d ? d->state().currentcpu : -1;
    if (tab != m_debuggercpu) {
        m_debuggercpu = tab;
        if (tab == 0 || tab == 1) {
            // Blocked because the box's signal would call refresh again from within refresh; the
            // code below reads the new index anyway.
            QSignalBlocker block(m_cpu);
            m_cpu->setCurrentIndex(tab);
        }
    }
    std::vector<stackframe> frames =
        callstack(m_cpu->currentIndex() ? &soundcpu : &maincpu, debugtools.labels);
    // Filled in step with the rows, so that m_code[i] is the code address of row i; showcode
    // depends on that.
    m_code.clear();
    bool grew = false;
    for (size_t i = 0; i < frames.size(); i++) {
        const stackframe &f = frames[i];
        m_code.push_back(f.code);
        QTreeWidgetItem *item = m_list->topLevelItem(int(i));
        if (!item) {
            item = new QTreeWidgetItem(m_list);
            grew = true;
        }
        const QString texts[] = {hex(f.at, 4), hex(f.returnto, 4), QString::fromStdString(f.text)};
        for (int c = 0; c < 3; c++)
            if (item->text(c) != texts[c]) {
                item->setText(c, texts[c]);
                grew = true;
            }
    }
    // Surplus rows go from the end when the stack gets shorter. The rows that stay are reused, and
    // takeTopLevelItem hands over ownership, so each one is deleted here.
    while (m_list->topLevelItemCount() > int(frames.size()))
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    // Measuring the columns is costly for something done every frame, so it happens only after a
    // row was added or a text changed.
    if (grew) fitlist(m_list, 10);
    QString text = !emuloaded       ? "no romset loaded"
                   : frames.empty() ? "no return address on the stack"
                                    : "double-click a line to see its code in the debugger";
    if (m_note->text() != text) m_note->setText(text);
}

// Opens the debugger if there is none, switches it to the CPU in the box and moves its view to the
// stored address. The index comes from the list and may be -1, which is turned away here.
void CCallStackDlg::showcode(int index) {
    if (index < 0 || index >= int(m_code.size())) return;
    uint16_t code = m_code[size_t(index)];
    // Toggling would close a debugger already open, so it is done only when there is none. The
    // pointer is read again afterwards, since the call is what sets it.
    if (!m_app.m_debugger) m_app.toggledebugger();
    CDebuggerDlg *d = dynamic_cast<CDebuggerDlg *>(m_app.m_debugger);
    if (!d) return;
    int cpu = m_cpu->currentIndex();
    // The debugger's own tabs (control 1002) choose its CPU.
    if (d->state().currentcpu != cpu)
        if (QTabBar *tabs = d->findChild<QTabBar *>("1002")) tabs->setCurrentIndex(cpu);
    d->state().m_viewaddr = code;
    d->refreshview();
    d->raise();
}

// ---- the watch list ----

namespace {

watchlist thewatches;
std::string watchedset;  // the set whose list thewatches is
watchstore watchesstore; // and its file

} // namespace

// Gives callers outside the window the same list the window edits, not a copy.
watchlist &CWatchDlg::watches() { return thewatches; }

CWatchDlg::CWatchDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("watches");
    setObjectName("watchlist");
    setFont(dialogfont());
    m_list = listof(this, "watchentries", {"watch", "value"});
    m_entry = new QLineEdit(this);
    m_entry->setObjectName("watchentry");
    m_entry->setFont(fixedfont());
    m_entry->setPlaceholderText("[credits]  w[$0010]  sound a  [$0010] + 1");
    QFontMetrics fixed(m_entry->font());
    m_entry->setMinimumWidth(fixed.horizontalAdvance(m_entry->placeholderText() + "WWWW"));
    QPushButton *add = toolbutton(this, "watchadd", "add");
    QPushButton *remove = toolbutton(this, "watchremove", "remove");
    m_note = notelabel(this, "watchnote");
    m_list->setMinimumSize(fixed.horizontalAdvance("sound w[averyverylonglabel]  $FFFF  65535") +
                               40,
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
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start(frameinterval);
    // The stored list is the one in force: it is written at every change.
    watchedset.clear();
    // With the remembered name just emptied, a loaded set counts as a change, and follow reads its
    // watches from the file.
    follow();
    rebuild();
}

// Ties the watch list to the romset in force. When the set's name changes, the list and its store
// are emptied and, if there is a set and a data folder, read again. Otherwise it returns early, so
// it is cheap enough to call every frame.
void CWatchDlg::follow() {
    followset(debugtools, m_app);
    std::string set = emuloaded && currentromset ? currentromset->name : "";
    if (set == watchedset) return;
    watchedset = set;
    // Both are reset before the early return below. Otherwise the last set's watches would stay on
    // screen after it was unloaded, or be written to the next set's file.
    thewatches = watchlist();
    watchesstore = watchstore();
    if (set.empty() || m_app.m_datahome.empty()) return;
    std::string error;
    if (!openwatches(thewatches, watchesstore, watchpath(m_app.m_datahome, set.c_str()),
                     debugtools.labels, &error)) {
        logmsg("%s", error.c_str());
        m_note->setText(QString::fromStdString(error));
    }
    // An empty string never equals what whereabouts returns, so the next refresh reads the values
    // even if the machine stands still.
    m_moved.clear();
}

// Writes the list through the store that follow opened. Without a set or a data folder there is no
// file, and the watches then last only as long as the list in memory. A failure is logged and
// shown, but the change in memory stays.
void CWatchDlg::store() {
    if (watchedset.empty() || m_app.m_datahome.empty()) return;
    std::string error;
    if (!storewatches(thewatches, watchesstore, &error)) {
        logmsg("%s", error.c_str());
        m_note->setText(QString::fromStdString(error));
    }
}

bool CWatchDlg::addentry(const QString &text) {
    // The set may have changed since the last tick; this makes sure that the new entry joins the
    // list of the current one.
    follow();
    std::string error;
    // On failure the typed text stays in the field, so that it can be corrected; it is cleared
    // only once the entry has been accepted.
    if (!addwatch(thewatches, text.toStdString(), debugtools.labels, &error)) {
        m_note->setText(QString::fromStdString(error));
        return false;
    }
    m_entry->clear();
    m_note->clear();
    store();
    // Makes the next tick read the values again, since the new entry would otherwise wait until
    // the machine moves.
    m_moved.clear();
    rebuild();
    return true;
}

void CWatchDlg::removeselected() {
    int index = m_list->indexOfTopLevelItem(m_list->currentItem());
    // Row i shows entry i, so the row number is the entry's index. The check covers an empty
    // selection and a list that has become shorter than the rows on screen.
    if (index < 0 || index >= int(thewatches.entries.size())) return;
    removewatch(thewatches, size_t(index));
    store();
    rebuild();
}

void CWatchDlg::refresh() {
    // Taken before follow, which may change it: a change of set must rebuild the rows even when
    // the machine's position reads the same.
    std::string before = watchedset;
    follow();
    std::string now = whereabouts(m_app);
    if (now == m_moved && before == watchedset) return;
    m_moved = now;
    refreshwatches(thewatches);
    rebuild();
}

// Makes the rows match the entries, row i for entry i, reusing those that exist and deleting the
// surplus from the end. It shows the values the entries already hold and reads nothing from the
// machine.
void CWatchDlg::rebuild() {
    const QColor changed(255, 200, 120);
    bool grew = false;
    for (size_t i = 0; i < thewatches.entries.size(); i++) {
        const watchentry &e = thewatches.entries[i];
        QTreeWidgetItem *item = m_list->topLevelItem(int(i));
        if (!item) item = new QTreeWidgetItem(m_list);
        const QString texts[] = {QString::fromStdString(watchline(e)),
                                 QString::fromStdString(watchvalue(e))};
        for (int c = 0; c < 2; c++)
            if (item->text(c) != texts[c]) {
                item->setText(c, texts[c]);
                grew = true;
            }
        // The empty brush is needed to take the highlight off again once a value no longer counts
        // as changed.
        item->setBackground(1, e.changed ? QBrush(changed) : QBrush());
    }
    while (m_list->topLevelItemCount() > int(thewatches.entries.size()))
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    if (grew) {
        int before = m_list->minimumWidth();
        fitlist(m_list, 10);
        // fitlist can only raise the minimum width. The window is resized just when that happened,
        // so a size chosen by the user is otherwise left alone.
        if (m_list->minimumWidth() != before) adjustSize();
    }
}

// ---- search and export ----

CFindDlg::CFindDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("find");
    setObjectName("findwindow");
    setFont(dialogfont());
    followset(debugtools, app);
    m_space = new QComboBox(this);
    m_space->setObjectName("findspace");
    // The entries keep the order of memspaces, because the box's index is used directly as an
    // index into that list in setspace, find and the exports.
    for (const memspace &s : memspaces())
        m_space->addItem(QString::fromStdString(s.name));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName("findpattern");
    m_pattern->setFont(fixedfont());
    m_pattern->setPlaceholderText("A9 20  or  \"TEXT\"");
    QFontMetrics fixed(m_pattern->font());
    m_pattern->setMinimumWidth(fixed.horizontalAdvance(QString("W").repeated(24)));
    QPushButton *next = toolbutton(this, "findnext", "next");
    QPushButton *previous = toolbutton(this, "findprevious", "previous");
    m_range = new QLineEdit(this);
    m_range->setObjectName("exportrange");
    m_range->setFont(fixedfont());
    m_range->setPlaceholderText("$C000-$C0FF");
    m_range->setMinimumWidth(fixed.horizontalAdvance(QString("W").repeated(24)));
    QPushButton *bytes = toolbutton(this, "exportbytes", "save bytes...");
    QPushButton *listing = toolbutton(this, "exportlisting", "save listing...");
    m_listing = listing;
    m_note = notelabel(this, "findnote");
    m_note->setMinimumWidth(fixed.horizontalAdvance(QString("W").repeated(40)));

    QHBoxLayout *space = new QHBoxLayout;
    space->addWidget(new QLabel("space:", this));
    space->addWidget(m_space);
    space->addStretch(1);
    QHBoxLayout *findrow = new QHBoxLayout;
    findrow->addWidget(new QLabel("find:", this));
    findrow->addWidget(m_pattern, 1);
    findrow->addWidget(next);
    findrow->addWidget(previous);
    QHBoxLayout *save = new QHBoxLayout;
    save->addWidget(new QLabel("range:", this));
    save->addWidget(m_range, 1);
    save->addWidget(bytes);
    save->addWidget(listing);
    QVBoxLayout *all = new QVBoxLayout(this);
    all->addLayout(space);
    all->addLayout(findrow);
    all->addLayout(save);
    all->addWidget(m_note);
    // Ties the window's size to the layout's size hint, so it follows a longer note and cannot be
    // resized by hand.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_space, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { setspace(index); });
    connect(next, &QPushButton::clicked, this, [this] { find(true); });
    connect(m_pattern, &QLineEdit::returnPressed, this, [this] { find(true); });
    connect(previous, &QPushButton::clicked, this, [this] { find(false); });
    connect(bytes, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, "save bytes", QString(),
                                                    "binary files (*.bin);;all files (*)");
        if (!path.isEmpty()) exportbytes(path);
    });
    connect(listing, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, "save listing", QString(),
                                                    "text files (*.txt);;all files (*)");
        if (!path.isEmpty()) exportlisting(path);
    });
    // Entry 0 is already current, so the box sends no signal for it; the call sets up m_found and
    // the listing button.
    setspace(0);
}

void CFindDlg::setspace(int index) {
    // Brings the box along when the call comes from code. The signal then runs this method once
    // more with the same index, which passes the test and ends there.
    if (m_space->currentIndex() != index) m_space->setCurrentIndex(index);
    // A hit in the old space means nothing in the new one, so the next search starts from an end
    // again.
    m_found = -1;
    std::vector<memspace> spaces = memspaces();
    // Only a CPU's own space has a listing.
    m_listing->setEnabled(index >= 0 && index < int(spaces.size()) &&
                          spaces[size_t(index)].cpu >= 0);
}

// Searches on from the last hit and shows the new one in the memory window. The pattern is parsed
// anew each time, so an edited pattern continues from the old hit rather than from the start. It
// returns false, with a note, for a bad pattern, no romset or no match.
bool CFindDlg::find(bool forward) {
    std::vector<memspace> spaces = memspaces();
    int index = m_space->currentIndex();
    if (index < 0 || index >= int(spaces.size())) return false;
    const memspace &space = spaces[size_t(index)];
    std::vector<uint8_t> pattern;
    std::string error;
    if (!parsepattern(m_pattern->text().toStdString(), &pattern, &error)) {
        m_note->setText(QString::fromStdString(error));
        return false;
    }
    if (!emuloaded) {
        m_note->setText("no romset loaded");
        return false;
    }
    // Without a hit the search starts at the first or the last byte. After one at 0x20 in a space
    // of 0x10000, next starts at 0x21 and previous at 0x20 + 0x10000 - 1 = 0x1001F. Adding the
    // size keeps the value from going negative after a hit at 0, but it also means that the start
    // can lie beyond the size.
    uint32_t start = m_found < 0 ? (forward ? 0 : space.size - 1)
                                 : uint32_t(forward ? m_found + 1 : m_found + long(space.size) - 1);
    long at = searchmemory(space, pattern, start, forward);
    if (at < 0) {
        // Forgetting the last hit lets the next press start from the end of the space that suits
        // its direction.
        m_found = -1;
        m_note->setText(QString("not found in the %1").arg(QString::fromStdString(space.name)));
        return false;
    }
    m_found = at;
    // Five digits are for spaces whose offsets go past $FFFF.
    m_note->setText(QString("found at %1").arg(hex(unsigned(at), space.size > 0x10000 ? 5 : 4)));
    CMemoryDlg *memory = showmemorywindow(m_app);
    memory->setspace(index);
    memory->goto_(hex(unsigned(at), 4));
    return true;
}

// Parses the range field against the size of the chosen space; labels are passed along so that
// they can take part. When the text is refused, the parser's message goes into the note, so
// callers just return.
bool CFindDlg::readrange(uint32_t *first, uint32_t *last) {
    std::vector<memspace> spaces = memspaces();
    int index = m_space->currentIndex();
    if (index < 0 || index >= int(spaces.size())) return false;
    std::string error;
    if (!parserange(m_range->text().toStdString(), debugtools.labels, spaces[size_t(index)].size,
                    first, last, &error)) {
        m_note->setText(QString::fromStdString(error));
        return false;
    }
    return true;
}

bool CFindDlg::exportbytes(const QString &path) {
    uint32_t first = 0, last = 0;
    if (!readrange(&first, &last)) return false;
    std::string error;
    // readrange has already checked the box's index against the list of spaces, so it can be used
    // here without another test.
    const memspace space = memspaces()[size_t(m_space->currentIndex())];
    if (!exportrange(space, first, last, path.toStdString(), &error)) {
        logmsg("%s", error.c_str());
        m_note->setText(QString::fromStdString(error));
        return false;
    }
    // Both ends belong to the range: $C000-$C0FF gives 0xC0FF - 0xC000 + 1 = 256 bytes.
    m_note->setText(QString("%1 bytes saved").arg(last - first + 1));
    return true;
}

bool CFindDlg::exportlisting(const QString &path) {
    uint32_t first = 0, last = 0;
    if (!readrange(&first, &last)) return false;
    const memspace space = memspaces()[size_t(m_space->currentIndex())];
    // The button is disabled for such spaces, but the method can also be called directly, so it
    // checks for itself.
    if (space.cpu < 0) {
        m_note->setText("a listing is of a cpu's space");
        return false;
    }
    std::string error;
    if (!exportdisassembly(space.cpu, uint16_t(first), uint16_t(last), debugtools.labels,
                           path.toStdString(), &error)) {
        logmsg("%s", error.c_str());
        m_note->setText(QString::fromStdString(error));
        return false;
    }
    m_note->setText("listing saved");
    return true;
}

// ---- the windows, one of each ----

namespace {

// A QPointer becomes null when its window is deleted, so a closed window leaves no dangling
// pointer behind.
QPointer<CVideoDlg> videowindow;
QPointer<CCallStackDlg> stackwindow;
QPointer<CWatchDlg> watchwindow;
QPointer<CFindDlg> findwindow;

} // namespace

CVideoDlg *showvideoviewer(CVemraApp &app) { return showone(videowindow, app); }
CCallStackDlg *showcallstack(CVemraApp &app) { return showone(stackwindow, app); }
CWatchDlg *showwatchlist(CVemraApp &app) { return showone(watchwindow, app); }
CFindDlg *showfind(CVemraApp &app) { return showone(findwindow, app); }

void runvideoviewer(CVemraApp &app) { showvideoviewer(app); }

// Makes the debugger's row of buttons and returns it without a parent, so the caller has to add it
// to a layout. The handlers hold app and d by reference, so both must outlive the strip. With the
// strip as context object, the connections end when it is destroyed.
QBoxLayout *viewerbuttons(CVemraApp &app, debugger &d, debuggerstrip *strip) {
    QHBoxLayout *row = new QHBoxLayout;
    QPushButton *video = toolbutton(strip, "videoviewer", "video...");
    QPushButton *stack = toolbutton(strip, "callstack", "call stack...");
    QPushButton *watches = toolbutton(strip, "watches", "watches...");
    QPushButton *find = toolbutton(strip, "find", "find...");
    QPushButton *back = toolbutton(strip, "frameback", "frame back");
    QPushButton *tostop = toolbutton(strip, "backtostop", "back to stop");
    for (QPushButton *b : {video, stack, watches, find})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(back);
    row->addWidget(tostop);
    QObject::connect(video, &QPushButton::clicked, strip, [&app] { showvideoviewer(app); });
    QObject::connect(stack, &QPushButton::clicked, strip, [&app, &d] {
        CCallStackDlg *w = showcallstack(app);
        // The window opens on the CPU the debugger shows; any value other than 1 counts as the
        // main CPU.
        w->setcpu(d.currentcpu == 1 ? 1 : 0);
    });
    QObject::connect(watches, &QPushButton::clicked, strip, [&app] { showwatchlist(app); });
    QObject::connect(find, &QPushButton::clicked, strip, [&app] { showfind(app); });
    // Shared by the two buttons, which differ only in the command. Their handlers copy this
    // lambda, because the local one is gone when this function returns.
    auto stepback = [&app, &d, strip](bool (*command)(debugger &, CVemraApp &, std::string *)) {
        followset(debugtools, app);
        std::string why;
        if (!command(d, app, &why)) logmsg("%s", why.c_str());
        // Emitted after a failure too, so listeners to ran must not take it as proof that the
        // machine moved.
        emit strip->ran();
    };
    QObject::connect(back, &QPushButton::clicked, strip,
                     [stepback] { stepback(framebackcommand); });
    QObject::connect(tostop, &QPushButton::clicked, strip,
                     [stepback] { stepback(backtostopcommand); });
    // Where the debugger opened is the first stop to go back to.
    notestop(app);
    return row;
}
