// The OpenGL surface of a form with an OpenGL background: a child filling the
// client area, below every control, whose context the form draws with.
// Only uDForm uses it.
#pragma once

#include <QOpenGLWidget>

class TDForm;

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
