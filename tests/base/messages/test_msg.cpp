#include "base/core/uExceptions.h"
#include "base/core/uServices.h"
#include "base/messages/uMsg.h"
#include "support/RecordingLog.h"
#include "support/ScriptedDialog.h"

#include <QObject>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

class MessageReporting : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLog = &Log;
    MessageDialogHook = &Dialog;
  }
  void TearDown() override {
    MainLog = nullptr;
    MessageDialogHook = nullptr;
  }
  TRecordingLog Log;
  TScriptedDialog Dialog;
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
  // The log must already hold the line when the dialog shows the message.
  qsizetype LogLinesAtCall = 0;
  Dialog.Answer = [&](const TShownMessage&) {
    LogLinesAtCall = Log.Lines.size();
    return -1;
  };
  ShowWarning(QStringLiteral("Forcing close of file %1."), {QStringLiteral("/tmp/a b.ini")});
  ASSERT_EQ(Log.Lines.size(), 1);
  EXPECT_EQ(Log.Lines[0], QStringLiteral("Forcing close of file '/tmp/a b.ini'."));
  EXPECT_EQ(Log.Levels[0], mlWarning);
  ASSERT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_EQ(LogLinesAtCall, 1);
  EXPECT_EQ(Dialog.Shown[0].Text, QStringLiteral("Forcing close of file %1."));
  EXPECT_EQ(Dialog.Shown[0].Captions, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(Dialog.Shown[0].TimeLeft, 15);
  EXPECT_FALSE(Dialog.Shown[0].Retry);
}

TEST_F(MessageReporting, ConfirmationIsNotLoggedAndMapsAnswers) {
  Dialog.Answer = AnswerAlways(2);  // third caption of Yes, Yes to All, No, No to All
  EXPECT_EQ(Confirmation(QStringLiteral("Reload?"), {mbNoToAll, mbYes, mbNo, mbYesToAll}), mbNo);
  EXPECT_TRUE(Log.Lines.empty());
  EXPECT_EQ(Dialog.Shown[0].Captions,
            (QStringList{QStringLiteral("&Yes"), QStringLiteral("Yes to &All"), QStringLiteral("&No"),
                         QStringLiteral("N&o to All")}));
  EXPECT_EQ(Dialog.Shown[0].Level, mlConfirmation);
  Dialog.Answer = AnswerAlways(-1);
  EXPECT_EQ(Confirmation(QStringLiteral("Closed?"), {mbYes, mbNo}), mbCancel);
}

TEST_F(MessageReporting, RetryQuestions) {
  Dialog.Answer = AnswerAlways(0);
  EXPECT_TRUE(ErrorRetry(QStringLiteral("Disk busy")));
  Dialog.Answer = AnswerAlways(1);
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Disk busy")));
  Dialog.Answer = AnswerAlways(-1);
  EXPECT_FALSE(ErrorRetry(QStringLiteral("Disk busy")));
  EXPECT_EQ(Dialog.Shown[0].Captions, (QStringList{QStringLiteral("&Retry"), QStringLiteral("&Ignore")}));

  QString FileName = QStringLiteral("/data/x.txt");
  Dialog.Answer = AnswerAlways(0);
  EXPECT_TRUE(IOErrorRetry(FileName, ENOENT));
  const auto& Call = Dialog.Shown.back();
  EXPECT_TRUE(Call.Retry);
  EXPECT_EQ(Call.Params, QStringList{FileName});
  EXPECT_TRUE(Call.Text.startsWith(QStringLiteral("Error Code 2 - ")));
  EXPECT_TRUE(Call.Text.endsWith(QStringLiteral("\n%1")));
  EXPECT_TRUE(Log.Lines.back().endsWith(QStringLiteral(": /data/x.txt")));
  Dialog.Answer = AnswerAlways(1);
  EXPECT_FALSE(IOErrorMessageRetry(FileName, QStringLiteral("Write failed")));
}

TEST_F(MessageReporting, ErrorCodes) {
  ShowErrorCode(0);
  EXPECT_TRUE(Log.Lines.empty());
  EXPECT_TRUE(Dialog.Shown.empty());
  const QString Text = ErrorCodeToStr(ENOENT);
  EXPECT_TRUE(Text.startsWith(QStringLiteral("Error Code 2 - ")));
  EXPECT_GT(Text.size(), QStringLiteral("Error Code 2 - ").size());
  EXPECT_FALSE(Text.endsWith(QLatin1Char('\n')));
  ShowErrorCode(ENOENT);
  EXPECT_EQ(Log.Levels.back(), mlError);
}

TEST_F(MessageReporting, ExceptionsAreLoggedOnly) {
  QObject Sender;
  ReportException(EConvertError(QStringLiteral("Bad value")));
  ReportException(EConvertError(QStringLiteral("Bad value")), &Sender);
  ASSERT_EQ(Log.Lines.size(), 2);
  EXPECT_EQ(Log.Lines[0], QStringLiteral("Bad value"));
  EXPECT_EQ(Log.Lines[1], QStringLiteral("Bad value in class 'QObject'"));
  EXPECT_EQ(Log.Levels[1], mlFatalError);
  EXPECT_TRUE(Dialog.Shown.empty());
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
