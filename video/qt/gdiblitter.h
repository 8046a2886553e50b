// The GDI blitter: converts and rotates each frame into an image in the
// desktop's format and paints it into the videowidget it was given, placed
// as the widget's picture shape says (stretched to the client area by default).
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <vector>

#include "video/blitter.h"
#include "video/qt/videowidget.h"
#include "video/videocore.h"

class gdiblitter : public blitter {
  public:
    // The desktop's colour depth as the screen reports it; window may be null.
    typedef int (*screendepthfn)(QWidget *window);

    // Null asks the window's screen (the primary screen without a window).
    explicit gdiblitter(screendepthfn screendepth = nullptr);
    ~gdiblitter() override;

    int init(int width, int height, int colours, windowhandle window) override;
    void shutdown() override;
    void setcolor(int index, uint8_t r, uint8_t g, uint8_t b) override;
    void getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) override;
    void updaterect() override;
    uint8_t *framestart() override;
    void blit() override;
    void savepalette(palettecopy **out) override;
    void restorepalette(const palettecopy *copy) override;

  private:
    static void paint(void *owner, QPainter &painter);
    // Where the picture lies in the client area: in device pixels for a
    // pixel ratio, and in the widget's own (logical) coordinates.
    videorect place(qreal ratio) const;
    QRectF placed(qreal ratio) const;
    // Where the note and the input display stand over the picture now.
    QRegion overlays(qreal ratio);
    void makeopaque(int first, int end);

    screendepthfn m_screendepth;
    QPointer<videowidget> m_window;
    videorect m_client;
    int m_shape = shape_stretch;
    QImage m_picture;
    int m_depth = 0;
    palettetable m_palette;
    picturebuffer<uint8_t> m_framebuffer;
    // The frame and colours the widget shows, which the next blit compares
    // with its own to paint only what changed; whole: paint all of it.
    picturebuffer<uint8_t> m_shownframe;
    std::vector<uint32_t> m_showncolours;
    bool m_shownwhole = true;
    QRegion m_overlays; // where they stood at the last frame
    int m_width = 0, m_height = 0, m_colours = 0;
};
