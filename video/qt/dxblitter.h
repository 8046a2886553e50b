// The DirectDraw blitter, drawn through OpenGL: an OpenGL window covering the
// client area stands for the primary surface, a texture with a pixel buffer
// in memory for the offscreen surface that framestart locks, and a textured
// quad into the rectangle of the client area's picture shape for the
// stretching blit.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSurfaceFormat>
#include <vector>

#include "video/blitter.h"
#include "video/qt/videowidget.h"
#include "video/videocore.h"

class QOpenGLContext;
class dxsurface;

class dxblitter : public blitter {
  public:
    // The pixel format of the surface shown on the screen; tests swap it.
    typedef QSurfaceFormat (*surfaceformatfn)(QOpenGLContext *surface);

    explicit dxblitter(surfaceformatfn surfaceformat = nullptr);
    ~dxblitter() override;

    int init(int width, int height, int colours, windowhandle window) override;
    void shutdown() override;
    void setcolor(int index, uint8_t r, uint8_t g, uint8_t b) override;
    void getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) override;
    void updaterect() override;
    uint8_t *framestart() override;
    void blit() override;
    void savepalette(palettecopy **out) override;
    void restorepalette(const palettecopy *copy) override;

    // The last picture as the surface shows it, in device pixels; null
    // without a surface.
    QImage grab();

  private:
    bool createsurface();
    void present();

    surfaceformatfn m_surfaceformat;
    QPointer<videowidget> m_window;
    QPointer<QWidget> m_container; // holds the surface, which goes with it
    QPointer<dxsurface> m_surface;
    int m_depth = 0;
    bool m_locked = false;
    picturebuffer<uint8_t> m_pixels; // the offscreen surface, picture rows back to back
    palettetable m_palette;
    picturebuffer<uint8_t> m_framebuffer;
    int m_width = 0, m_height = 0, m_colours = 0;
};
