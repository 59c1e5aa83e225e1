// One application object for a whole GUI test program (Qt allows no second one);
// CTest runs it on the offscreen platform.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdint>
#include <functional>

inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int Argc = 1;
  static char Name[] = "ohmbridge-gui-test";
  static char* Argv[] = {Name, nullptr};
  new QApplication(Argc, Argv);  // lives until the process ends
}

// Runs the event loop until Done or the deadline; the result is Done's last answer.
inline bool SpinUntil(const std::function<bool()>& Done, int32_t Milliseconds = 10000) {
  const QDeadlineTimer Deadline(Milliseconds);
  while (!Done() && !Deadline.hasExpired()) {
    QEventLoop Loop;
    QTimer::singleShot(5, &Loop, &QEventLoop::quit);
    Loop.exec();
  }
  return Done();
}
