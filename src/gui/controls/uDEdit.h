// The single-line edit of the framework's forms: the platform edit, plus Ctrl+A
// selecting all text. The platform already draws it double-buffered.
#pragma once

#include "graphics/uColor.h"

#include <QLineEdit>

class TDEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TDEdit(QWidget* AOwner = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

// True for Ctrl+A with no other modifier (the keypad flag aside).
bool IsSelectAllKey(const QKeyEvent* Event);

// An invalid entry shows gray text on the colour that contrasts with gray;
// a valid one the window's text and background colours.
void SetInvalidLook(QWidget* Control, bool Invalid);
// The colours of that look.
TColor InvalidTextColor();
TColor InvalidBaseColor();
