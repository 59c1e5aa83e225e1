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

void SetInvalidLook(QWidget* Control, bool Invalid) {
  if (!Control) return;
  QPalette Palette = Control->palette();
  if (Invalid) {
    Palette.setColor(QPalette::Text, ToQ(clGrayText));
    Palette.setColor(QPalette::Base, ToQ(ContrastColor(clGrayText)));
  } else {
    Palette.setColor(QPalette::Text, ToQ(clWindowText));
    Palette.setColor(QPalette::Base, ToQ(clWindow));
  }
  Control->setPalette(Palette);
}
