// The divider explorer against the plain loop over every variant, on E24, E96 and E192 over
// 1 Ω … 10 MΩ, one or two resistors per arm (every shape), 1 % error, no load, the best 20
// and the exact count. The plain loop would take hours for E96 and days for E192, so it
// rates a sample of the upper arms (each against every lower arm) and the time is scaled
// up by the share sampled. Each measurement runs in a child process of its own, so that its
// CPU time and its peak memory are its alone; the engine's time is the best of three runs.
#include "base/calc/uDividerExplorer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

struct TMeasure {
  double Seconds = 0;  // CPU time of the child
  int64_t Count = 0;
  int64_t ArmValues = 0;
  long PeakKiB = 0;
  bool Ok = false;
};

double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// Runs Work in a child and gives back its result, CPU time and peak resident size.
TMeasure InChild(const std::function<TExplorerResult()>& Work) {
  int Pipe[2];
  TMeasure M;
  if (pipe(Pipe) != 0) return M;
  std::fflush(stdout);
  const pid_t Pid = fork();
  if (Pid == 0) {
    close(Pipe[0]);
    const double Start = CpuSeconds();
    const TExplorerResult R = Work();
    TMeasure Out;
    Out.Seconds = CpuSeconds() - Start;
    Out.Count = R.Count;
    Out.ArmValues = R.ArmValueCount;
    Out.Ok = R.Status == TExplorerStatus::Done;
    const ssize_t Written = write(Pipe[1], &Out, sizeof Out);
    _exit(Written == ssize_t(sizeof Out) ? 0 : 1);
  }
  close(Pipe[1]);
  if (Pid < 0 || read(Pipe[0], &M, sizeof M) != ssize_t(sizeof M)) M.Ok = false;
  close(Pipe[0]);
  int Status = 0;
  rusage Usage{};
  if (Pid > 0 && wait4(Pid, &Status, 0, &Usage) == Pid) M.PeakKiB = Usage.ru_maxrss;
  return M;
}

struct TCase {
  TESeries Series;
  double GoalSeconds;
};

TExplorerQuery QueryFor(TESeries Series) {
  TExplorerQuery Q;
  Q.Vin = 12;
  Q.Vout = 3.3L;
  Q.Series = Series;
  Q.RangeMin = 1;
  Q.RangeMax = 10e6L;
  Q.MaxError = 1;
  Q.Top = 20;
  return Q;
}

}  // namespace

int main() {
  const TCase Cases[] = {{TESeries::E24, 0.1}, {TESeries::E96, 1}, {TESeries::E192, 3}};
  std::printf("Divider explorer, 12 V -> 3.3 V, 1 Ω … 10 MΩ, every arm shape, 1 %% error, no load, top 20\n");
  std::printf("%-5s %11s %16s %15s %10s %6s %8s %22s %14s %10s\n", "", "arm values", "variants", "accepted",
              "engine s", "goal", "peak MB", "plain sample", "plain (est.) s", "ratio");
  for (const TCase& C : Cases) {
    const TExplorerQuery Q = QueryFor(C.Series);
    TMeasure Engine;
    for (int32_t Run = 0; Run < 3; ++Run) {
      const TMeasure M = InChild([&] { return ExploreDividers(Q); });
      if (!M.Ok) {
        std::printf("%s: the engine failed\n", ESeriesName(C.Series).toStdString().c_str());
        return 1;
      }
      if (Run == 0 || M.Seconds < Engine.Seconds) Engine.Seconds = M.Seconds;
      Engine.Count = M.Count;
      Engine.ArmValues = M.ArmValues;
      Engine.PeakKiB = std::max(Engine.PeakKiB, M.PeakKiB);
    }
    // About 2·10^7 variants of the plain loop, at least four upper arms.
    const int64_t Arms = Engine.ArmValues;
    const int64_t Sampled = std::max<int64_t>(4, std::min<int64_t>(Arms, 20'000'000 / Arms));
    const int64_t Step = Arms / Sampled;
    const int64_t Rated = (Arms + Step - 1) / Step;  // upper arms the loop with this step visits
    const TMeasure Plain = InChild([&] { return ExploreDividersPlain(Q, Step); });
    const double PlainTotal = Plain.Seconds * double(Arms) / double(Rated);
    const double Variants = double(Arms) * double(Arms);
    char SampleText[64];
    std::snprintf(SampleText, sizeof SampleText, "%lld arms, %.3f s", static_cast<long long>(Rated), Plain.Seconds);
    std::printf("%-5s %11lld %16.4g %15lld %10.4f %6.1f %8.1f %22s %14.4g %10.3g\n",
                ESeriesName(C.Series).toStdString().c_str(), static_cast<long long>(Arms), Variants,
                static_cast<long long>(Engine.Count), Engine.Seconds, C.GoalSeconds, Engine.PeakKiB / 1024.0,
                SampleText, PlainTotal, PlainTotal / Engine.Seconds);
    if (Engine.Seconds > C.GoalSeconds)
      std::printf("  %s: above the goal of %.1f s\n", ESeriesName(C.Series).toStdString().c_str(), C.GoalSeconds);
  }
  return 0;
}
