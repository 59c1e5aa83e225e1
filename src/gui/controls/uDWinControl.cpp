#include "gui/controls/uDWinControl.h"

#include "graphics/uColor.h"

#include <QEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QVariant>

namespace {
QColor WorkspaceColor() {
  const TColor C = ColorToRGB(clAppWorkSpace);
  return QColor(RedOf(C), GreenOf(C), BlueOf(C));
}
}  // namespace

TDWinControl::TDWinControl(QWidget* AOwner) : QWidget(AOwner) {
  // Every pixel comes from the bitmap: the platform must not clear the window first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

TDWinControl::~TDWinControl() = default;

TColor TDWinControl::Color() const {
  if (!FParentColor) return FColor;
  const QWidget* Parent = parentWidget();
  if (!Parent) return FColor;
  if (const auto* Control = qobject_cast<const TDWinControl*>(Parent)) return Control->Color();
  const QVariant Value = Parent->property("Color");
  if (Value.isValid() && Value.canConvert<int>()) return static_cast<TColor>(Value.toInt());
  return FColor;
}

void TDWinControl::SetColor(TColor Value) {
  const bool Changed = Value != Color();
  FColor = Value;
  FParentColor = false;
  if (Changed) Invalidate();
}

void TDWinControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  Invalidate();
}

void TDWinControl::Invalidate() {
  FNeedFill = true;
  update();
}

void TDWinControl::FillBitmap() {
  FNeedFill = false;
  const TColor C = Color();
  FBitmap.SetSize(width(), height(), clNone);
  FBitmap.SetFullRect();
  FBitmap.Bar(C, ef16);
}

void TDWinControl::paintEvent(QPaintEvent* /*Event*/) {
  const TColor C = Color();
  if (C != FFilledColor) FNeedFill = true;
  if (FNeedFill) {
    FillBitmap();
    FFilledColor = C;
    FFilledSize = size();
  }
  QPainter Painter(this);
  if (FBitmap.Empty()) {
    Painter.fillRect(rect(), WorkspaceColor());
    return;
  }
  Painter.drawImage(0, 0, FBitmap.Image());
  // A bitmap smaller than the control (a descendant sized it so) leaves the rest
  // in the workspace colour rather than in whatever the window held before.
  if (FBitmap.Width() < width())
    Painter.fillRect(FBitmap.Width(), 0, width() - FBitmap.Width(), height(), WorkspaceColor());
  if (FBitmap.Height() < height())
    Painter.fillRect(0, FBitmap.Height(), FBitmap.Width(), height() - FBitmap.Height(), WorkspaceColor());
}

void TDWinControl::resizeEvent(QResizeEvent* Event) {
  // Qt repeats the resize event of a hidden widget on every render; only a real
  // change of size calls for a new picture.
  if (Event->size() != FFilledSize) FNeedFill = true;
  QWidget::resizeEvent(Event);
}

void TDWinControl::focusInEvent(QFocusEvent* Event) {
  FFocused = true;
  Invalidate();
  QWidget::focusInEvent(Event);
}

void TDWinControl::focusOutEvent(QFocusEvent* Event) {
  FFocused = false;
  Invalidate();
  QWidget::focusOutEvent(Event);
}

void TDWinControl::changeEvent(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
      Invalidate();
      break;
    default:
      break;
  }
  QWidget::changeEvent(Event);
}
