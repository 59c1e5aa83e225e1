#include "support/ScriptedDialog.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

TDialogAnswer AnswerAlways(int32_t Index) {
  return [Index](const TShownMessage&) { return Index; };
}

TDialogAnswer AnswerInTurn(std::vector<int32_t> Answers, int32_t Then) {
  auto Next = std::make_shared<std::atomic<size_t>>(0);
  return [Answers = std::move(Answers), Then, Next](const TShownMessage&) {
    const size_t Index = (*Next)++;
    return Index < Answers.size() ? Answers[Index] : Then;
  };
}

int32_t TScriptedDialog::MessageEx(const QString& Text, const QStringList& Params, bool Retry,
                                   TMessageLevel MsgType, const QStringList& ButtonCaptions, uint16_t TimeLeft) {
  const QCoreApplication* App = QCoreApplication::instance();
  const TShownMessage Message{Text,     Params, Retry, MsgType, ButtonCaptions,
                              TimeLeft, App && QThread::currentThread() == App->thread()};
  {
    std::lock_guard Guard(FLock);
    Shown.push_back(Message);
  }
  // Not under the lock: the answer may run code that shows the next message.
  return Answer(Message);
}

bool TScriptedDialog::Showed(const QString& Text) const {
  std::lock_guard Guard(FLock);
  return std::any_of(Shown.begin(), Shown.end(), [&](const TShownMessage& M) { return M.Text == Text; });
}
