// The multi-line edit of the framework's forms: the platform memo, plus Ctrl+A
// selecting all text.
#pragma once

#include <QPlainTextEdit>

class TDMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TDMemo(QWidget* AOwner = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};
