#include "video/qt/gdiblitter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>

namespace {

const char *const initerror = "gdiblitter::init error";

int screendepth(QWidget *window) {
    QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

void failbox(const char *text) {
    if (desktop *d = platformdesktop()) d->messagebox(text, initerror, mb_iconerror);
}

} // namespace

gdiblitter::gdiblitter(screendepthfn depth) : m_screendepth(depth ? depth : screendepth) {}

gdiblitter::~gdiblitter() { shutdown(); }

int gdiblitter::init(int width, int height, int colours, windowhandle window) {
    m_width = width;
    m_height = height;
    m_colours = colours;
    m_window = static_cast<videowidget *>(window);
    m_depth = gdidepthcode(m_screendepth(m_window));

    if (m_depth != depth555 && m_depth != depth888) {
        failbox("try using 16 or 32 bit desktop bpp");
        return 0;
    }
    // The picture is the frame turned a quarter: height wide, width tall. It
    // lives in a buffer of our own, whose rows start on 32-byte boundaries.
    if (framesizeok(width, height)) {
        const qsizetype pitch = ((qsizetype)height * entrysize(m_depth) + 31) & ~qsizetype(31);
        if (void *bits = pictureallocate((size_t)pitch * width)) {
            m_picture = QImage(
                static_cast<uchar *>(bits), height, width, pitch,
                m_depth == depth555 ? QImage::Format_RGB555 : QImage::Format_RGB32,
                [](void *p) { picturefree(p); }, bits);
            if (m_picture.isNull()) picturefree(bits); // a null image never calls back
        }
    }
    if (m_picture.isNull()) {
        failbox("CreateDIBSection");
        return 0;
    }
    m_picture.fill(Qt::black);
    if (!m_window) {
        m_picture = QImage();
        failbox("GetDC");
        return 0;
    }

    paletteinit(m_palette, m_depth, colours);
    makeopaque(0, 256);
    m_framebuffer.assign((size_t)width * height, 0);
    m_window->setpaint(paint, this);
    updaterect();
    return m_depth;
}

void gdiblitter::shutdown() {
    if (m_window) m_window->setpaint(nullptr, nullptr);
    m_shownframe.clear();
    m_shownframe.shrink_to_fit();
    m_shownwhole = true;
    m_picture = QImage();
    palettefree(m_palette);
    m_framebuffer.clear();
    m_framebuffer.shrink_to_fit();
}

// An RGB32 image must hold 0xff in each pixel's top byte, which the entries
// leave 0: painted into a window with alpha (Wayland's), the picture would
// otherwise be transparent. The table's entries carry it, so the conversion
// writes it; getcolor and the colours themselves do not see it.
void gdiblitter::makeopaque(int first, int end) {
    if (m_depth != depth888) return;
    for (int i = first; i < end && i < (int)m_palette.entries.size(); i++)
        m_palette.entries[i] |= 0xff000000u;
}

void gdiblitter::setcolor(int index, uint8_t r, uint8_t g, uint8_t b) {
    palettesetcolor(m_palette, index, r, g, b);
    if (index >= 0) makeopaque(index, index + 1);
}

void gdiblitter::getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) {
    palettegetcolor(m_palette, index, r, g, b);
}

void gdiblitter::updaterect() {
    if (!m_window) return;
    m_client = videorect{0, 0, m_window->width(), m_window->height()};
    m_shape = m_window->shape();
    // The picture moved or changed its size: all of it is painted anew.
    m_shownwhole = true;
}

uint8_t *gdiblitter::framestart() { return m_framebuffer.empty() ? nullptr : m_framebuffer.data(); }

void gdiblitter::blit() {
    if (m_framebuffer.empty() || m_picture.isNull()) return;
    convertrotate(m_palette, m_framebuffer.data(), m_width, m_height, m_picture.bits(),
                  m_picture.bytesPerLine());
    if (!m_window) return;
    // Only what the frame changed is painted again: the bars beside the
    // picture when the widget is exposed or resized, not each frame (a
    // fullscreen frame is mostly bars), and of the picture the part whose
    // pixels or colours differ from the frame shown before.
    const qreal ratio = m_window->devicePixelRatioF();
    // The first frame after init or a new place paints all of the widget:
    // an expose before the blitter came painted nothing, not even the bars.
    const bool whole = m_shownwhole || m_shownframe.size() != m_framebuffer.size();
    videorect changed{0, 0, m_picture.width(), m_picture.height()};
    if (!whole && m_showncolours == m_palette.entries)
        changed = rotatedrect(
            changedrect(m_framebuffer.data(), m_shownframe.data(), m_width, m_height), m_width);
    m_shownframe = m_framebuffer;
    m_showncolours = m_palette.entries; // the same size each time: no allocation
    m_shownwhole = false;
    // The note and the input display change without the picture: each frame
    // paints them whole, where they stood and where they stand now.
    const QRegion over = overlays(ratio);
    QRegion region = over + m_overlays;
    m_overlays = over;
    if (whole) {
        m_window->repaint();
        return;
    }
    const videorect client =
        shownrect(changed, place(ratio), m_picture.width(), m_picture.height());
    if (client.right > client.left && client.bottom > client.top) {
        // In the widget's own coordinates, rounded outward to whole pixels.
        const QRectF logical(client.left / ratio, client.top / ratio,
                             (client.right - client.left) / ratio,
                             (client.bottom - client.top) / ratio);
        region += logical.toAlignedRect();
    }
    if (!region.isEmpty()) m_window->repaint(region);
}

QRegion gdiblitter::overlays(qreal ratio) {
    QRegion region;
    const videorect at = place(ratio);
    QPoint corner;
    for (const QImage *image :
         {&m_window->noteimage(at, ratio, &corner), &m_window->inputsimage(at, ratio, &corner)})
        if (!image->isNull())
            region +=
                QRectF(QPointF(corner) / ratio, QSizeF(image->size()) / ratio).toAlignedRect();
    return region;
}

videorect gdiblitter::place(qreal ratio) const {
    return picturerect(m_shape, qRound(m_client.right * ratio), qRound(m_client.bottom * ratio),
                       m_picture.width(), m_picture.height());
}

QRectF gdiblitter::placed(qreal ratio) const {
    const videorect p = place(ratio);
    return QRectF(p.left / ratio, p.top / ratio, (p.right - p.left) / ratio,
                  (p.bottom - p.top) / ratio);
}

void gdiblitter::savepalette(palettecopy **out) { *out = palettesave(m_palette); }

void gdiblitter::restorepalette(const palettecopy *copy) {
    paletterestore(m_palette, copy);
    makeopaque(0, 256);
}

void gdiblitter::paint(void *owner, QPainter &painter) {
    gdiblitter *self = static_cast<gdiblitter *>(owner);
    if (self->m_picture.isNull()) return;
    // Placed in device pixels, so whole multiples stay whole on any pixel
    // ratio; the painter draws without smoothing, nearest pixel.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QRectF client(0, 0, self->m_client.right, self->m_client.bottom);
    const videorect place = self->place(ratio);
    const QRectF target = self->placed(ratio);
    // The bars beside the picture, which a frame's repaint (of the picture
    // alone) leaves out; never under the picture, which covers its place.
    if (target != client) {
        const QRegion bars = QRegion(client.toAlignedRect()).subtracted(target.toRect());
        for (const QRect &bar : bars)
            painter.fillRect(bar, Qt::black);
    }
    painter.drawImage(target, self->m_picture);
    if (!self->m_window) return;
    QPoint at;
    const QImage &note = self->m_window->noteimage(place, ratio, &at);
    if (!note.isNull()) painter.drawImage(QPointF(at) / ratio, note);
    const QImage &inputs = self->m_window->inputsimage(place, ratio, &at);
    if (!inputs.isNull()) painter.drawImage(QPointF(at) / ratio, inputs);
}
