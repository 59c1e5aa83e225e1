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
