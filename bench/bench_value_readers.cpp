// TextToFloatValue on typical field texts against QString::toDouble, the cheapest way to
// turn a bare number into a value (it reads no expression, no range and no message). Every
// input field of the program goes through TextToFloatValue, so its cost per call matters;
// the closing lines print how many times the bare conversion it costs.
#include "base/expr/uFunctions.h"
#include "base/expr/uInputFormat.h"
#include "BenchSupport.h"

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

}  // namespace

int main(int argc, char** argv) {
  RegisterBuiltinFunctions();
  return RunBenchmarks(argc, argv, [](const TBestTimes& Times) {
    const auto Bare = Times.find("BM_ToDouble");
    if (Bare == Times.end()) return;
    for (const auto& [Args, BareTime] : Bare->second) {
      const double ReaderTime = BestTime(Times, "BM_TextToFloatValue", Args);
      if (ReaderTime <= 0 || BareTime <= 0) continue;
      std::printf("TextToFloatValue vs QString::toDouble, %s: %.1fx the time\n", TextNames[std::stoi(Args)],
                  ReaderTime / BareTime);
    }
  });
}
