// Ohmbridge: the calculator window on top of the framework's lifecycle.

#include "app/uMain.h"
#include "gui/framework/uStart.h"

#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// For the start-up benchmark (bench/startup.sh): with OHM_QUIT_AFTER_FIRST_PAINT set, the
// program reports its peak memory when the main window is first painted and quits.
class TFirstPaintProbe : public QObject {
 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !FDone) {
      FDone = true;
      std::fprintf(stderr, "first-paint peak-rss-kib %ld\n", PeakResidentKiB());
      QMetaObject::invokeMethod(qApp, [Watched] { static_cast<QWidget*>(Watched)->close(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  static long PeakResidentKiB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
      if (Line.rfind("VmHWM:", 0) == 0) return std::strtol(Line.c_str() + 6, nullptr, 10);
    return -1;
  }
  bool FDone = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication Application(argc, argv);
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Ohmbridge"));
  InitializeApplication(false);
  // FinalizeApplication frees the main form.
  auto* fMain = new TfMain();
  TFirstPaintProbe Probe;
  if (std::getenv("OHM_QUIT_AFTER_FIRST_PAINT")) fMain->installEventFilter(&Probe);
  InitializeMainForm(fMain);
  fMain->show();
  const int ExitCode = Application.exec();
  FinalizeApplication();
  return ExitCode;
}
