// TextToFloatValue on typical field texts against QString::toDouble, the cheapest way to
// turn a bare number into a value (it reads no expression, no range and no message). Every
// input field of the program goes through TextToFloatValue, so its cost per call matters;
// the closing lines print how many times the bare conversion it costs.
#include "expr/uFunctions.h"
#include "expr/uInputFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include <unistd.h>

namespace {

const QString Texts[] = {QStringLiteral("24"), QStringLiteral("0.125"), QStringLiteral("40000"),
                         QStringLiteral("1234567.875")};
const char* const TextNames[] = {"24", "0.125", "40000", "1234567.875"};

void BM_ToDouble(benchmark::State& State) {
  const QString& Text = Texts[State.range(0)];
  State.SetLabel(TextNames[State.range(0)]);
  for (auto _ : State) {
    bool Ok;
    double Value = Text.toDouble(&Ok);
    benchmark::DoNotOptimize(Value);
  }
}

void BM_TextToFloatValue(benchmark::State& State) {
  const QString& Text = Texts[State.range(0)];
  State.SetLabel(TextNames[State.range(0)]);
  for (auto _ : State) {
    Extended Value = TextToFloatValue(Text, ifIO, nullptr, 0, 1, 1e9L);
    benchmark::DoNotOptimize(Value);
  }
}

// Expressions have no bare-number counterpart; their times show what a formula costs.
void BM_TextToFloatValueExpression(benchmark::State& State) {
  static const QString Formulas[] = {QStringLiteral("2*12"), QStringLiteral("sqrt(2)/2"), QStringLiteral("3!")};
  const QString& Text = Formulas[State.range(0)];
  State.SetLabel(Text.toStdString());
  for (auto _ : State) {
    Extended Value = TextToFloatValue(Text, ifIO, nullptr, 0, 1, 1e9L);
    benchmark::DoNotOptimize(Value);
  }
}

BENCHMARK(BM_ToDouble)->DenseRange(0, 3);
BENCHMARK(BM_TextToFloatValue)->DenseRange(0, 3);
BENCHMARK(BM_TextToFloatValueExpression)->DenseRange(0, 2);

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
    const auto Bare = FTimes.find("BM_ToDouble");
    const auto Reader = FTimes.find("BM_TextToFloatValue");
    if (Bare == FTimes.end() || Reader == FTimes.end()) return;
    for (const auto& [Args, BareTime] : Bare->second) {
      const auto R = Reader->second.find(Args);
      if (R == Reader->second.end() || BareTime <= 0) continue;
      std::printf("TextToFloatValue vs QString::toDouble, %s: %.1fx the time\n",
                  TextNames[std::stoi(Args)], R->second / BareTime);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterBuiltinFunctions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
