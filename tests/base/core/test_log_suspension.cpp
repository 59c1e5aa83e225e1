#include "base/core/uServices.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>
#include <thread>

// The log suspends itself for the thread that writes it; another thread's lines
// still arrive meanwhile.
TEST(MainLogSuspension, SuspendsOnlyTheWritingThreadAndNests) {
  TRecordingLog Log;
  MainLog = &Log;
  {
    TMainLogSuspension Outer;
    {
      TMainLogSuspension Inner;
      MainLogAdd(QStringLiteral("inner"), mlFatalError);
    }
    EXPECT_TRUE(MainLogSuspended());
    EXPECT_FALSE(MainLogEnabled(mlFatalError));
    MainLogAdd(QStringLiteral("outer"), mlFatalError);
    std::thread([] {
      EXPECT_FALSE(MainLogSuspended());
      EXPECT_TRUE(MainLogEnabled(mlDebug));
      MainLogAdd(QStringLiteral("other thread"), mlDebug);
    }).join();
  }
  EXPECT_FALSE(MainLogSuspended());
  MainLogAdd(QStringLiteral("after"), mlDebug);
  MainLog = nullptr;
  EXPECT_EQ(Log.Lines, (QStringList{QStringLiteral("other thread"), QStringLiteral("after")}));
}
