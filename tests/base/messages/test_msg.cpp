#include "base/core/uExceptions.h"
#include "base/core/uServices.h"
#include "base/messages/uMsg.h"

#include <QObject>
#include <cerrno>
#include <gtest/gtest.h>

namespace {
struct LogLine {
  QString Text;
  TMessageLevel Level;
};

struct RecordingLog : TLogTarget {
  std::vector<LogLine> Lines;
  void Add(const QString& Line, TMessageLevel MessageLevel) override { Lines.push_back({Line, MessageLevel}); }
  TMessageLevel LoggingLevel() const override { return mlDebug; }
};

struct ScriptedDialog : TMessageDialogHook {
  int32_t Answer = -1;
  struct Call {
    QString Text;
    QStringList Params;
    bool Retry;
    TMessageLevel MsgType;
    QStringList Captions;
    uint16_t TimeLeft;
  };
  std::vector<Call> Calls;
  // Records what the dialog would show; the log must already hold the line by then.
  size_t LogLinesAtCall = 0;
  const RecordingLog* Log = nullptr;
  int32_t MessageEx(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MsgType,
                    const QStringList& Captions, uint16_t TimeLeft) override {
    Calls.push_back({Text, Params, Retry, MsgType, Captions, TimeLeft});
    LogLinesAtCall = Log ? Log->Lines.size() : 0;
    return Answer;
  }
};

class MessageReporting : public ::testing::Test {
 protected:
  void SetUp() override {
    Dialog.Log = &Log;
    MainLog = &Log;
    MessageDialogHook = &Dialog;
  }
  void TearDown() override {
    MainLog = nullptr;
    MessageDialogHook = nullptr;
  }
  RecordingLog Log;
  ScriptedDialog Dialog;
};
}  // namespace

TEST(ReplaceParamsTest, Cases) {
  const QStringList Ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  struct Case {
    QString Text;
    QStringList Params;
    QString Expected;
  } Cases[] = {
      {"Forcing close of file %1.", {"x.ini"}, "Forcing close of file 'x.ini'."},
      {"%1 and %2", {"one"}, "'one' and %2"},
      {"%10 %1", Ten, "'j' 'a'"},
      {"%1%1", {"p"}, "'p''p'"},
      {"%1", {"%1"}, "'%1'"},
      {"%1", {"%2"}, "'%2'"},  // an inserted parameter is never scanned again
      {"100% sure %", {"x"}, "100% sure %"},
      {"%01", {"x"}, "%01"},
      {"no params %1", {}, "no params %1"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ReplaceParams(C.Text, C.Params), C.Expected) << C.Text.toStdString();
}

TEST_F(MessageReporting, WarningLogsBeforeTheDialogAndKeepsPlaceholders) {
  ShowWarning(QStringLiteral("Forcing close of file %1."), {QStringLiteral("/tmp/a b.ini")});
  ASSERT_EQ(Log.Lines.size(), 1u);
  EXPECT_EQ(Log.Lines[0].Text, QStringLiteral("Forcing close of file '/tmp/a b.ini'."));
  EXPECT_EQ(Log.Lines[0].Level, mlWarning);
  ASSERT_EQ(Dialog.Calls.size(), 1u);
  EXPECT_EQ(Dialog.LogLinesAtCall, 1u);
  EXPECT_EQ(Dialog.Calls[0].Text, QStringLiteral("Forcing close of file %1."));
  EXPECT_EQ(Dialog.Calls[0].Captions, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(Dialog.Calls[0].TimeLeft, 15);
  EXPECT_FALSE(Dialog.Calls[0].Retry);
}

TEST_F(MessageReporting, ConfirmationIsNotLoggedAndMapsAnswers) {
  Dialog.Answer = 2;  // third caption of Yes, Yes to All, No, No to All
  EXPECT_EQ(Confirmation(QStringLiteral("Reload?"), {mbNoToAll, mbYes, mbNo, mbYesToAll}), mbNo);
  EXPECT_TRUE(Log.Lines.empty());
  EXPECT_EQ(Dialog.Calls[0].Captions,
            (QStringList{QStringLiteral("&Yes"), QStringLiteral("Yes to &All"), QStringLiteral("&No"),
                         QStringLiteral("N&o to All")}));
  EXPECT_EQ(Dialog.Calls[0].MsgType, mlConfirmation);
  Dialog.Answer = -1;
  EXPECT_EQ(Confirmation(QStringLiteral("Closed?"), {mbYes, mbNo}), mbCancel);
}

TEST_F(MessageReporting, RetryQuestions) {
  Dialog.Answer = 0;
  EXPECT_TRUE(ErrorRetry(QStringLiteral("Disk busy")));
  Dialog.Answer = 1;
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Disk busy")));
  Dialog.Answer = -1;
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Disk busy")));
  EXPECT_EQ(Dialog.Calls[0].Captions, (QStringList{QStringLiteral("&Retry"), QStringLiteral("&Ignore")}));

  QString FileName = QStringLiteral("/data/x.txt");
  Dialog.Answer = 0;
  EXPECT_TRUE(IOErrorRetry(FileName, ENOENT));
  const auto& Call = Dialog.Calls.back();
  EXPECT_TRUE(Call.Retry);
  EXPECT_EQ(Call.Params, QStringList{FileName});
  EXPECT_TRUE(Call.Text.startsWith(QStringLiteral("Error Code 2 - ")));
  EXPECT_TRUE(Call.Text.endsWith(QStringLiteral("\n%1")));
  EXPECT_TRUE(Log.Lines.back().Text.endsWith(QStringLiteral(": /data/x.txt")));
  Dialog.Answer = 1;
  EXPECT_FALSE(IOErrorMessageRetry(FileName, QStringLiteral("Write failed")));
}

TEST_F(MessageReporting, ErrorCodes) {
  ShowErrorCode(0);
  EXPECT_TRUE(Log.Lines.empty());
  EXPECT_TRUE(Dialog.Calls.empty());
  const QString Text = ErrorCodeToStr(ENOENT);
  EXPECT_TRUE(Text.startsWith(QStringLiteral("Error Code 2 - ")));
  EXPECT_GT(Text.size(), QStringLiteral("Error Code 2 - ").size());
  EXPECT_FALSE(Text.endsWith(QLatin1Char('\n')));
  ShowErrorCode(ENOENT);
  EXPECT_EQ(Log.Lines.back().Level, mlError);
}

TEST_F(MessageReporting, ExceptionsAreLoggedOnly) {
  QObject Sender;
  ReportException(EConvertError(QStringLiteral("Bad value")));
  ReportException(EConvertError(QStringLiteral("Bad value")), &Sender);
  ASSERT_EQ(Log.Lines.size(), 2u);
  EXPECT_EQ(Log.Lines[0].Text, QStringLiteral("Bad value"));
  EXPECT_EQ(Log.Lines[1].Text, QStringLiteral("Bad value in class 'QObject'"));
  EXPECT_EQ(Log.Lines[1].Level, mlFatalError);
  EXPECT_TRUE(Dialog.Calls.empty());
}

TEST(MessageReportingWithoutDialog, QuestionsGetTheUnshownAnswer) {
  ASSERT_EQ(MessageDialogHook, nullptr);
  EXPECT_EQ(Confirmation(QStringLiteral("Sure?"), {mbYes, mbNo}), mbCancel);
  EXPECT_FALSE(ErrorRetry(QStringLiteral("x")));
  QString FileName = QStringLiteral("f");
  EXPECT_FALSE(IOErrorRetry(FileName, EACCES));
  ShowWarning(QStringLiteral("nothing happens"));
}

TEST(MessageReportingWithoutDialog, HeadlessProgramsWriteToStandardError) {
  MessagesToStdErr = true;
  testing::internal::CaptureStderr();
  ShowWarning(QStringLiteral("U2 can't be 0."));
  ShowError(QStringLiteral("Cannot open %1"), {QStringLiteral("a.ini")});
  const std::string Output = testing::internal::GetCapturedStderr();
  MessagesToStdErr = false;
  EXPECT_EQ(Output, "U2 can't be 0.\nCannot open 'a.ini'\n");
}
