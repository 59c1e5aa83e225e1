// The timer scheduler: interval kinds, the due-time grid, lag counting, the
// statistics and activation, on a fake clock; then a short run on the real loop.
#include "base/core/uExceptions.h"
#include "base/core/uServices.h"
#include "base/format/uOutputFormat.h"
#include "gui/controls/uDTimer.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingLog.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A fake frequency of one million ticks per second makes each tick a microsecond, so Ms is 1000
// ticks and the expected tick counts below read as microseconds.
constexpr int64_t FakeFrequency = 1'000'000;  // ticks are microseconds
constexpr int64_t Ms = FakeFrequency / 1000;
// Every fake-clock test starts at T0; due times are expected as T0 plus an offset, while NextDue,
// Clock and ElapsedTime are checked as plain tick spans.
constexpr int64_t T0 = 5'000'000;
int64_t FakeNow = T0;
// The timers read FakeNow through this counter, so a handler that adds to FakeNow looks to the
// scheduler as if it had worked that long.
int64_t FakeCounter() { return FakeNow; }
int64_t FakeFrequencyOf() { return FakeFrequency; }

class FakeClockTimer : public ::testing::Test {
 protected:
  // The timers are created after SetUp has swapped in the fake counter and frequency; TearDown
  // puts the performance counter back so the event-loop test at the end runs on real time.
  void SetUp() override {
    EnsureApplication();
    FakeNow = T0;
    TimerCounter = &FakeCounter;
    TimerFrequency = &FakeFrequencyOf;
  }
  void TearDown() override {
    TimerCounter = &PerformanceCounter;
    TimerFrequency = &PerfFrequency;
  }
  // A started timer whose handler counts its calls and takes Work ticks.
  std::unique_ptr<TDTimer> MakeTimer(uint32_t Interval, TEventStep Step = esInterval, int64_t Work = 0) {
    auto T = std::make_unique<TDTimer>();
    T->SetEventStep(Step);
    T->SetInterval(Interval);
    T->SetOnTimer([this, Work](QObject*) {
      ++Calls;
      FakeNow += Work;
    });
    // Loaded is what starts a timer; without it or an enable toggle no event ever fires.
    T->Loaded();
    return T;
  }
  // One scheduler pass at a chosen time: the clock jumps first, then the shared idle timer checks
  // which timers are due.
  void PassAt(int64_t Time) {
    FakeNow = Time;
    TDIdleTimer::Instance()->Idle();
  }
  int Calls = 0;
};

}  // namespace

TEST_F(FakeClockTimer, IntervalKindsGiveTheirPeriodInTicks) {
  struct TCase {
    const char* Name;
    TEventStep Step;
    uint32_t Interval;
    uint32_t StoredInterval;
    int64_t Ticks;
  };
  // 3 per second is 1,000,000 / 3 = 333,333.3 ticks, rounded to 333,333; 4e9 per second would
  // round to 0 ticks and is expected as 1; an esCPU share has no measured work yet, so its raw 30
  // is the period.
  const TCase Cases[] = {
      {"1000 ms", esInterval, 1000, 1000, 1000 * Ms},
      {"0 ms is stored as 1", esInterval, 0, 1, 1 * Ms},
      {"25 per second is 40 ms, not 25", esFrequency, 25, 25, 40 * Ms},
      {"3 per second rounds", esFrequency, 3, 3, 333'333},
      {"more per second than ticks gives 1 tick", esFrequency, 4'000'000'000u, 4'000'000'000u, 1},
      {"CPU share before the first event", esCPU, 30, 30, 30},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDTimer T;
    T.SetEventStep(C.Step);
    T.SetInterval(C.Interval);
    EXPECT_EQ(T.Interval(), C.StoredInterval);
    EXPECT_EQ(T.IntervalTicks(), C.Ticks);
  }
}

TEST(TimerArithmetic, RoundDivRoundsHalvesAwayFromZero) {
  // Halves round away from zero: 7/2 = 3.5 gives 4 and -7/2 gives -4, while 5/3 = 1.67 gives 2 and
  // 4/3 = 1.33 gives 1.
  const int64_t Cases[][3] = {{7, 2, 4}, {-7, 2, -4}, {7, -2, -4}, {5, 3, 2}, {4, 3, 1}, {-4, 3, -1}, {0, 5, 0}};
  for (const auto& C : Cases) EXPECT_EQ(RoundDiv(C[0], C[1]), C[2]) << C[0] << " / " << C[1];
}

TEST_F(FakeClockTimer, TimerStartsOnlyWhenLoadedOrEnabled) {
  TDTimer T;
  T.SetOnTimer([this](QObject*) { ++Calls; });
  // Five seconds pass with no call, because the timer was neither loaded nor enabled.
  PassAt(T0 + 5000 * Ms);
  EXPECT_EQ(Calls, 0);
  EXPECT_FALSE(T.Started());
  // Only the change from disabled to enabled starts the timer, hence the toggle.
  T.SetEnabled(false);
  T.SetEnabled(true);
  EXPECT_TRUE(T.Started());
  PassAt(FakeNow + 1000 * Ms);
  EXPECT_EQ(Calls, 1);
}

TEST_F(FakeClockTimer, EventsFireOnTheGridUpTo20MsEarly) {
  auto T = MakeTimer(100);
  PassAt(T0 + 50 * Ms);
  EXPECT_EQ(Calls, 0);
  // At 50 ms the first grid point is 100 ms away, so the scheduler's next wait is the remaining 50
  // ms.
  EXPECT_EQ(TDIdleTimer::Instance()->NextDue, 50 * Ms);
  PassAt(T0 + 79 * Ms);
  EXPECT_EQ(Calls, 0);
  // At 80 ms the 100 ms point is within the 20 ms early window; the next point is 200 ms, so
  // NextDue is 200 - 80 = 120 ms.
  PassAt(T0 + 80 * Ms);  // 20 ms early
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(T->LagCount, 1u);
  EXPECT_EQ(T->DueTime(), T0 + 100 * Ms);
  EXPECT_EQ(TDIdleTimer::Instance()->NextDue, 120 * Ms);
  PassAt(T0 + 200 * Ms);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(T->TimerCount, 2u);
  EXPECT_EQ(T->Clock, 200 * Ms);
  EXPECT_EQ(T->TotalLags, 0u);
}

TEST_F(FakeClockTimer, HandlerBlockingThreeIntervalsIsCountedAsLagNotBurst) {
  auto T = MakeTimer(100);
  T->SetOnTimer([this](QObject*) {
    // Only the first call blocks for 300 ms, so the pass at T0 + 400 ms sees the grid points 200,
    // 300 and 400 all behind it at once.
    if (++Calls == 1) FakeNow += 300 * Ms;
  });
  PassAt(T0 + 100 * Ms);
  EXPECT_EQ(Calls, 1);
  PassAt(FakeNow);  // T0 + 400 ms
  EXPECT_EQ(Calls, 2);
  // Those three points give LagCount 3 but a single call; TotalLags counts the two skipped beyond
  // the one served, and ElapsedTime is 400 - 100 = 300 ms.
  EXPECT_EQ(T->LagCount, 3u);
  EXPECT_EQ(T->TotalLags, 2u);
  EXPECT_EQ(T->ElapsedTime, 300 * Ms);
  EXPECT_EQ(T->DueTime(), T0 + 400 * Ms);
  // The next event is one interval after the grid point reached.
  PassAt(T0 + 450 * Ms);
  // 450 ms is before the 480 ms start of the early window for 500 ms.
  EXPECT_EQ(Calls, 2);
  PassAt(T0 + 500 * Ms);
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(T->LagCount, 1u);
  EXPECT_EQ(T->TotalLags, 2u);
}

TEST_F(FakeClockTimer, FrameRateAndProcessorShareAreMeasured) {
  // Each event works 25 ms of a 100 ms period: TimWork 25 ms, TimSleep 75 ms and a share of 250
  // per mille.
  auto T = MakeTimer(100, esInterval, 25 * Ms);
  for (int I = 1; I <= 10; ++I) PassAt(T0 + I * 100 * Ms);
  ASSERT_EQ(Calls, 10);
  EXPECT_EQ(T->FrameRate(), 10'000u);  // 10 per second, in thousandths
  EXPECT_EQ(T->TimWork, 25 * Ms);
  EXPECT_EQ(T->TimSleep, 75 * Ms);
  // The second share is 250 * 1000 / 1025 = 243.9 per mille, rounded to 244.
  EXPECT_EQ(T->CPUUsage, 250);
  // The first measured second also holds the 100 ms before the first event:
  // 250 ms of work in 1025 ms.
  EXPECT_EQ(T->CPUUsage2, 244);
  EXPECT_EQ(T->TimWork2, 0);
}

TEST_F(FakeClockTimer, ProcessorShareSetsThePeriodFromTheHandlersWork) {
  // A 25 share with 10 ms of work per event gives a 40 ms period, since 10 ms is 25 % of 40 ms.
  auto T = MakeTimer(25, esCPU, 10 * Ms);
  // Before the first event the period is only 25 ticks, so the first call comes at once.
  PassAt(T0 + 1 * Ms);
  ASSERT_EQ(Calls, 1);
  const int64_t Due = T->DueTime();
  PassAt(Due + 19 * Ms);  // 40 ms period, fires from 20 ms
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(T->IntervalTicks(), 40 * Ms);
  PassAt(Due + 40 * Ms);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(T->CPUUsage, 250);
}

TEST_F(FakeClockTimer, SchedulerWaitsForMessagesWhenNoTimerRuns) {
  struct TCase {
    const char* Name;
    bool Enabled;
    bool Load;
    bool ActiveOnlyInBackground;
    bool Armed;
  };
  const TCase Cases[] = {
      {"running timer", true, true, false, true},
      {"disabled timer", false, true, false, false},
      {"never started", true, false, false, false},
      {"ActiveOnly in the background", true, true, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case builds a fresh timer, so the clock goes back to T0 for its grid.
    FakeNow = T0;
    TDTimer T;
    T.SetInterval(100);
    // Emitting the state signal sets the activity the timers see, without a real change of focus.
    emit qGuiApp->applicationStateChanged(C.ActiveOnlyInBackground ? Qt::ApplicationInactive
                                                                    : Qt::ApplicationActive);
    T.SetActiveOnly(C.ActiveOnlyInBackground);
    if (C.Load) T.Loaded();
    T.SetEnabled(C.Enabled);
    PassAt(T0 + 50 * Ms);
    EXPECT_EQ(TDIdleTimer::Instance()->Armed(), C.Armed);
    if (C.Armed) {
      // The one running timer is due at 100 ms, so at 50 ms the scheduler waits 50 ms; with no
      // running timer it is not armed and waits for messages instead.
      EXPECT_EQ(TDIdleTimer::Instance()->ArmedInterval(), 50);
    }
  }
}

TEST_F(FakeClockTimer, ActiveOnlyTimerPausesInTheBackgroundAndRestartsItsGrid) {
  int Activations = 0, Deactivations = 0;
  auto T = MakeTimer(100);
  // A known starting state, whatever other tests did to the real one.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  T->SetOnActivate([&](QObject*) { ++Activations; });
  T->SetOnDeactivate([&](QObject*) { ++Deactivations; });
  T->SetActiveOnly(true);
  PassAt(T0 + 100 * Ms);
  EXPECT_EQ(Calls, 1);

  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(Deactivations, 1);
  EXPECT_TRUE(T->Suspended());
  PassAt(T0 + 500 * Ms);
  EXPECT_EQ(Calls, 1);

  // The clock is set before the activation so that the restarted grid begins at 730 ms; the next
  // event is then due at 830 ms, with the early window from 810 ms.
  FakeNow = T0 + 730 * Ms;
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(Activations, 1);
  EXPECT_EQ(T->DueTime(), T0 + 730 * Ms);
  PassAt(T0 + 770 * Ms);
  EXPECT_EQ(Calls, 1);
  PassAt(T0 + 830 * Ms);
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(T->LagCount, 1u);
}

TEST_F(FakeClockTimer, ExceptionInHandlerIsReportedAndTimerKeepsRunning) {
  TRecordingLog Log;
  // The recording log is local, so MainLog is cleared before the assertions, which can leave the
  // test early.
  MainLog = &Log;
  auto T = MakeTimer(100);
  T->SetOnTimer([this](QObject*) {
    ++Calls;
    throw EConvertError(QStringLiteral("bad value"));
  });
  PassAt(T0 + 100 * Ms);
  PassAt(T0 + 200 * Ms);
  MainLog = nullptr;
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(T->TimerCount, 2u);
  // Each throw yields one log line, naming the message and the timer's class.
  ASSERT_EQ(Log.Lines.size(), 2);
  EXPECT_TRUE(Log.Lines[0].contains("bad value")) << Log.Lines[0].toStdString();
  EXPECT_TRUE(Log.Lines[0].contains("TDTimer")) << Log.Lines[0].toStdString();
}

TEST_F(FakeClockTimer, HandlerMayFreeItsOwnTimer) {
  TDTimer* Other = new TDTimer;
  auto* T = new TDTimer;
  T->SetInterval(100);
  T->SetOnTimer([&](QObject*) {
    ++Calls;
    delete Other;
    delete T;
  });
  T->Loaded();
  PassAt(T0 + 100 * Ms);
  EXPECT_EQ(Calls, 1);
  // Once the last timer is deleted inside its own handler, the shared scheduler instance is gone
  // too.
  EXPECT_EQ(TDIdleTimer::Instance(), nullptr);
  // Runs any deletions deferred during the pass before the next test starts.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MillisecondClock, TimeDifferenceWrapsAt32Bits) {
  // The difference is taken modulo 2^32: 5 - 0xFFFFFFFB wraps to 10.
  const uint32_t Cases[][3] = {{100, 40, 60}, {5, 0xFFFFFFFBu, 10}, {0, 0xFFFFFFFFu, 1}, {7, 7, 0}};
  for (const auto& C : Cases) EXPECT_EQ(TimeDifference(C[0], C[1]), C[2]) << C[0] << " - " << C[1];
}

namespace {
uint32_t FakeTick = 0;
uint32_t FakeTickCount() { return FakeTick; }
}  // namespace

TEST(MillisecondClock, AdvanceClockCutsAndLogsLags) {
  struct TCase {
    const char* Name;
    uint32_t Start;
    uint32_t Step;
    uint32_t MaxDelta;
    uint32_t Advance;
    bool Logged;
  };
  const TCase Cases[] = {
      {"150 ms with max 50 is a lag", 1000, 150, 50, 50, true},
      {"exactly twice the maximum is a lag", 1000, 100, 50, 50, true},
      {"just under twice the maximum passes", 1000, 99, 50, 99, false},
      {"max 0 never checks", 1000, 150000, 0, 150000, false},
      {"across the wrap of the tick count", 0xFFFFFFF0u, 32, 50, 32, false},
  };
  TRecordingLog Log;
  MainLog = &Log;
  // The system tick source is kept so it can be restored after the cases.
  uint32_t (*const SystemTicks)() = TickCount;
  TickCount = &FakeTickCount;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Log.Clear();
    FakeTick = C.Start;
    // With a maximum of 0 the call sets the starting tick and cannot log a lag.
    AdvanceClock(0);
    const uint32_t Before = ClockTotal;
    FakeTick = C.Start + C.Step;
    AdvanceClock(C.MaxDelta);
    EXPECT_EQ(ClockDelta, C.Advance);
    EXPECT_EQ(ClockTotal - Before, C.Advance);
    if (C.Logged) {
      ASSERT_EQ(Log.Lines.size(), 1);
      // The logged line carries the full step, not the shortened advance.
      EXPECT_EQ(Log.Lines[0], QStringLiteral("Time Lag ") + MsToText(C.Step, 4, 3, ofIO));
    } else {
      EXPECT_TRUE(Log.Lines.isEmpty());
    }
  }
  TickCount = SystemTicks;
  MainLog = nullptr;
}

// The real event loop drives the timers; the bounds are loose on purpose.
TEST(TimerOnEventLoop, FiresAboutAsOftenAsAsked) {
  EnsureApplication();
  struct TCase {
    const char* Name;
    TEventStep Step;
    uint32_t Interval;
  };
  const TCase Cases[] = {{"50 ms", esInterval, 50}, {"20 per second", esFrequency, 20}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    int Calls = 0;
    TDTimer T;
    T.SetEventStep(C.Step);
    T.SetInterval(C.Interval);
    T.SetOnTimer([&](QObject*) { ++Calls; });
    T.Loaded();
    QEventLoop Loop;
    // The loop quits after 300 ms; at 50 ms a period that is about six events, and the bounds of 3
    // to 8 leave room for a busy machine.
    QTimer::singleShot(300, &Loop, &QEventLoop::quit);
    Loop.exec();
    EXPECT_GE(Calls, 3);
    EXPECT_LE(Calls, 8);
  }
}
