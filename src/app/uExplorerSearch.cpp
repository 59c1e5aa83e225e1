#include "app/uExplorerSearch.h"

#include <QElapsedTimer>

TExplorerSearch::TExplorerSearch(QObject* Parent) : QObject(Parent) {
  qRegisterMetaType<TExplorerAnswerPtr>();
  FThread.setObjectName(QStringLiteral("DividerExplorer"));
  FWorker = new QObject;
  FWorker->moveToThread(&FThread);
  FThread.start();
}

TExplorerSearch::~TExplorerSearch() {
  Stop();
  FThread.quit();
  FThread.wait();
  delete FWorker;
}

int64_t TExplorerSearch::Start(TExplorerQuestion Question) {
  int64_t Number;
  {
    QMutexLocker Lock(&FLock);
    Number = ++FLatest;
    FPending = std::make_unique<TExplorerQuestion>(std::move(Question));
    FPendingNumber = Number;
    if (FRunning) FRunning->Stop = true;
  }
  // Several questions typed while one search runs leave one call each; the first of them
  // takes the newest question and the others find none.
  QMetaObject::invokeMethod(FWorker, [this] { RunPending(); }, Qt::QueuedConnection);
  return Number;
}

void TExplorerSearch::Stop() {
  QMutexLocker Lock(&FLock);
  FPending.reset();
  if (FRunning) FRunning->Stop = true;
}

int64_t TExplorerSearch::Latest() const {
  QMutexLocker Lock(&FLock);
  return FLatest;
}

bool TExplorerSearch::Busy() const {
  QMutexLocker Lock(&FLock);
  return FPending || FRunning;
}

int32_t TExplorerSearch::Progress() const {
  QMutexLocker Lock(&FLock);
  return FRunning ? FRunning->Progress.load(std::memory_order_relaxed) : 0;
}

void TExplorerSearch::RunPending() {
  auto Answer = std::make_shared<TExplorerAnswer>();
  std::shared_ptr<TExplorerControl> Control;
  {
    QMutexLocker Lock(&FLock);
    if (!FPending) return;
    Answer->Number = FPendingNumber;
    Answer->Question = std::move(*FPending);
    FPending.reset();
    Control = std::make_shared<TExplorerControl>();
    FRunning = Control;
  }
  QElapsedTimer Clock;
  Clock.start();
  TExplorerQuestion& Q = Answer->Question;
  if (!Q.Query.UseStock || LoadStockFile(Q.Line.Texts[voStock], Q.Query, Answer->Error))
    Answer->Result = ExploreDividers(Q.Query, Control.get());
  Answer->Seconds = double(Clock.nsecsElapsed()) / 1e9;
  {
    QMutexLocker Lock(&FLock);
    if (FRunning == Control) FRunning.reset();
  }
  emit Answered(Answer);
}
