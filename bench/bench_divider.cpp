// The divider search against its straightforward nested loop (SearchDividerPlain), which
// gives the same result to the bit. Prints the speed-up per input set at the end.
#include "base/calc/uDivider.h"
#include "BenchSupport.h"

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

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, [](const TBestTimes& Times) {
    const auto Plain = Times.find("BM_DividerPlain");
    if (Plain == Times.end()) return;
    for (const auto& [Args, PlainTime] : Plain->second) {
      const double FastTime = BestTime(Times, "BM_DividerFast", Args);
      if (FastTime <= 0) continue;
      std::printf("SearchDivider vs plain loop, %s (%s): %.1fx faster\n", Args.c_str(),
                  Inputs[std::stoi(Args.substr(Args.find(':') + 1))].Name, PlainTime / FastTime);
    }
  });
}
