#include "base/core/uServices.h"

#include <ctime>

TLogTarget* MainLog = nullptr;
TTranslator* Dictionary = nullptr;

namespace {
thread_local int32_t SuspensionDepth = 0;
}  // namespace

TMainLogSuspension::TMainLogSuspension() { ++SuspensionDepth; }
TMainLogSuspension::~TMainLogSuspension() { --SuspensionDepth; }

bool MainLogSuspended() { return SuspensionDepth > 0; }

void MainLogAdd(const QString& Line, TMessageLevel MessageLevel) {
  if (MainLog && SuspensionDepth == 0) MainLog->Add(Line, MessageLevel);
}

bool MainLogEnabled(TMessageLevel MessageLevel) {
  return MainLog && SuspensionDepth == 0 && MessageLevel >= MainLog->LoggingLevel();
}

QString TranslateText(const QString& Line) {
  return Dictionary ? Dictionary->Translate(Line) : Line;
}

int64_t PerformanceCounter() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return int64_t(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

int64_t PerfFrequency() { return 1000000000; }

namespace {
uint32_t SystemTickCount() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return uint32_t(int64_t(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000);
}
}  // namespace

uint32_t (*TickCount)() = &SystemTickCount;

// Wall-clock time with the clock's full resolution (a log line rounds it itself).
TDateTime LocalNow() {
  constexpr double UnixEpochDays = 25569;  // 1970-01-01 counted from 1899-12-30
  timespec Now;
  clock_gettime(CLOCK_REALTIME, &Now);
  struct tm Local;
  const time_t Seconds = Now.tv_sec;
  const long Offset = localtime_r(&Seconds, &Local) ? Local.tm_gmtoff : 0;
  return UnixEpochDays + (double(Now.tv_sec + Offset) + double(Now.tv_nsec) / 1e9) / 86400.0;
}
