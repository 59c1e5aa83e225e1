#include "gui/platform/uWatchActivation.h"

#include "base/files/uDFile.h"

#include <QGuiApplication>

namespace {

class TApplicationStateHook : public TWatchActivationHook {
 public:
  void Install() override {
    if (!qGuiApp || FConnection) return;
    // Qt reports the activation to every receiver; nothing here consumes it.
    FConnection = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                                   [](Qt::ApplicationState State) {
                                     if (State == Qt::ApplicationActive) CheckWatchedFiles();
                                   });
  }
  void Remove() override {
    QObject::disconnect(FConnection);
    FConnection = {};
  }

 private:
  QMetaObject::Connection FConnection;
};

TApplicationStateHook Hook;

}  // namespace

void InitWatchActivation() { WatchActivationHook = &Hook; }
