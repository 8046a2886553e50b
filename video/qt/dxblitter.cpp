#include "video/qt/dxblitter.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QWindow>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_SHORT_5_6_5
#define GL_UNSIGNED_SHORT_5_6_5 0x8363
#endif
#ifndef GL_UNSIGNED_SHORT_1_5_5_5_REV
#define GL_UNSIGNED_SHORT_1_5_5_5_REV 0x8366
#endif

// The primary surface: a native OpenGL window over the whole client area
// (in a window container, so the main frame's own window is never remade and
// the picture reaches the screen in the screen's own pixel format, 16-bit
// ones too) that draws the offscreen texture into the shape's rectangle and
// leaves the rest black. A context that reports a reset is lost; the blitter
// then makes a new surface.
class dxsurface : public QWindow, protected QOpenGLFunctions {
  public:
    dxsurface() {
        setSurfaceType(QSurface::OpenGLSurface);
        // Keys and clicks belong to the main frame.
        setFlags(flags() | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        // The frame scheduler paces frames itself.
        format.setSwapInterval(0);
        format.setOption(QSurfaceFormat::ResetNotification);
        setFormat(format);
    }

    ~dxsurface() override {
        if (m_context.isValid() && m_context.makeCurrent(this)) {
            deletetexture();
            if (m_notetexture) glDeleteTextures(1, &m_notetexture);
            if (m_inputstexture) glDeleteTextures(1, &m_inputstexture);
            delete m_program;
            m_context.doneCurrent();
        }
    }

    // The context, made current once on the native window, with the quad's
    // program built in it.
    bool open() {
        create();
        m_context.setFormat(requestedFormat());
        if (!m_context.create() || !m_context.makeCurrent(this)) return false;
        initializeOpenGLFunctions();
        m_program = new QOpenGLShaderProgram;
        bool built = m_program->addShaderFromSourceCode(
                         QOpenGLShader::Vertex, "attribute highp vec2 position;\n"
                                                "attribute highp vec2 coord;\n"
                                                "varying highp vec2 texcoord;\n"
                                                "void main() {\n"
                                                "    texcoord = coord;\n"
                                                "    gl_Position = vec4(position, 0.0, 1.0);\n"
                                                "}\n") &&
                     m_program->addShaderFromSourceCode(
                         QOpenGLShader::Fragment,
                         "uniform sampler2D picture;\n"
                         "uniform lowp float opaque;\n"
                         "varying highp vec2 texcoord;\n"
                         "void main() {\n"
                         "    lowp vec4 texel = texture2D(picture, texcoord);\n"
                         "    gl_FragColor = vec4(texel.rgb, max(texel.a, opaque));\n"
                         "}\n") &&
                     m_program->link();
        if (!built) {
            delete m_program;
            m_program = nullptr;
        }
        return usable();
    }

    bool usable() { return m_context.isValid() && m_program; }
    QOpenGLContext *context() { return &m_context; }

    // The offscreen texture of width x height pixels in the depth code's
    // format; false when the context cannot hold it.
    bool maketexture(int width, int height, int depth) {
        m_texwidth = width;
        m_texheight = height;
        m_depth = depth;
        return usable() && m_context.makeCurrent(this) && createtexture();
    }

    // The picture each present uploads, m_texwidth x m_texheight pixels back to back.
    void setsource(const uint8_t *pixels) { m_source = pixels; }
    void setshape(int shape) { m_shape = shape; }
    // The widget whose note is drawn over the picture and whose pointer
    // shape the surface shows (on Wayland the pointer is over the surface
    // itself).
    void setnotes(videowidget *notes) {
        m_notes = notes;
        setCursor(notes->cursor());
        notes->installEventFilter(this);
    }

    // Shows the last picture again, as it is in the texture.
    void redraw() {
        if (!usable() || !m_texture || !m_context.makeCurrent(this)) return;
        if (isExposed() || m_swapunexposed) {
            render(devicesize());
            m_context.swapBuffers(this);
        }
    }

    // False when the context is gone.
    bool present() {
        if (!usable() || !m_texture || !m_context.makeCurrent(this)) return false;
        upload();
        if (isExposed() || m_swapunexposed) {
            render(devicesize());
            m_context.swapBuffers(this);
        }
        return m_context.isValid();
    }

    // What present shows, drawn again into an image of the surface's size in
    // device pixels.
    QImage grab() {
        if (!usable() || !m_context.makeCurrent(this)) return QImage();
        const QSize size = devicesize();
        QOpenGLFramebufferObject target(size);
        if (!target.bind()) return QImage();
        render(size);
        QImage image = target.toImage();
        target.release();
        return image.convertToFormat(QImage::Format_RGB32);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::CursorChange && watched == m_notes)
            setCursor(m_notes->cursor());
        return QWindow::eventFilter(watched, event);
    }

    void exposeEvent(QExposeEvent *) override {
        if (isExposed() && usable() && m_texture && m_context.makeCurrent(this)) {
            render(devicesize());
            m_context.swapBuffers(this);
        }
    }

  private:
    QSize devicesize() const { return size() * devicePixelRatio(); }

    // With the context current.
    void upload() {
        if (!m_source) return;
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, entrysize(m_depth) == 4 ? 4 : 2);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_texwidth, m_texheight, pixelformat(), pixeltype(),
                        m_source);
        m_filled = true;
    }

    // Into the bound framebuffer of size device pixels, with the context current.
    void render(const QSize &size) {
        glViewport(0, 0, size.width(), size.height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const videorect place =
            picturerect(m_shape, size.width(), size.height(), m_texwidth, m_texheight);
        if (!m_filled || place.right <= place.left || place.bottom <= place.top) return;
        drawquad(m_texture, size,
                 QRect(place.left, place.top, place.right - place.left, place.bottom - place.top));
        // The note and the input display over it, blended: their images
        // are premultiplied.
        if (!m_notes) return;
        QPoint at;
        const QImage &note = m_notes->noteimage(place, devicePixelRatio(), &at);
        if (!note.isNull() && uploadnote(note, &m_notetexture, &m_notekey))
            drawoverlay(m_notetexture, size, QRect(at, note.size()));
        const QImage &inputs = m_notes->inputsimage(place, devicePixelRatio(), &at);
        if (!inputs.isNull() && uploadnote(inputs, &m_inputstexture, &m_inputskey))
            drawoverlay(m_inputstexture, size, QRect(at, inputs.size()));
    }

    void drawoverlay(GLuint texture, const QSize &size, const QRect &target) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        drawquad(texture, size, target, false);
        glDisable(GL_BLEND);
    }

    // The texture drawn into target (device pixels, rows from the top) of
    // a framebuffer of size, with the context current.
    void drawquad(GLuint texture, const QSize &size, const QRect &target, bool opaque = true) {
        // GL counts rows from the bottom.
        glViewport(target.x(), size.height() - target.y() - target.height(), target.width(),
                   target.height());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Image row 0 is texture row 0 and belongs at the top.
        static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        static const GLfloat coords[] = {0, 1, 1, 1, 0, 0, 1, 0};
        m_program->bind();
        m_program->setUniformValue("picture", 0);
        m_program->setUniformValue("opaque", opaque ? 1.0f : 0.0f);
        m_program->enableAttributeArray("position");
        m_program->enableAttributeArray("coord");
        m_program->setAttributeArray("position", positions, 2);
        m_program->setAttributeArray("coord", coords, 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        m_program->disableAttributeArray("position");
        m_program->disableAttributeArray("coord");
        m_program->release();
    }

    // An overlay's image into its texture, once for each image.
    bool uploadnote(const QImage &note, GLuint *texture, qint64 *key) {
        if (*texture && note.cacheKey() == *key) return true;
        if (!*texture) {
            glGenTextures(1, texture);
            glBindTexture(GL_TEXTURE_2D, *texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, *texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Premultiplied ARGB32 lies in memory as B, G, R, A.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, note.width(), note.height(), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, note.constBits());
        *key = note.cacheKey();
        return glGetError() == GL_NO_ERROR;
    }

    GLenum pixelformat() const { return m_depth == depth565 ? GL_RGB : GL_BGRA; }

    GLenum pixeltype() const {
        switch (m_depth) {
        case depth555: return GL_UNSIGNED_SHORT_1_5_5_5_REV;
        case depth565: return GL_UNSIGNED_SHORT_5_6_5;
        default: return GL_UNSIGNED_BYTE;
        }
    }

    // With the context current.
    bool createtexture() {
        deletetexture();
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        if (m_texwidth <= 0 || m_texheight <= 0 || m_texwidth > largest || m_texheight > largest)
            return false;
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // Nearest texels at every size: whole multiples come out as even
        // blocks, other sizes stay as sharp as they can.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, m_texwidth, m_texheight, 0, pixelformat(),
                     pixeltype(), nullptr);
        if (glGetError() != GL_NO_ERROR) {
            deletetexture();
            return false;
        }
        return true;
    }

    void deletetexture() {
        if (m_texture) glDeleteTextures(1, &m_texture);
        m_texture = 0;
        m_filled = false;
    }

    QOpenGLContext m_context;
    // Qt's wayland platform never sends the expose event of a subsurface
    // made while its parent was not exposed, though the surface then shows
    // once the parent does; its context itself skips a swap where nothing
    // would show. So there every frame is swapped.
    const bool m_swapunexposed =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QOpenGLShaderProgram *m_program = nullptr;
    GLuint m_texture = 0;
    int m_texwidth = 0, m_texheight = 0, m_depth = 0;
    const uint8_t *m_source = nullptr;
    bool m_filled = false; // the texture holds a picture
    int m_shape = shape_stretch;
    QPointer<videowidget> m_notes;
    GLuint m_notetexture = 0;
    qint64 m_notekey = 0; // the note image in the texture
    GLuint m_inputstexture = 0;
    qint64 m_inputskey = 0;
};

namespace {

QSurfaceFormat surfaceformat(QOpenGLContext *context) { return context->format(); }

// Stands for creating the DirectDraw object: whether this platform can give
// an OpenGL context at all. The offscreen platform has no native windows to
// draw into and the minimal one no OpenGL, so neither is tried.
bool openglavailable() {
    if (!qGuiApp) return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    QOpenGLContext probe;
    return probe.create() && probe.isValid();
}

void errorbox(const char *text, const char *caption) {
    if (desktop *d = platformdesktop()) d->messagebox(text, caption, mb_iconerror);
}

} // namespace

dxblitter::dxblitter(surfaceformatfn format) : m_surfaceformat(format ? format : surfaceformat) {}

dxblitter::~dxblitter() { shutdown(); }

int dxblitter::init(int width, int height, int colours, windowhandle window) {
    m_width = width;
    m_height = height;
    m_colours = colours;
    m_window = static_cast<videowidget *>(window);

    if (!openglavailable()) return 0;

    const char *failure = nullptr;
    QSurfaceFormat format;
    if (!m_window) {
        failure = "SetCooperativeLevel";
    } else if (!createsurface()) {
        failure = "CreateSurface";
    } else {
        // Being the window's child clips the surface to it: nothing to set up.
        format = m_surfaceformat(m_surface->context());
        if (format.redBufferSize() <= 0 || format.greenBufferSize() <= 0 ||
            format.blueBufferSize() <= 0)
            failure = "GetSurfaceDesc";
    }
    if (!failure) {
        m_depth =
            dxdepthcode(format.redBufferSize(), format.greenBufferSize(), format.blueBufferSize());
        if (!m_depth) failure = "try using 16 or 32 bit desktop bpp";
        // The picture is the frame turned a quarter: height wide, width tall.
        else if (!framesizeok(width, height) || !m_surface->maketexture(height, width, m_depth))
            failure = "CreateSurface";
    }
    if (failure) {
        errorbox(failure, "dxblitter::init error");
        shutdown();
        return 0;
    }

    m_pixels.assign((size_t)width * height * entrysize(m_depth), 0);
    m_surface->setsource(m_pixels.data());
    // The surface covers the widget: a note that comes or goes is presented
    // here, also while no frames are drawn.
    m_window->setnotechanged([this] {
        if (m_surface) m_surface->redraw();
    });
    paletteinit(m_palette, m_depth, colours);
    m_framebuffer.assign((size_t)width * height, 0);
    updaterect();
    return m_depth & ~1;
}

bool dxblitter::createsurface() {
    delete m_container;
    m_surface = nullptr;
    // A surface needs a window on the screen to be made in.
    if (!m_window->isVisible()) return false;
    dxsurface *surface = new dxsurface;
    m_surface = surface;
    m_container = QWidget::createWindowContainer(surface, m_window);
    m_container->setObjectName("dxsurface");
    m_container->setFocusPolicy(Qt::NoFocus);
    m_container->setGeometry(m_window->rect());
    m_container->show();
    surface->setnotes(m_window);
    return surface->open();
}

void dxblitter::shutdown() {
    if (m_window) m_window->setnotechanged(nullptr);
    delete m_container;
    m_surface = nullptr;
    m_locked = false;
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    palettefree(m_palette);
    m_framebuffer.clear();
    m_framebuffer.shrink_to_fit();
}

void dxblitter::setcolor(int index, uint8_t r, uint8_t g, uint8_t b) {
    palettesetcolor(m_palette, index, r, g, b);
}

void dxblitter::getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) {
    palettegetcolor(m_palette, index, r, g, b);
}

void dxblitter::updaterect() {
    if (!m_window || !m_container || !m_surface) return;
    m_container->setGeometry(m_window->rect());
    m_surface->setshape(m_window->shape());
}

QImage dxblitter::grab() { return m_surface ? m_surface->grab() : QImage(); }

uint8_t *dxblitter::framestart() {
    if (m_framebuffer.empty()) return nullptr;
    if (m_locked) {
        errorbox("DDERR_SURFACEBUSY", "dxvideo_blit: error");
        return nullptr;
    }
    m_locked = true;
    return m_framebuffer.data();
}

void dxblitter::blit() {
    if (!m_locked) return;
    convertrotate(m_palette, m_framebuffer.data(), m_width, m_height, m_pixels.data(),
                  (ptrdiff_t)m_height * entrysize(m_depth));
    m_locked = false;
    present();
}

// A surface that lost its context is made again; this frame is not shown.
void dxblitter::present() {
    if (m_surface && m_surface->present()) return;
    if (!m_window || !createsurface() || !m_surface->maketexture(m_height, m_width, m_depth))
        return;
    m_surface->setsource(m_pixels.data());
    updaterect();
}

void dxblitter::savepalette(palettecopy **out) { *out = palettesave(m_palette); }

void dxblitter::restorepalette(const palettecopy *copy) { paletterestore(m_palette, copy); }
