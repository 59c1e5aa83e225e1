// One application object for a whole GUI test program (Qt allows no second one);
// CTest runs it on the offscreen platform.
#pragma once

#include <QApplication>

inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int Argc = 1;
  static char Name[] = "ohmbridge-gui-test";
  static char* Argv[] = {Name, nullptr};
  new QApplication(Argc, Argv);  // lives until the process ends
}
