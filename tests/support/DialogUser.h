// Plays the user of the real message dialog in GUI tests: steps run on the open
// dialog one after the other, and a dialog left open too long fails the test instead
// of hanging it.
#pragma once

#include "gui/controls/uDButton.h"
#include "gui/controls/uDForm.h"
#include "gui/dialogs/uMsgDlg.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using TStep = std::function<void(TfMsgDlg&)>;

// Plays the user: each step runs on the open dialog once it is shown, with the
// events of the previous step processed in between. A dialog that stays open too
// long (steps pending after 5 s, or open 2 s after the last step) is closed and
// counted as a fault, so a broken dialog fails the test instead of hanging it.
class TUser : public QObject {
 public:
  explicit TUser(std::deque<TStep> Steps) : FSteps(std::move(Steps)) {
    FTick.setInterval(5);
    connect(&FTick, &QTimer::timeout, this, [this] { Tick(); });
    FTick.start();
    FClock.start();
  }
  bool Finished() const { return FSteps.empty() && !TimedOut; }
  bool TimedOut = false;

 private:
  void Tick() {
    if (FSteps.empty()) {
      if (!FLast || !FLast->isVisible()) {
        FTick.stop();
      } else if (FClock.elapsed() > 2000) {
        TimedOut = true;
        FLast->close();
      }
      return;
    }
    if (!FormVisible(fMsgDlg)) return;
    if (FClock.elapsed() > 5000) {
      TimedOut = true;
      fMsgDlg->close();
      return;
    }
    TStep Step = std::move(FSteps.front());
    FSteps.pop_front();
    FLast = fMsgDlg;
    Step(*fMsgDlg);
    if (FSteps.empty()) FClock.restart();
  }
  std::deque<TStep> FSteps;
  QPointer<TfMsgDlg> FLast;
  QTimer FTick;
  QElapsedTimer FClock;
};

inline void Click(QAbstractButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }
inline TStep Answer(int32_t Index) {
  return [Index](TfMsgDlg& D) { Click(D.FButtons.at(size_t(Index))); };
}
inline TStep ExpectShown(const QString& MemoText) {
  return [MemoText](TfMsgDlg& D) { EXPECT_EQ(D.MemoMsg->toPlainText(), MemoText); };
}
// The memo holds Part somewhere.
inline TStep ExpectShownContaining(const QString& Part) {
  return [Part](TfMsgDlg& D) {
    EXPECT_TRUE(D.MemoMsg->toPlainText().contains(Part)) << D.MemoMsg->toPlainText().toStdString();
  };
}
