#include "gui/framework/uLongOperation.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

std::function<void(int32_t)> PlayWindowsSoundHook;

namespace {

// The cursor is one setting, not a stack: a second Begin changes it, one End
// restores whatever was there before the first Begin.
bool CursorSet = false;

bool OnGuiThread() {
  const auto* App = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return App && QThread::currentThread() == App->thread();
}

}  // namespace

void BeginLongOperation(bool Background) {
  if (!OnGuiThread()) return;
  const QCursor Cursor(Background ? Qt::BusyCursor : Qt::WaitCursor);
  if (CursorSet) {
    QGuiApplication::changeOverrideCursor(Cursor);
  } else {
    QGuiApplication::setOverrideCursor(Cursor);
    CursorSet = true;
  }
}

void EndLongOperation(bool Sound) {
  if (Sound && PlayWindowsSoundHook) PlayWindowsSoundHook(0);
  if (!OnGuiThread() || !CursorSet) return;
  QGuiApplication::restoreOverrideCursor();
  CursorSet = false;
}
