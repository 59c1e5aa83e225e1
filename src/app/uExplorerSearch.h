// The divider explorer's searches on a worker thread. The window hands in each new question
// as the user types; the running search is asked to stop at once, questions that were
// overtaken before they started are dropped, and each answer comes back to the window's
// thread through a queued signal with the number of its question, so the window can tell a
// late answer from the current one.
#pragma once

#include "base/calc/uDividerExplorer.h"
#include "cli/uExplorerArgs.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <memory>

// One question: the query as read, and the command line it was read from (the reports name
// the stock file and the limits that were set from it).
struct TExplorerQuestion {
  TCommandLine Line;
  TExplorerQuery Query;
};

struct TExplorerAnswer {
  int64_t Number = 0;
  TExplorerQuestion Question;
  TExplorerResult Result;
  QString Error;      // the stock file could not be read; Result is then empty
  double Seconds = 0;  // the search's own time
};
using TExplorerAnswerPtr = std::shared_ptr<const TExplorerAnswer>;
Q_DECLARE_METATYPE(TExplorerAnswerPtr)

class TExplorerSearch : public QObject {
  Q_OBJECT

 public:
  explicit TExplorerSearch(QObject* Parent = nullptr);
  // Stops the running search and waits for its thread.
  ~TExplorerSearch() override;

  // Starts a search for Question, stopping the one that runs; returns its number (numbers
  // rise from 1).
  int64_t Start(TExplorerQuestion Question);
  // Asks the running search to stop; its answer still comes, as stopped.
  void Stop();
  // The number of the latest question, and whether its answer is still to come.
  int64_t Latest() const;
  bool Busy() const;
  // The running search's progress, 0 … 1000.
  int32_t Progress() const;

 signals:
  void Answered(TExplorerAnswerPtr Answer);

 private:
  // On the worker thread: the pending question, if one is left.
  void RunPending();

  mutable QMutex FLock;
  int64_t FLatest = 0;
  std::unique_ptr<TExplorerQuestion> FPending;
  int64_t FPendingNumber = 0;
  std::shared_ptr<TExplorerControl> FRunning;
  QThread FThread;
  QObject* FWorker = nullptr;  // lives on FThread; queued calls to it run there
};
