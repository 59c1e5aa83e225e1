// The one way every unit tells the user something or asks a question: each routine
// writes the main log first and then hands the message to the message dialog.
#pragma once

#include "base/core/uTypes.h"

#include <exception>

class QObject;

// The message dialog lives in the GUI layer and installs itself here at start-up.
// Without it nothing is shown: messages go to standard error (headless programs)
// and questions get the answer of a dialog that was not shown.
struct TMessageDialogHook {
  virtual ~TMessageDialogHook() = default;
  // Index of the chosen caption, -1 for no answer.
  virtual int32_t MessageEx(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MsgType,
                            const QStringList& ButtonCaptions, uint16_t TimeLeft) = 0;
};
extern TMessageDialogHook* MessageDialogHook;
// Headless programs turn this on: without a dialog, messages are written to stderr.
extern bool MessagesToStdErr;

// Captions of the answer buttons, in TDlgBtn order ("OK", "&Yes", …).
extern const QString DlgBtnCaptions[mbCancel + 1];

// Dialog side without parameters of its own: captions from the set, TimeLeft 15; no answer gives mbCancel.
TDlgBtn MessageD(const QString& Text, const QStringList& Params, TMessageLevel MsgType, TDlgButtons Buttons);
int32_t MessageEx(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MsgType,
                  const QStringList& ButtonCaptions, uint16_t TimeLeft);

QString ReplaceParams(const QString& Text, const QStringList& Params);
void ReportMessage(TMessageLevel Level, const QString& Text, const QStringList& Params = {});
void ShowInformation(const QString& Text);
void ShowWarning(const QString& Text, const QStringList& Params = {});
void ShowError(const QString& Text, const QStringList& Params = {});
QString ErrorCodeToStr(uint32_t ErrorCode);
void ShowErrorCode(uint32_t ErrorCode);
// True when the user chose Retry.
bool ErrorRetry(const QString& Text);
// mbCancel when the question got no answer.
TDlgBtn Confirmation(const QString& Text, TDlgButtons Buttons);
void IOErrorMessage(const QString& FileName, const QString& ErrorText);
void IOError(const QString& FileName, uint32_t ErrorCode);
// True when the first button (Retry) was chosen.
bool IOErrorMessageRetry(QString& FileName, const QString& ErrorText);
bool IOErrorRetry(QString& FileName, uint32_t ErrorCode);
// Logs the exception at mlFatalError; Sender's class name is added when given.
void ReportException(const std::exception& E, const QObject* Sender = nullptr);
void ReportException(const std::exception& E, const QString& SenderClassName);
