// The OpenGL side of TDForm: the context (a compatibility profile, since the
// forms draw with the fixed pipeline, display lists and glDrawPixels), the font
// display lists, the perspective of ResizeScene and the bitmap drawn as the
// background of baOpenGLBitmap.
#include "gui/controls/uDForm.h"

#include <QFontMetrics>
#include <QImage>
#include <QOpenGLWidget>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

// The OpenGL surface of a form with an OpenGL background: a child filling the
// client area, below every control, whose context the form draws with.
class TDFormGL : public QOpenGLWidget {
 public:
  explicit TDFormGL(TDForm* Form);
  // True while Qt runs one of our OpenGL callbacks, when the context is
  // already current and must not be released by the form.
  bool InCall() const { return FInCall; }

 protected:
  void initializeGL() override;
  void resizeGL(int W, int H) override;
  void paintGL() override;

 private:
  TDForm* FForm;
  bool FInCall = false;
};

namespace {

// The imaging subset's switches; they exist only where the driver has it.
constexpr GLenum ImagingCaps[] = {0x8010 /*GL_CONVOLUTION_1D*/, 0x8011 /*GL_CONVOLUTION_2D*/,
                                  0x8012 /*GL_SEPARABLE_2D*/, 0x8024 /*GL_HISTOGRAM*/, 0x802E /*GL_MINMAX*/};
constexpr int32_t FontListCount = 256;

QSurfaceFormat FormSurfaceFormat() {
  QSurfaceFormat F;
  F.setRenderableType(QSurfaceFormat::OpenGL);
  F.setProfile(QSurfaceFormat::CompatibilityProfile);
  F.setVersion(2, 1);
  F.setRedBufferSize(8);
  F.setGreenBufferSize(8);
  F.setBlueBufferSize(8);
  F.setAlphaBufferSize(8);
  F.setDepthBufferSize(24);
  F.setStencilBufferSize(8);
  F.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return F;
}

// One glyph as a glBitmap image: rows bottom-up, one bit per pixel, most
// significant bit first, rows padded to whole bytes (unpack alignment 1).
struct TGlyphBits {
  int32_t Width = 0, Height = 0, XOrigin = 0, YOrigin = 0, Advance = 0;
  std::vector<GLubyte> Bits;
};

TGlyphBits RenderGlyph(const QFont& Font, const QFontMetrics& Metrics, QChar C) {
  TGlyphBits G;
  G.Advance = Metrics.horizontalAdvance(C);
  const QRect Ink = Metrics.boundingRect(C);
  // Ink may start left of the pen position (italic overhang) or run past the advance.
  const int32_t X0 = std::min(0, Ink.left());
  G.Width = std::max(G.Advance, Ink.right() + 1) - X0;
  G.Height = Metrics.ascent() + Metrics.descent();
  G.XOrigin = -X0;
  G.YOrigin = Metrics.descent();
  if (G.Width <= 0 || G.Height <= 0) {
    G.Width = G.Height = 0;
    return G;
  }
  QImage Image(G.Width, G.Height, QImage::Format_Grayscale8);
  Image.fill(0);
  {
    QPainter P(&Image);
    P.setFont(Font);
    P.setPen(Qt::white);
    P.drawText(-X0, Metrics.ascent(), QString(C));
  }
  const int32_t Stride = (G.Width + 7) / 8;
  G.Bits.assign(size_t(Stride) * size_t(G.Height), 0);
  for (int32_t Y = 0; Y < G.Height; ++Y) {
    const uchar* Row = Image.constScanLine(Y);
    GLubyte* Out = G.Bits.data() + size_t(G.Height - 1 - Y) * size_t(Stride);
    for (int32_t X = 0; X < G.Width; ++X)
      if (Row[X] >= 128) Out[X / 8] |= GLubyte(0x80 >> (X % 8));
  }
  return G;
}

}  // namespace

// ---- The child surface ----------------------------------------------------------------

TDFormGL::TDFormGL(TDForm* Form) : QOpenGLWidget(Form), FForm(Form) {
  setFormat(FormSurfaceFormat());
  setObjectName(QStringLiteral("OpenGL"));
  // Mouse and keys belong to the form, as if the scene were its own client area.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void TDFormGL::initializeGL() {
  FInCall = true;
  FForm->InitializeOpenGL();
  FInCall = false;
}

// The form's size handling runs after this, with the context made current by
// the form; nothing is needed here.
void TDFormGL::resizeGL(int /*W*/, int /*H*/) {}

void TDFormGL::paintGL() {
  FInCall = true;
  FForm->PaintOpenGL();
  FInCall = false;
}

// ---- The form's OpenGL operations -----------------------------------------------------

QOpenGLContext* TDForm::RC() const { return FOpenGL ? FOpenGL->context() : nullptr; }

// Floating-point traps are never enabled on this platform, so the drivers'
// exceptions need no masking; our own checks clear the flags before they look.
void TDForm::CreateOpenGL() {
  FOpenGL = new TDFormGL(this);
  FOpenGL->setGeometry(rect());
  FOpenGL->lower();
  FOpenGL->show();
}

void TDForm::UpdateOpenGL() {
  if (FOpenGL) FOpenGL->update();
}

void TDForm::PlaceOpenGL() {
  if (FOpenGL) FOpenGL->setGeometry(rect());
}

bool TDForm::MakeOpenGLCurrent() {
  if (!FOpenGL || FOpenGL->InCall() || !FOpenGL->context()) return false;
  FOpenGL->makeCurrent();
  return true;
}

void TDForm::DoneOpenGLCurrent() { FOpenGL->doneCurrent(); }

void TDForm::DestroyOpenGL() {
  if (!FOpenGL) return;
  if (FOpenGL->context() && FontBase != 0) {
    FOpenGL->makeCurrent();
    glDeleteLists(FontBase, FontListCount);
    FOpenGL->doneCurrent();
  }
  FontBase = 0;
  delete FOpenGL;
  FOpenGL = nullptr;
}

void TDForm::InitializeOpenGL() {
  BuildFontLists();
  ResendSize();
}

void TDForm::BuildFontLists() {
  const GLuint Base = glGenLists(FontListCount);
  FontBase = Base;
  if (Base == 0) return;
  QFont F = font();
  // One bit per pixel: smoothing would only be cut off by the threshold.
  F.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics Metrics(F);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  for (int32_t I = 0; I < FontListCount; ++I) {
    const TGlyphBits G = RenderGlyph(F, Metrics, QChar(char16_t(I)));
    glNewList(Base + GLuint(I), GL_COMPILE);
    glBitmap(G.Width, G.Height, GLfloat(G.XOrigin), GLfloat(G.YOrigin), GLfloat(G.Advance), 0,
             G.Bits.empty() ? nullptr : G.Bits.data());
    glEndList();
  }
  glPopClientAttrib();
}

void TDForm::ResizeScene() {
  if (!QOpenGLContext::currentContext()) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (width() > 0 && height() > 0) gluPerspective(60.0, double(width()) / double(height()), 0.1, 100000.0);
  glMatrixMode(GL_MODELVIEW);
  const qreal Ratio = FOpenGL ? FOpenGL->devicePixelRatioF() : 1.0;
  glViewport(0, 0, GLsizei(width() * Ratio), GLsizei(height() * Ratio));
}

void TDForm::PaintOpenGL() {
  if (FBackground == baOpenGLBitmap) {
    UpdateBackBitmap(false);  // the bitmap must have the size the scene is drawn in
    if (OnPaint) OnPaint(this, nullptr);
    DrawBitmapWithOpenGL();
  } else if (OnPaint) {
    OnPaint(this, nullptr);
  }
}

void TDForm::DrawBitmapWithOpenGL() {
  glClear(GL_DEPTH_BUFFER_BIT);
  for (GLenum Cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_COLOR_LOGIC_OP,
                     GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D})
    glDisable(Cap);
  if (FOpenGL->context()->hasExtension(QByteArrayLiteral("GL_ARB_imaging")))
    for (GLenum Cap : ImagingCaps) glDisable(Cap);
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  for (GLenum Scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE}) glPixelTransferf(Scale, 1.0f);
  for (GLenum Bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS}) glPixelTransferf(Bias, 0.0f);
  if (FBitmapB.Empty()) return;

  // The bitmap is kept top row first; OpenGL draws upwards from the raster
  // position, so it starts at the top-left corner and draws with a flipped zoom.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos2f(-1.0f, 1.0f);
  const GLfloat Ratio = GLfloat(FOpenGL->devicePixelRatioF());
  glPixelZoom(Ratio, -Ratio);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glDrawPixels(FBitmapB.Width(), FBitmapB.Height(), GL_RGBA, GL_UNSIGNED_BYTE, FBitmapB.GLData());
  glPopClientAttrib();
  glPixelZoom(1.0f, 1.0f);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
