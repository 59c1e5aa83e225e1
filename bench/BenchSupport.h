// Shared by the benchmark programs: console output as usual, plus the best CPU time
// of one iteration per benchmark function and argument text, so that a program can
// close with the ratio it exists to show (CPU time, because build machines are shared).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

// Function name → argument text ("" without arguments) → seconds per iteration.
using TBestTimes = std::map<std::string, std::map<std::string, double>>;

class TBestTimeReporter : public benchmark::ConsoleReporter {
 public:
  TBestTimeReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& R : Reports) {
      if (R.run_type != Run::RT_Iteration || R.error_occurred || R.iterations == 0) continue;
      double& Best = FTimes[R.run_name.function_name][R.run_name.args];
      const double Time = R.cpu_accumulated_time / double(R.iterations);
      if (Best == 0 || Time < Best) Best = Time;
    }
    ConsoleReporter::ReportRuns(Reports);
  }

  const TBestTimes& Times() const { return FTimes; }

 private:
  TBestTimes FTimes;
};

// Best time of Function with Args, 0 when it did not run.
inline double BestTime(const TBestTimes& Times, const std::string& Function, const std::string& Args = {}) {
  const auto F = Times.find(Function);
  if (F == Times.end()) return 0;
  const auto A = F->second.find(Args);
  return A == F->second.end() ? 0 : A->second;
}

// Runs the selected benchmarks, then Closing with their best times.
inline int RunBenchmarks(int argc, char** argv, const std::function<void(const TBestTimes&)>& Closing) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TBestTimeReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Closing(Reporter.Times());
  benchmark::Shutdown();
  return 0;
}
