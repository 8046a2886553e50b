#include "video/qt/dxblitter.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_SHORT_5_6_5
#define GL_UNSIGNED_SHORT_5_6_5 0x8363
#endif
#ifndef GL_UNSIGNED_SHORT_1_5_5_5_REV
#define GL_UNSIGNED_SHORT_1_5_5_5_REV 0x8366
#endif

// The primary surface: an OpenGL widget over the whole client area that
// draws the offscreen texture into its target rectangle and leaves the rest
// black. Qt may drop and remake its context (when the widget changes
// window); the texture is remade with it and filled at the next present.
class dxsurface : public QOpenGLWidget, protected QOpenGLFunctions {
  public:
    explicit dxsurface(QWidget *parent) : QOpenGLWidget(parent) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        // The frame scheduler paces frames itself; Qt hands this on to the
        // top-level window that swaps.
        format.setSwapInterval(0);
        format.setOption(QSurfaceFormat::ResetNotification);
        setFormat(format);
    }

    ~dxsurface() override {
        // The context goes with the base class, after this part is gone.
        if (context()) disconnect(context(), nullptr, this, nullptr);
        makeCurrent();
        releaseresources();
        doneCurrent();
    }

    // A context that can draw, with the quad's program built.
    bool usable() const { return isValid() && context() && context()->isValid() && m_program; }

    // The offscreen texture of width x height pixels in the depth code's
    // format; false when the context cannot hold it.
    bool maketexture(int width, int height, int depth) {
        m_texwidth = width;
        m_texheight = height;
        m_depth = depth;
        if (!usable()) return false;
        makeCurrent();
        bool made = createtexture();
        doneCurrent();
        return made;
    }

    // The picture each present uploads, m_texwidth x m_texheight pixels back to back.
    void setsource(const uint8_t *pixels) { m_source = pixels; }
    void settarget(const QRect &target) { m_target = target; }

    bool present() {
        if (!usable() || !m_texture) return false;
        m_dirty = true;
        repaint();
        return true;
    }

  protected:
    void initializeGL() override {
        initializeOpenGLFunctions();
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            releaseresources();
            doneCurrent();
        });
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
                         "varying highp vec2 texcoord;\n"
                         "void main() {\n"
                         "    gl_FragColor = vec4(texture2D(picture, texcoord).rgb, 1.0);\n"
                         "}\n") &&
                     m_program->link();
        if (!built) {
            delete m_program;
            m_program = nullptr;
            return;
        }
        if (m_depth) createtexture();
    }

    void paintGL() override {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!m_program || !m_texture) return;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        if (m_dirty && m_source) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, entrysize(m_depth) == 4 ? 4 : 2);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_texwidth, m_texheight, pixelformat(),
                            pixeltype(), m_source);
            m_dirty = false;
            m_filled = true;
        }
        if (!m_filled || m_target.width() <= 0 || m_target.height() <= 0) return;

        // GL counts rows from the bottom, in device pixels.
        const qreal ratio = devicePixelRatioF();
        glViewport(qRound(m_target.x() * ratio),
                   qRound((height() - m_target.y() - m_target.height()) * ratio),
                   qRound(m_target.width() * ratio), qRound(m_target.height() * ratio));
        // Picture row 0 is texture row 0 and belongs at the top.
        static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        static const GLfloat coords[] = {0, 1, 1, 1, 0, 0, 1, 0};
        m_program->bind();
        m_program->setUniformValue("picture", 0);
        m_program->enableAttributeArray("position");
        m_program->enableAttributeArray("coord");
        m_program->setAttributeArray("position", positions, 2);
        m_program->setAttributeArray("coord", coords, 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        m_program->disableAttributeArray("position");
        m_program->disableAttributeArray("coord");
        m_program->release();
    }

  private:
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

    // With the context current.
    void releaseresources() {
        if (!context()) return;
        deletetexture();
        delete m_program;
        m_program = nullptr;
    }

    QOpenGLShaderProgram *m_program = nullptr;
    GLuint m_texture = 0;
    int m_texwidth = 0, m_texheight = 0, m_depth = 0;
    const uint8_t *m_source = nullptr;
    bool m_dirty = false;  // the source holds a picture not yet uploaded
    bool m_filled = false; // the texture holds a picture
    QRect m_target;
};

namespace {

QSurfaceFormat surfaceformat(QOpenGLWidget *surface) { return surface->context()->format(); }

// Stands for creating the DirectDraw object: whether this platform can give
// an OpenGL context at all. QOpenGLWidget crashes on the offscreen platform
// and the minimal one has no OpenGL, so neither is tried.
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
        format = m_surfaceformat(m_surface);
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
    paletteinit(m_palette, m_depth, colours);
    m_framebuffer.assign((size_t)width * height, 0);
    updaterect();
    return m_depth & ~1;
}

bool dxblitter::createsurface() {
    delete m_surface;
    dxsurface *surface = new dxsurface(m_window);
    m_surface = surface;
    surface->setGeometry(m_window->rect());
    // Showing it in a shown window makes Qt create its context at once.
    surface->show();
    return surface->usable();
}

void dxblitter::shutdown() {
    delete m_surface;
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
    if (!m_window) return;
    const QRect frame = m_window->window()->frameGeometry();
    const videorect window{frame.x(), frame.y(), frame.x() + frame.width(),
                           frame.y() + frame.height()};
    m_dest = dxdestrect(window, videorect{0, 0, m_window->width(), m_window->height()});
    if (!m_surface) return;
    m_surface->setGeometry(m_window->rect());
    const QPoint topleft = m_surface->mapFromGlobal(QPoint(m_dest.left, m_dest.top));
    m_surface->settarget(
        QRect(topleft, QSize(m_dest.right - m_dest.left, m_dest.bottom - m_dest.top)));
}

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
