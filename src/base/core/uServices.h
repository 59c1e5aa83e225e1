// Process-wide services that almost every unit uses: the main log, the dictionary
// and the high-resolution clock. Callers use the free routines only; they do the
// harmless thing while the objects do not exist (before start-up, after shut-down).
#pragma once

#include "base/core/uTypes.h"

// The log and the dictionary live in higher units; they implement these interfaces
// and the program lifecycle puts them into the slots below.
class TLogTarget {
 public:
  virtual ~TLogTarget() = default;
  virtual void Add(const QString& Line, TMessageLevel MessageLevel) = 0;
  virtual TMessageLevel LoggingLevel() const = 0;
};

class TTranslator {
 public:
  virtual ~TTranslator() = default;
  virtual QString Translate(const QString& Line) = 0;
};

extern TLogTarget* MainLog;
extern TTranslator* Dictionary;

// While the log writes, the file layer's own debug lines must not come back into
// the log. Emptying the MainLog slot for that would also drop the lines of other
// threads, so the log suspends itself for the writing thread only; the suspension
// nests and ends with the object's scope.
class TMainLogSuspension {
 public:
  TMainLogSuspension();
  ~TMainLogSuspension();
  TMainLogSuspension(const TMainLogSuspension&) = delete;
  TMainLogSuspension& operator=(const TMainLogSuspension&) = delete;
};
// True on a thread that is inside a log write.
bool MainLogSuspended();

// Both do nothing (false) without a log and on a thread whose log is suspended.
void MainLogAdd(const QString& Line, TMessageLevel MessageLevel);
bool MainLogEnabled(TMessageLevel MessageLevel);
QString TranslateText(const QString& Line);

// Monotonic clock in nanoseconds; PerfFrequency() counts per second.
int64_t PerformanceCounter();
int64_t PerfFrequency();
// The system tick count in milliseconds, wrapping at 32 bits; replaceable by tests.
extern uint32_t (*TickCount)();

// The local date and time as days since 1899-12-30 (the time of day as the fraction).
TDateTime LocalNow();
