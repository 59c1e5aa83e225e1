/*
 * Drives every TDTimer from one TDIdleTimer, whose single-shot QTimer wakes the event loop. A
 * timer registers with the scheduler on construction and leaves on destruction; the first Add
 * creates the scheduler and the Remove of the last timer frees it. A pass (Idle) calls Tick on
 * each timer in list order; Tick fires the handler when the timer is due, updates its frame rate,
 * lag and CPU statistics, and lowers the pass's next due time, which Arm turns into milliseconds
 * for the QTimer. Start, Resume and interval changes call Schedule to ask for a pass at once.
 * AdvanceClock is a separate millisecond clock kept in globals.
 */
#include "gui/controls/uDTimer.h"

#include "base/core/uExceptions.h"
#include "base/core/uServices.h"
#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>

// These are function pointers so a test can swap in a fake clock that every tick computation
// reads.
int64_t (*TimerCounter)() = &PerformanceCounter;
int64_t (*TimerFrequency)() = &PerfFrequency;

int64_t RoundDiv(int64_t Dividend, int64_t Divisor) {
  // C++ division truncates toward zero; the remainder then decides the rounding. RoundDiv(7,2)
  // gives 4, RoundDiv(-7,2) gives -4 and RoundDiv(5,3) gives 2.
  const int64_t Quotient = Dividend / Divisor;
  const int64_t Remainder = Dividend % Divisor;
  // |2r| >= |d| means the fraction is at least one half.
  const uint64_t TwiceRem = 2 * static_cast<uint64_t>(Remainder < 0 ? -Remainder : Remainder);
  const uint64_t AbsDiv = static_cast<uint64_t>(Divisor < 0 ? -Divisor : Divisor);
  if (TwiceRem < AbsDiv) return Quotient;
  return ((Dividend < 0) != (Divisor < 0)) ? Quotient - 1 : Quotient + 1;
}

namespace {

// A handler may fire up to this early: the grid stays put, and a wake-up a few
// milliseconds ahead of time costs a whole extra pass otherwise.
int64_t EarlyTolerance(int64_t F) { return RoundDiv(F * 40, 2000); }

}  // namespace

// ---- TDTimer ----------------------------------------------------------------

TDTimer::TDTimer(QObject* AOwner) : QObject(AOwner) {
  // The timer registers first so the scheduler instance exists before anything calls Resume or
  // Schedule.
  TDIdleTimer::Add(this);
  // Seeds TimLeave so the first TimSleep is measured from construction.
  TimLeave = TimerCounter();
  UpdateInterval12();
}

TDTimer::~TDTimer() {
  // If the timer is destroyed inside its own handler, the flag on Tick's stack tells Tick to
  // return without touching members.
  if (FDestroyedFlag) *FDestroyedFlag = true;
  // Stop runs while the scheduler still exists, because Remove may delete it.
  Stop();
  TDIdleTimer::Remove(this);
}

void TDTimer::Loaded() {
  if (FEnabled) Start();
}

void TDTimer::SetActiveOnly(bool Value) {
  if (Value == FActiveOnly) return;
  FActiveOnly = Value;
  // Switching ActiveOnly on while in the background suspends at once. Switching it off needs no
  // resume, because Running ignores FSuspended unless ActiveOnly is set.
  if (FActiveOnly && FInitialized && !TDIdleTimer::Instance()->ApplicationActive()) Suspend();
}

void TDTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (FEnabled)
    Start();
  else
    Stop();
}

void TDTimer::SetInterval(uint32_t Value) {
  // 0 becomes 1, so esFrequency and esCPU never divide by zero.
  Value = std::max<uint32_t>(Value, 1);
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateInterval12();
}

void TDTimer::SetEventStep(TEventStep Value) {
  if (Value == FEventStep) return;
  FEventStep = Value;
  UpdateInterval12();
}

void TDTimer::Reset() {
  FFrameRate = 0;
  FNowFrameRate = 0;
  FOldTime = 0;
  FOldTime2 = 0;
  TotalLags = 0;
  LagCount = 0;
  LagCount2 = 0;
  TimerCount = 0;
  Clock = 0;
  ElapsedTime = 0;
  TimWork = 0;
  TimSleep = 0;
  TimWork2 = 0;
  TimSleep2 = 0;
  // Restarting the leave time makes the first ElapsedTime count from the reset.
  FLastLeaveTime = TimerCounter();
}

void TDTimer::DoActivate() {
  if (FOnActivate) FOnActivate(this);
}

void TDTimer::DoDeactivate() {
  if (FOnDeactivate) FOnDeactivate(this);
}

void TDTimer::DoTimer() {
  try {
    if (FOnTimer) FOnTimer(this);
  } catch (const std::exception& E) {
    ReportException(E, this);
  } catch (...) {
    ReportException(Exception(QStringLiteral("Unknown exception")), this);
  }
}

void TDTimer::Start() {
  // Stop and Reset clear the statistics and the due time, so Start also works as a restart.
  Stop();
  Reset();
  // An ActiveOnly timer started in the background waits for the activation
  // rather than running off a cleared due time.
  if (FActiveOnly && !TDIdleTimer::Instance()->ApplicationActive())
    Suspend();
  else
    Resume();
  FInitialized = true;
}

void TDTimer::Stop() {
  // Stopping a timer that never started does nothing.
  if (!FInitialized) return;
  Suspend();
  FInitialized = false;
}

void TDTimer::Resume() {
  // The due-time grid is anchored here, so the first event comes one interval after a start or
  // resume. FOldTime2 opens a new frame-rate window.
  FOldTime = TimerCounter();
  FOldTime2 = FOldTime;
  FSuspended = false;
  TDIdleTimer::Instance()->Schedule();
}

void TDTimer::UpdateInterval12() {
  const int64_t F = TimerFrequency();
  switch (FEventStep) {
    // Milliseconds become ticks: 1000 ms at F = 10,000,000 gives 10,000,000. For esFrequency, 60
    // per second gives 166,667 ticks. For esCPU the value is a placeholder that Tick recomputes on
    // every pass.
    case esInterval: FInterval12 = RoundDiv(int64_t{FInterval} * F, 1000); break;
    case esFrequency: FInterval12 = RoundDiv(F, FInterval); break;
    case esCPU: FInterval12 = FInterval; break;
  }
  // The interval is at least 1 tick.
  FInterval12 = std::max<int64_t>(FInterval12, 1);
  // Only a started timer asks for a new pass.
  if (FInitialized) TDIdleTimer::Instance()->Schedule();
}

void TDTimer::ApplicationActivated(bool Active) {
  // Every timer's activate and deactivate handlers run, but only ActiveOnly timers are resumed or
  // suspended.
  if (Active) {
    DoActivate();
    if (FInitialized && FActiveOnly) Resume();
  } else {
    DoDeactivate();
    if (FInitialized && FActiveOnly) Suspend();
  }
}

void TDTimer::Tick(int64_t& NextDue) {
  // FInHandler keeps a nested event loop inside the handler from re-entering it.
  if (!FInitialized || !Running() || FInHandler) return;
  TDIdleTimer* Scheduler = TDIdleTimer::Instance();
  const int64_t F = TimerFrequency();
  int64_t Now = TimerCounter();
  Scheduler->NowTicks = Now;
  // TimSleep is the time since the handler last returned.
  TimSleep = Now - TimLeave;
  const int64_t E = Now - FOldTime;
  // esCPU spaces events so the handler's work is Interval percent of the time: 2 ms of work at
  // Interval 20 gives an interval of 10 ms.
  if (FEventStep == esCPU) FInterval12 = std::max<int64_t>(RoundDiv(100 * TimWork, FInterval), 1);

  // E > 0 excludes a second pass within the same tick; the tolerance lets an event fire slightly
  // early.
  if (E > 0 && E + EarlyTolerance(F) >= FInterval12) {
    ++FNowFrameRate;
    if (Now - FOldTime2 >= F) {
      // The frame rate is computed in thousandths once at least a second has passed: 61 events
      // over 1.016 s give 60039.
      FFrameRate = static_cast<uint32_t>(RoundDiv(int64_t{FNowFrameRate} * F * 1000, Now - FOldTime2));
      FNowFrameRate = 0;
      FOldTime2 = Now;
    }
    // Covered counts whole elapsed intervals and is at least 1, so an early event counts as one.
    // At 3.5 intervals, LagCount is 3 and TotalLags gains 2.
    const int64_t Covered = std::clamp<int64_t>(E / FInterval12, 1, UINT32_MAX);
    LagCount = static_cast<uint32_t>(Covered);
    if (LagCount > 1) TotalLags += LagCount - 1;
    // Missed intervals are skipped, not fired: the due time stays on the grid.
    FOldTime += Covered * FInterval12;
    Clock += Covered * FInterval12;
    ElapsedTime = Now - FLastLeaveTime;
    FLastLeaveTime = Now;

    bool Destroyed = false;
    // The flag lives on this stack frame; a destructor run from inside the handler sets it.
    FDestroyedFlag = &Destroyed;
    FInHandler = true;
    DoTimer();
    if (Destroyed) return;
    FInHandler = false;
    FDestroyedFlag = nullptr;

    TimLeave = TimerCounter();
    // TimWork is the handler's own run time, measured after it returns.
    TimWork = TimLeave - Now;
    Now = TimLeave;
    Scheduler->NowTicks = Now;
    if (TimWork + TimSleep > 0) {
      // CPU usage is in thousandths: 2 ms of work after 8 ms of sleep gives 200.
      CPUUsage = RoundDiv(1000 * TimWork, TimWork + TimSleep);
      TimWork2 += TimWork;
      TimSleep2 += TimSleep;
      // CPUUsage2 and LagCount2 summarise windows of at least one second, after which the window
      // sums restart.
      if (TimWork2 + TimSleep2 >= F) {
        CPUUsage2 = RoundDiv(1000 * TimWork2, TimWork2 + TimSleep2);
        LagCount2 = TotalLags;
        TotalLags = 0;
        TimWork2 = 0;
        TimSleep2 = 0;
      }
    }
    ++TimerCount;
  }
  // A handler may have stopped its own timer: then it is no longer due.
  if (!FInitialized || !Running()) return;
  // NextDue is in ticks relative to Now; an overdue timer gives zero or less, which Arm treats as
  // a wake-up at once.
  NextDue = std::min(NextDue, FOldTime + FInterval12 - Now);
}

// ---- TDIdleTimer ------------------------------------------------------------

TDIdleTimer* TDIdleTimer::FInstance = nullptr;

TDIdleTimer::TDIdleTimer() {
  FWake = new QTimer(this);
  // One precise single-shot timer serves as the wake-up for every pass.
  FWake->setSingleShot(true);
  FWake->setTimerType(Qt::PreciseTimer);
  connect(FWake, &QTimer::timeout, this, &TDIdleTimer::Idle);
  // The application state is watched only under a GUI application; otherwise the scheduler stays
  // active.
  if (auto* App = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    FApplicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(App, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState State) { ApplicationStateChanged(State == Qt::ApplicationActive); });
  }
}

TDIdleTimer::~TDIdleTimer() = default;

void TDIdleTimer::Add(TDTimer* Timer) {
  // The scheduler is created lazily by the first timer.
  if (!FInstance) FInstance = new TDIdleTimer;
  FInstance->Timers.push_back(Timer);
}

void TDIdleTimer::Remove(TDTimer* Timer) {
  TDIdleTimer* Self = FInstance;
  if (!Self) return;
  auto& List = Self->Timers;
  List.erase(std::remove(List.begin(), List.end(), Timer), List.end());
  if (!List.empty()) return;
  FInstance = nullptr;
  // Inside a pass the scheduler is still executing Idle, so it is stopped and deleted later
  // instead of immediately.
  if (Self->FPassDepth > 0) {
    // Freed from inside a pass (a handler destroyed the last timer): the pass
    // still runs on this object.
    Self->FWake->stop();
    Self->deleteLater();
  } else {
    delete Self;
  }
}

void TDIdleTimer::ApplicationStateChanged(bool Active) {
  // Repeated state reports with the same value are ignored.
  if (Active == FApplicationActive) return;
  FApplicationActive = Active;
  // The index loop reads size() on every turn, so timers added by a handler are also reached.
  for (size_t I = 0; I < Timers.size(); ++I) Timers[I]->ApplicationActivated(Active);
}

void TDIdleTimer::Idle() {
  // FPassDepth counts nested passes; Remove reads it to decide between delete and deleteLater.
  ++FPassDepth;
  // A handler that runs a nested event loop (a modal dialog) must not starve
  // the other timers: until this pass has its real due time, wake up often.
  Arm(RoundDiv(TimerFrequency() * 40, 1000));
  int64_t Due = std::numeric_limits<int64_t>::max();
  for (size_t I = 0; I < Timers.size(); ++I) Timers[I]->Tick(Due);
  --FPassDepth;
  NextDue = Due;
  // If the scheduler was removed during the pass, it is not re-armed.
  if (FInstance != this) return;
  // Arming with the real due time replaces the 40 ms fallback.
  Arm(Due);
}

void TDIdleTimer::Schedule() {
  // Inside a pass with the wake-up already armed, the end of the pass arms the real due time
  // anyway.
  if (FPassDepth == 0 || !FWake->isActive()) Arm(0);
}

void TDIdleTimer::Arm(int64_t DueTicks) {
  if (DueTicks == std::numeric_limits<int64_t>::max()) {
    FWake->stop();  // nothing runs: the event loop may wait for messages
    return;
  }
  // Without an application there is no event loop for the QTimer.
  if (!QCoreApplication::instance()) return;
  const int64_t F = TimerFrequency();
  int64_t Ms = 0;
  if (DueTicks > 0) {
    // Rounded up, so the wake-up is never ahead of the due time.
    Ms = DueTicks / F * 1000 + ((DueTicks % F) * 1000 + F - 1) / F;
  }
  // The delay is clamped to what QTimer::start accepts as an int.
  FWake->start(static_cast<int>(std::min<int64_t>(Ms, std::numeric_limits<int>::max())));
}

bool TDIdleTimer::Armed() const { return FWake->isActive(); }

int32_t TDIdleTimer::ArmedInterval() const { return FWake->interval(); }

// ---- Millisecond clock ------------------------------------------------------

uint32_t LastTick = TickCount();
uint32_t ClockDelta = 0;
uint32_t ClockTotal = 0;

void AdvanceClock(uint32_t MaxDelta) {
  const uint32_t Now = TickCount();
  // A wrapping difference, so a counter that passes its 32-bit limit still gives the small true
  // step.
  uint32_t Delta = TimeDifference(Now, LastTick);
  LastTick = Now;
  // The product is computed in 64 bits so 2*MaxDelta cannot overflow. With MaxDelta 100, a step of
  // 250 is logged and cut to 100, while 199 passes unchanged.
  if (MaxDelta != 0 && Delta >= 2 * uint64_t{MaxDelta}) {
    MainLogAdd(QStringLiteral("Time Lag ") + MsToText(Delta, 4, 3, ofIO), mlWarning);
    Delta = MaxDelta;
  }
  ClockDelta = Delta;
  ClockTotal += Delta;
}
