// The base of the framework's custom-drawn controls: the picture lives in an
// off-screen bitmap that is redrawn only after an invalidation or a resize and
// copied to the window on every paint, so a control never flickers and never
// lets the platform clear it first.
#pragma once

#include "base/core/uTypes.h"
#include "graphics/uDBitmap.h"

#include <QWidget>

class TDWinControl : public QWidget {
  Q_OBJECT

 public:
  explicit TDWinControl(QWidget* AOwner = nullptr);
  ~TDWinControl() override;

  // The off-screen picture; valid after the first paint (or an explicit FillBitmap).
  TDBitmap& Bitmap() { return FBitmap; }
  const TDBitmap& Bitmap() const { return FBitmap; }
  bool IsFocused() const { return FFocused; }
  // True until the next paint has redrawn the bitmap.
  bool NeedFill() const { return FNeedFill; }

  // The fill colour. With ParentColor the control follows its parent's colour
  // (a TDWinControl parent, or any parent with an integer "Color" property);
  // setting Color switches ParentColor off.
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);

  // The picture must be redrawn before it is shown again.
  void Invalidate();
  // Draws the picture into Bitmap(). This default only sizes it to the control
  // and fills it with Color; descendants draw their content and must clear
  // FNeedFill themselves.
  virtual void FillBitmap();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;

  TDBitmap FBitmap;
  bool FNeedFill = true;
  bool FFocused = false;

 private:
  TColor FColor = clBtnFace;
  bool FParentColor = true;
  // Colour of the last fill, so a parent's colour change shows without a notification.
  TColor FFilledColor = clNone;
  QSize FFilledSize;
};
