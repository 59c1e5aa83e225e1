#include "base/core/uServices.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {
struct TCountingLog : TLogTarget {
  std::mutex Lock;
  QStringList Lines;
  void Add(const QString& Line, TMessageLevel) override {
    std::lock_guard Guard(Lock);
    Lines << Line;
  }
  TMessageLevel LoggingLevel() const override { return mlDebug; }
};
}  // namespace

// The log suspends itself for the thread that writes it; another thread's lines
// still arrive meanwhile.
TEST(MainLogSuspension, SuspendsOnlyTheWritingThreadAndNests) {
  TCountingLog Log;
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
