// The watched files are checked when the application becomes active, and only then.
#include "base/files/uDFile.h"
#include "base/messages/uMsg.h"
#include "gui/platform/uWatchActivation.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedDialog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void SetModified(const QString& Name, time_t Seconds) {
  const timespec Times[2] = {{Seconds, 0}, {Seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(Name).constData(), Times, 0), 0);
}

}  // namespace

TEST(WatchActivation, ActivationChecksTheWatchedFiles) {
  EnsureApplication();
  QTemporaryDir Dir;
  const QString Name = Dir.filePath("watched.ini");
  QFile File(Name);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.close();
  SetModified(Name, 1000000000);
  TScriptedDialog Dialog;
  Dialog.Answer = AnswerAlways(0);  // Yes
  MessageDialogHook = &Dialog;
  InitWatchActivation();
  int Reloads = 0;
  WatchAddFile(Name, [&](const QString&) { ++Reloads; });

  SetModified(Name, 1000000100);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(Dialog.Shown.empty());
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_EQ(Reloads, 1);

  // After the end the hook is gone: an entry put in by hand is not checked.
  FreeWatchedFiles();
  WatchedFiles.push_back({1, Name, false, nullptr, [&](const QString&) { ++Reloads; }});
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(Dialog.Shown.size(), 1u);
  WatchedFiles.clear();
  MessageDialogHook = nullptr;
  WatchActivationHook = nullptr;
}
