#include "gui/dialogs/uMsgList.h"

#include <QDateTime>
#include <algorithm>

TData* Messages = nullptr;
TIgnoreAll IgnoreAll = iaNone;

namespace {
constexpr double UnixEpochDays = 25569.0;  // 1970-01-01 as days since 1899-12-30
constexpr double MsPerDay = 86400000.0;
constexpr uint8_t RetryTrue = 255;

// Steps 1 and 2: the newest item answered with the reuse toggle that is the same
// message; parameters do not count, so "file %1 locked" matches for every file.
TIgnore* FindReusableAnswer(const QString& Text, bool Retry, TMessageLevel MsgType) {
  const uint8_t RetryByte = Retry ? RetryTrue : 0;
  for (int32_t I = MessageCount() - 1; I >= 0; --I) {
    TIgnore* Item = MessageItem(I);
    if (Item->Ignore != iaNone && Item->Retry == RetryByte && Item->MsgType == MsgType && Item->Text == Text)
      return Item;
  }
  return nullptr;
}
}  // namespace

QString TIgnore::ToString() const { return Text; }

int32_t MessageCount() { return Messages ? Messages->Count() : 0; }

TIgnore* MessageItem(int32_t Index) {
  return Messages ? static_cast<TIgnore*>(Messages->GetObject(Index)) : nullptr;
}

int32_t OldestUnanswered() {
  for (int32_t I = 0; I < MessageCount(); ++I)
    if (MessageItem(I)->Res == -1) return I;
  return -1;
}

void FreeMessages() {
  delete Messages;  // an object list frees its items
  Messages = nullptr;
  IgnoreAll = iaNone;
}

TDateTime NowDateTime() {
  const QDateTime Now = QDateTime::currentDateTime();
  const int64_t LocalMs = Now.toMSecsSinceEpoch() + int64_t(Now.offsetFromUtc()) * 1000;
  return UnixEpochDays + double(LocalMs) / MsPerDay;
}

TMessagePlacement PlaceMessage(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MsgType,
                               const QStringList& ButtonCaptions, uint16_t TimeLeft, bool DialogVisible) {
  if (!Messages) Messages = new TData();
  TMessagePlacement Result;
  if (IgnoreAll == iaSame) {
    if (const TIgnore* Match = FindReusableAnswer(Text, Retry, MsgType)) {
      Result.Answer = Match->Res;
      return Result;
    }
  }
  auto* Item = new TIgnore;
  Item->MsgType = MsgType;
  Item->Retry = Retry ? RetryTrue : 0;
  Item->Text = Text;
  Item->Param = Params;
  Item->Buttons = ButtonCaptions;
  Item->DateTime = NowDateTime();
  Item->TimeLeft = TimeLeft;
  Messages->Add(Item);
  Result.Index = Messages->Count() - 1;
  // A message from inside the open dialog's loop waits there for its turn; its
  // caller cannot wait for it, so it gets no answer.
  Result.Show = IgnoreAll != iaAll && !DialogVisible;
  return Result;
}

void SetAnswerReuse(TIgnore& Item, bool ReusePressed, bool ShiftDown) {
  if (!ReusePressed) {
    Item.Ignore = iaNone;
    return;
  }
  Item.Ignore = ShiftDown ? iaAll : iaSame;
  IgnoreAll = std::max(IgnoreAll, Item.Ignore);
}

int32_t MessageSoundIndex(TMessageLevel MsgType) {
  switch (MsgType) {
    case mlConfirmation:
      return 12;  // "SystemQuestion"
    case mlDebug:
    case mlInformation:
    case mlWarning:
      return 4;  // "SystemExclamation"
    case mlError:
    case mlFatalError:
      return 2;  // "SystemHand"
    case mlNone:
      break;
  }
  return -1;
}
