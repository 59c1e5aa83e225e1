// The divider search against its straightforward nested loop (SearchDividerPlain), which
// gives the same result to the bit. Prints the speed-up per input set at the end.
#include "app/uDivider.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

namespace {

struct TInputs {
  const char* Name;
  Extended U1, U2, RI, PMax, DeltaMax;
  int32_t PMax1;
};

// The calculator's default inputs with either power-check case, and the loosest limits
// the calculator accepts, where nearly every variant has to be rated.
const TInputs Inputs[] = {
    {"defaults, power checked without load", 24, 18, 40000, 0.125L, 1, 0},
    {"defaults, power checked with load", 24, 18, 40000, 0.125L, 1, 1},
    {"limits 1000000 W and 1000000 %", 24, 18, 40000, 1000000, 1000000, 0},
};

template <TDividerResult (*Search)(Extended, Extended, Extended, Extended, Extended, int32_t)>
void BM_Divider(benchmark::State& State) {
  const TInputs& In = Inputs[State.range(0)];
  State.SetLabel(In.Name);
  for (auto _ : State) {
    TDividerResult Result = Search(In.U1, In.U2, In.RI, In.PMax, In.DeltaMax, In.PMax1);
    benchmark::DoNotOptimize(Result);
  }
}

void BM_DividerPlain(benchmark::State& State) { BM_Divider<SearchDividerPlain>(State); }
void BM_DividerFast(benchmark::State& State) { BM_Divider<SearchDivider>(State); }

BENCHMARK(BM_DividerPlain)->ArgName("Inputs")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DividerFast)->ArgName("Inputs")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Console output as usual, plus the best CPU time per benchmark for the closing ratio
// (CPU time, because the build machines are shared).
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& R : Reports) {
      if (R.run_type != Run::RT_Iteration || R.error_occurred) continue;
      double& Best = FTimes[R.run_name.function_name][R.run_name.args];
      const double Time = R.GetAdjustedCPUTime();
      if (Best == 0 || Time < Best) Best = Time;
    }
    ConsoleReporter::ReportRuns(Reports);
  }

  void PrintRatios() const {
    const auto Plain = FTimes.find("BM_DividerPlain");
    const auto Fast = FTimes.find("BM_DividerFast");
    if (Plain == FTimes.end() || Fast == FTimes.end()) return;
    for (const auto& [Args, PlainTime] : Plain->second) {
      const auto F = Fast->second.find(Args);
      if (F == Fast->second.end() || F->second <= 0) continue;
      std::printf("SearchDivider vs plain loop, %s (%s): %.1fx faster\n", Args.c_str(),
                  Inputs[std::stoi(Args.substr(Args.find(':') + 1))].Name, PlainTime / F->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
