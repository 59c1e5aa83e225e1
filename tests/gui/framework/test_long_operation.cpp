#include "gui/framework/uLongOperation.h"
#include "support/GuiTestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The shape of the application-wide cursor, -1 for none.
int CursorShape() {
  const QCursor* Cursor = QGuiApplication::overrideCursor();
  return Cursor ? int(Cursor->shape()) : -1;
}

class LongOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    PlayWindowsSoundHook = [this](int32_t Index) { Sounds.push_back(Index); };
  }
  void TearDown() override {
    PlayWindowsSoundHook = nullptr;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  }
  std::vector<int32_t> Sounds;
};

}  // namespace

TEST_F(LongOperationTest, BackgroundShowsBusyForegroundWaitAndEndRestores) {
  BeginLongOperation(true);
  EXPECT_EQ(CursorShape(), int(Qt::BusyCursor));
  BeginLongOperation(false);
  EXPECT_EQ(CursorShape(), int(Qt::WaitCursor));
  EndLongOperation(false);
  EXPECT_EQ(CursorShape(), -1) << "one End after two Begins restores the default";
  EXPECT_TRUE(Sounds.empty()) << "EndLongOperation(false) plays nothing";
}

TEST_F(LongOperationTest, EndWithSoundPlaysWindowsSoundZero) {
  BeginLongOperation(false);
  EndLongOperation(true);
  EXPECT_EQ(CursorShape(), -1);
  EXPECT_EQ(Sounds, std::vector<int32_t>{0});
  PlayWindowsSoundHook = nullptr;
  BeginLongOperation(false);
  EndLongOperation(true);  // no sound unit: silent, no crash
  EXPECT_EQ(CursorShape(), -1);
}

TEST_F(LongOperationTest, CursorOfSomeoneElseComesBack) {
  QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
  BeginLongOperation(false);
  EXPECT_EQ(CursorShape(), int(Qt::WaitCursor));
  EndLongOperation(false);
  EXPECT_EQ(CursorShape(), int(Qt::CrossCursor));
  EndLongOperation(false);  // an End without Begin leaves it alone
  EXPECT_EQ(CursorShape(), int(Qt::CrossCursor));
}

TEST_F(LongOperationTest, WorkerThreadLeavesTheCursorAlone) {
  std::thread([] { BeginLongOperation(false); }).join();
  EXPECT_EQ(CursorShape(), -1);
}
