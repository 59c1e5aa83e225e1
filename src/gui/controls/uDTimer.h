// The framework's timer component and the one scheduler that drives all timers
// from the Qt event loop, plus a millisecond clock with a lag check for frame
// counters.
//
// Every timer is checked against the high-resolution counter in one pass; due
// timers fire in list order, missed intervals are counted as lags and skipped
// rather than fired in a burst. Between passes the scheduler arms one precise
// single-shot QTimer for the next due time, so the GUI thread never sleeps and
// the loop waits for messages when no timer runs.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

class QTimer;

// How Interval is read: milliseconds between events; events per second; the
// handler's share of processor time in percent.
enum TEventStep : uint8_t { esInterval, esFrequency, esCPU };

using TDTimerEvent = std::function<void(QObject* Sender)>;
using TDNotifyEvent = std::function<void(QObject* Sender)>;

// The counter the scheduler reads and its counts per second; PerformanceCounter
// and PerfFrequency unless a test puts a fake clock here.
extern int64_t (*TimerCounter)();
extern int64_t (*TimerFrequency)();

// Division rounding halves away from zero; Divisor must not be 0.
int64_t RoundDiv(int64_t Dividend, int64_t Divisor);

class TDTimer : public QObject {
  Q_OBJECT

 public:
  explicit TDTimer(QObject* AOwner = nullptr);
  ~TDTimer() override;

  // A timer is created enabled but starts only here (after its owner has set it
  // up) or when Enabled is switched on later.
  void Loaded();

  bool ActiveOnly() const { return FActiveOnly; }
  void SetActiveOnly(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value);  // 0 is stored as 1
  TEventStep EventStep() const { return FEventStep; }
  void SetEventStep(TEventStep Value);
  const TDTimerEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TDTimerEvent Value) { FOnTimer = std::move(Value); }
  void SetOnActivate(TDNotifyEvent Value) { FOnActivate = std::move(Value); }
  void SetOnDeactivate(TDNotifyEvent Value) { FOnDeactivate = std::move(Value); }

  // Events per second in thousandths, measured over at least one second.
  uint32_t FrameRate() const { return FFrameRate; }
  bool Started() const { return FInitialized; }
  bool Suspended() const { return FSuspended; }
  int64_t IntervalTicks() const { return FInterval12; }
  int64_t DueTime() const { return FOldTime; }

  void Reset();

  // Statistics, readable at any time; ElapsedTime and LagCount describe the
  // event being handled while OnTimer runs.
  uint32_t TotalLags = 0;
  uint32_t TimerCount = 0;
  int64_t Clock = 0;
  int64_t ElapsedTime = 0;
  uint32_t LagCount = 0;
  uint32_t LagCount2 = 0;
  int64_t TimLeave = 0;
  int64_t TimSleep = 0;
  int64_t TimWork = 0;
  int64_t CPUUsage = 0;
  int64_t TimWork2 = 0;
  int64_t TimSleep2 = 0;
  int64_t CPUUsage2 = 0;

 protected:
  virtual void DoActivate();
  virtual void DoDeactivate();
  // Reports an exception escaping the handler and carries on: one bad event
  // must not stop an animation or a countdown.
  virtual void DoTimer();

 private:
  friend class TDIdleTimer;

  void Start();
  void Stop();
  void Suspend() { FSuspended = true; }
  void Resume();
  void UpdateInterval12();
  void ApplicationActivated(bool Active);
  // One check of this timer in a scheduler pass; lowers NextDue to this timer's
  // next due time.
  void Tick(int64_t& NextDue);
  bool Running() const { return FEnabled && !(FSuspended && FActiveOnly); }

  bool FActiveOnly = false;
  bool FEnabled = true;
  bool FSuspended = false;
  uint32_t FFrameRate = 0;
  bool FInitialized = false;
  TEventStep FEventStep = esInterval;
  uint32_t FInterval = 1000;
  int64_t FInterval12 = 1;
  uint32_t FNowFrameRate = 0;
  int64_t FOldTime = 0;
  int64_t FOldTime2 = 0;
  TDNotifyEvent FOnActivate;
  TDNotifyEvent FOnDeactivate;
  TDTimerEvent FOnTimer;
  int64_t FLastLeaveTime = 0;
  bool FInHandler = false;  // a handler's nested event loop must not re-enter it
  bool* FDestroyedFlag = nullptr;  // set while the handler runs: it may free its timer
};

// The process-wide scheduler: exists while at least one timer exists.
class TDIdleTimer : public QObject {
 public:
  static TDIdleTimer* Instance() { return FInstance; }

  std::vector<TDTimer*> Timers;

  // One pass over all timers; normally run by the scheduler's own QTimer, called
  // directly by tests that drive a fake clock.
  void Idle();
  // Asks for a pass as soon as the event loop gets to it (a timer started,
  // resumed or changed its interval).
  void Schedule();
  // Whether the scheduler's QTimer is armed, and for how many milliseconds; not
  // armed means the event loop may wait for messages.
  bool Armed() const;
  int32_t ArmedInterval() const;
  // The application state as last seen; active when there is no GUI application.
  bool ApplicationActive() const { return FApplicationActive; }

  int64_t NowTicks = 0;
  int64_t NextDue = std::numeric_limits<int64_t>::max();

 private:
  friend class TDTimer;

  TDIdleTimer();
  ~TDIdleTimer() override;
  static void Add(TDTimer* Timer);
  static void Remove(TDTimer* Timer);
  void ApplicationStateChanged(bool Active);
  void Arm(int64_t DueTicks);

  static TDIdleTimer* FInstance;
  QTimer* FWake = nullptr;
  bool FApplicationActive = true;
  int32_t FPassDepth = 0;
  bool FFreePending = false;
};

// ---- Millisecond clock with lag check -------------------------------------

extern uint32_t LastTick;
extern uint32_t ClockDelta;
extern uint32_t ClockTotal;

// A − B on wrapping 32-bit values, so a difference across the wrap stays small.
constexpr uint32_t TimeDifference(uint32_t A, uint32_t B) { return A - B; }

// Advances ClockTotal by the time since the last call; a step of at least twice
// MaxDelta (when MaxDelta is not 0) is logged as a time lag and cut to MaxDelta.
void AdvanceClock(uint32_t MaxDelta);
