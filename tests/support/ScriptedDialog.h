// A stand-in for the message dialog: it keeps every message the code under test
// shows or asks, and answers from a script. Questions may come from any thread.
#pragma once

#include "base/messages/uMsg.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

struct TShownMessage {
  QString Text;  // as passed, before the parameters are put in
  QStringList Params;
  bool Retry;
  TMessageLevel Level;
  QStringList Captions;
  uint16_t TimeLeft;
  bool OnMainThread;  // false as well when there is no application object

  // The text as the user reads it.
  QString Filled() const { return ReplaceParams(Text, Params); }
};

// The index of the caption the user chooses, -1 for a dialog closed without an answer.
using TDialogAnswer = std::function<int32_t(const TShownMessage&)>;
TDialogAnswer AnswerAlways(int32_t Index);
// The answers in turn, then Then for every further question.
TDialogAnswer AnswerInTurn(std::vector<int32_t> Answers, int32_t Then);

class TScriptedDialog : public TMessageDialogHook {
 public:
  std::vector<TShownMessage> Shown;
  // Called while the dialog is open, so it may also act as the user would meanwhile
  // (put a missing file in place before choosing Retry).
  TDialogAnswer Answer = AnswerAlways(-1);

  int32_t MessageEx(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MsgType,
                    const QStringList& ButtonCaptions, uint16_t TimeLeft) override;
  // True when a message of exactly this Text (before the parameters) was shown.
  bool Showed(const QString& Text) const;

 private:
  mutable std::mutex FLock;
};

// A scripted dialog that answers in MessageDialogHook while it lives.
class TInstalledDialog : public TScriptedDialog {
 public:
  TInstalledDialog() : FSaved(MessageDialogHook) { MessageDialogHook = this; }
  ~TInstalledDialog() override { MessageDialogHook = FSaved; }
  TInstalledDialog(const TInstalledDialog&) = delete;
  TInstalledDialog& operator=(const TInstalledDialog&) = delete;

 private:
  TMessageDialogHook* FSaved;
};
