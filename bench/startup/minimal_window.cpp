// The yardstick for the start-up benchmark: the least a Qt Widgets program does to show an
// empty window of the calculator's size. With OHM_QUIT_AFTER_FIRST_PAINT set it reports the
// first paint exactly as the real program does and quits.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long PeakResidentKiB() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmHWM:", 0) == 0) return std::strtol(Line.c_str() + 6, nullptr, 10);
  return -1;
}

class TMinimalWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), palette().window());
    if (!FReported && std::getenv("OHM_QUIT_AFTER_FIRST_PAINT")) {
      FReported = true;
      std::fprintf(stderr, "first-paint peak-rss-kib %ld\n", PeakResidentKiB());
      QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
    }
  }

 private:
  bool FReported = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  TMinimalWindow Window;
  Window.setFixedSize(544, 340);
  Window.show();
  return App.exec();
}
