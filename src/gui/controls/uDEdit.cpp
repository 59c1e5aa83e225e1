#include "gui/controls/uDEdit.h"

#include "graphics/uColor.h"

#include <QKeyEvent>

namespace {
QColor ToQ(TColor C) {
  const TColor R = ColorToRGB(C);
  return QColor(RedOf(R), GreenOf(R), BlueOf(R));
}
}  // namespace

TDEdit::TDEdit(QWidget* AOwner) : QLineEdit(AOwner) {}

bool IsSelectAllKey(const QKeyEvent* Event) {
  return Event->key() == Qt::Key_A && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

void TDEdit::keyPressEvent(QKeyEvent* Event) {
  if (IsSelectAllKey(Event)) {
    selectAll();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

// Greyed text on a field a shade towards that grey. The desktop's grey text is often
// light (disabled text): then its darker shade keeps the text readable, and the
// field never turns black behind it.
TColor InvalidTextColor() {
  const TColor Grey = ColorToRGB(clGrayText);
  return 2 * RedOf(Grey) + 4 * GreenOf(Grey) + BlueOf(Grey) > 7 * 140 ? MixColors(Grey, clBlack, 36045, 29491) : Grey;
}

TColor InvalidBaseColor() { return MixColors(ColorToRGB(clWindow), ColorToRGB(clGrayText), 49152, 16384); }

void SetInvalidLook(QWidget* Control, bool Invalid) {
  if (!Control) return;
  QPalette Palette = Control->palette();
  if (Invalid) {
    Palette.setColor(QPalette::Text, ToQ(InvalidTextColor()));
    Palette.setColor(QPalette::Base, ToQ(InvalidBaseColor()));
  } else {
    Palette.setColor(QPalette::Text, ToQ(clWindowText));
    Palette.setColor(QPalette::Base, ToQ(clWindow));
  }
  Control->setPalette(Palette);
}
