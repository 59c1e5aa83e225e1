/*
 * Hands Ctrl+A, as IsSelectAllKey judges it, to selectAll and passes every other key to the
 * platform memo.
 */
#include "gui/controls/uDMemo.h"

#include "gui/controls/uDEdit.h"

#include <QKeyEvent>

TDMemo::TDMemo(QWidget* AOwner) : QPlainTextEdit(AOwner) {}

void TDMemo::keyPressEvent(QKeyEvent* Event) {
  if (IsSelectAllKey(Event)) {
    selectAll();
    Event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
}
