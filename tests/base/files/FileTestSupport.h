// Shared by the file tests: a fresh folder per test, a log and a message dialog
// that record what the code under test reports, and raw file access that does
// not go through the code under test.
#pragma once

#include "base/core/uServices.h"
#include "base/messages/uMsg.h"
#include "support/RecordingLog.h"
#include "support/ScriptedDialog.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace filetest {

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
  TScriptedDialog Dialog;
};

}  // namespace filetest
