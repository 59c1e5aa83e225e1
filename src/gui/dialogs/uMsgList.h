// The run's message history: every reported message is recorded here, once and in
// order, and the rules below decide whether it needs the dialog, takes an earlier
// answer, waits behind an open dialog or is suppressed. GUI thread only.
#pragma once

#include "base/core/uData.h"
#include "base/core/uTypes.h"

// How an answer is reused for later identical messages.
enum TIgnoreAll : uint8_t { iaNone, iaSame, iaAll };

// One message of the history.
struct TIgnore : public TObject {
  TMessageLevel MsgType = mlNone;
  uint8_t Retry = 0;  // 255 for a retry question; part of what makes two messages identical
  TIgnoreAll Ignore = iaNone;  // reuse mode chosen with the answer
  uint8_t Reserved = 0;
  QString Text;  // untranslated, with its %n placeholders
  QStringList Param;
  int32_t Res = -1;  // index of the chosen caption in Buttons; -1 = not answered
  QStringList Buttons;
  TDateTime DateTime = 0;
  uint16_t TimeLeft = 0;  // seconds until the dialog closes by itself; 0 = no countdown

  QString ToString() const override;
};

// The history (null until the first message) and the reuse mode, which only ever rises.
extern TData* Messages;
extern TIgnoreAll IgnoreAll;

int32_t MessageCount();
// Null for an index out of range.
TIgnore* MessageItem(int32_t Index);
// Index of the oldest unanswered item, -1 when all are answered.
int32_t OldestUnanswered();
// Frees the history and forgets the reuse mode (program end; tests start afresh with it).
void FreeMessages();

// The local date and time now.
TDateTime NowDateTime();

// Where a reported message went: Show means the dialog must be opened for item Index;
// otherwise Answer is the final result (an earlier answer reused, or -1 for a message
// that was queued behind the open dialog or suppressed by "Never Show").
struct TMessagePlacement {
  bool Show = false;
  int32_t Index = -1;
  int32_t Answer = -1;
};
TMessagePlacement PlaceMessage(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MsgType,
                               const QStringList& ButtonCaptions, uint16_t TimeLeft, bool DialogVisible);

// Records how the answer of Item is to be reused: the toggle pressed means identical
// messages, with Shift held every message; the process-wide mode follows upward only.
void SetAnswerReuse(TIgnore& Item, bool ReusePressed, bool ShiftDown);

// Index of the Windows event sound that goes with a level, -1 for none.
int32_t MessageSoundIndex(TMessageLevel MsgType);
