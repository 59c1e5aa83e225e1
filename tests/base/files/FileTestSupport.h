// Shared by the file tests: a fresh folder per test, a log and a message dialog
// that record what the code under test reports, and raw file access that does
// not go through the code under test.
#pragma once

#include "base/core/uServices.h"
#include "base/messages/uMsg.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace filetest {

struct TRecordingLog : TLogTarget {
  TMessageLevel Level = mlDebug;
  QStringList Lines;
  void Add(const QString& Line, TMessageLevel MessageLevel) override {
    if (MessageLevel >= Level) Lines << Line;
  }
  TMessageLevel LoggingLevel() const override { return Level; }
};

struct TShownMessage {
  QString Text;  // as written, before parameters are put in
  QStringList Params;
  bool Retry;
  TMessageLevel Level;
};

// Answers every question with Answer (index of the button; -1 = closed without answer).
struct TRecordingDialog : TMessageDialogHook {
  std::vector<TShownMessage> Shown;
  std::function<int32_t(const TShownMessage&)> Answer = [](const TShownMessage&) { return -1; };
  int32_t MessageEx(const QString& Text, const QStringList& Params, bool Retry, TMessageLevel MsgType,
                    const QStringList&, uint16_t) override {
    Shown.push_back({Text, Params, Retry, MsgType});
    return Answer(Shown.back());
  }
  bool Showed(const QString& Text) const {
    for (const TShownMessage& M : Shown)
      if (M.Text == Text) return true;
    return false;
  }
};

inline QByteArray Native(const QString& Name) { return QFile::encodeName(Name); }

inline void WriteRaw(const QString& Name, const QByteArray& Bytes) {
  QFile F(Name);
  ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Name.toStdString();
  ASSERT_EQ(F.write(Bytes), Bytes.size());
}

inline QByteArray ReadRaw(const QString& Name) {
  QFile F(Name);
  if (!F.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return F.readAll();
}

inline bool Exists(const QString& Name) {
  struct stat St;
  return lstat(Native(Name).constData(), &St) == 0;
}

inline mode_t ModeOf(const QString& Name) {
  struct stat St;
  return lstat(Native(Name).constData(), &St) == 0 ? St.st_mode : 0;
}

class TFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    MainLog = &Log;
    MessageDialogHook = &Dialog;
  }
  void TearDown() override {
    MainLog = nullptr;
    MessageDialogHook = nullptr;
  }
  QString Path(const QString& Name) const { return Dir.path() + QLatin1Char('/') + Name; }

  QTemporaryDir Dir;
  TRecordingLog Log;
  TRecordingDialog Dialog;
};

}  // namespace filetest
