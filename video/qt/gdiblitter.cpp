#include "video/qt/gdiblitter.h"

#include <QGuiApplication>
#include <QPainter>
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
}

uint8_t *gdiblitter::framestart() { return m_framebuffer.empty() ? nullptr : m_framebuffer.data(); }

void gdiblitter::blit() {
    if (m_framebuffer.empty() || m_picture.isNull()) return;
    convertrotate(m_palette, m_framebuffer.data(), m_width, m_height, m_picture.bits(),
                  m_picture.bytesPerLine());
    if (m_window) m_window->repaint();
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
    const videorect place =
        picturerect(self->m_shape, qRound(client.width() * ratio), qRound(client.height() * ratio),
                    self->m_picture.width(), self->m_picture.height());
    const QRectF target(place.left / ratio, place.top / ratio, (place.right - place.left) / ratio,
                        (place.bottom - place.top) / ratio);
    if (target != client) painter.fillRect(client, Qt::black);
    painter.drawImage(target, self->m_picture);
    if (!self->m_window) return;
    QPoint at;
    const QImage &note = self->m_window->noteimage(place, ratio, &at);
    if (!note.isNull()) painter.drawImage(QPointF(at) / ratio, note);
    const QImage &inputs = self->m_window->inputsimage(place, ratio, &at);
    if (!inputs.isNull()) painter.drawImage(QPointF(at) / ratio, inputs);
}
