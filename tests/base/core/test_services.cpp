#include "base/core/uServices.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

namespace {
struct Upper : TTranslator {
  QString Translate(const QString& Line) override { return Line.toUpper(); }
};
}  // namespace

TEST(Services, EmptySlotsAreHarmless) {
  ASSERT_EQ(MainLog, nullptr);
  MainLogAdd(QStringLiteral("before start"), mlFatalError);
  EXPECT_FALSE(MainLogEnabled(mlDebug));
  EXPECT_FALSE(MainLogEnabled(mlFatalError));
  EXPECT_EQ(TranslateText(QStringLiteral("Ready")), QStringLiteral("Ready"));
}

TEST(Services, FilledSlotsForward) {
  TRecordingLog Log;
  Log.Level = mlInformation;
  Upper Dict;
  MainLog = &Log;
  Dictionary = &Dict;
  MainLogAdd(QStringLiteral("kept"), mlWarning);
  MainLogAdd(QStringLiteral("filtered"), mlDebug);
  EXPECT_TRUE(MainLogEnabled(mlInformation));
  EXPECT_FALSE(MainLogEnabled(mlDebug));
  EXPECT_EQ(TranslateText(QStringLiteral("Ready")), QStringLiteral("READY"));
  MainLog = nullptr;
  Dictionary = nullptr;
  EXPECT_EQ(Log.Lines, QStringList{QStringLiteral("kept")});
}

TEST(Services, ClockIsMonotonicNanoseconds) {
  EXPECT_EQ(PerfFrequency(), 1000000000);
  const int64_t A = PerformanceCounter();
  const int64_t B = PerformanceCounter();
  EXPECT_LE(A, B);
}

TEST(Services, LevelNames) {
  const QStringList Expected = {"Confirmation", "Debug", "Information", "Warning", "Error", "Fatal Error", "None"};
  for (int L = mlConfirmation; L <= mlNone; ++L) EXPECT_EQ(MessageLevelStr[L], Expected[L]);
}
