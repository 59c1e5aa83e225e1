// Fills and copies of a 1920 × 1080 TDBitmap with ef16, ef08 and efAdd, with and
// without a protected colour, against QPainter doing the nearest equivalent on a
// QImage of the same size: a plain fill or copy, 50 % source-over, and the Plus
// composition. Items are pixels, so the rates read as pixels per second. A
// protected fill must read every pixel before it writes, which a plain fill never
// does; it is also set against a QPainter fill clipped around the protected
// colour, the nearest thing QPainter offers.
//
// A QGuiApplication exists as in the program, so QPainter may spread large fills
// over its thread pool. Times are therefore the CPU time of the whole process
// (all threads), the fair measure of work on a shared machine; the closing table
// gives that ratio and, for honesty, the wall-clock ratio as well.
#include "graphics/uDBitmap.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QRegion>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t W = 1920, H = 1080;

void SetPixels(benchmark::State& State) { State.SetItemsProcessed(int64_t(State.iterations()) * W * H); }

void MakeBitmap(TDBitmap& B, bool Protect) {
  B.SetSize(W, H, ColorRGB(40, 80, 120));
  B.Transparent = Protect;
  B.TransparentColor = Protect ? clFuchsia : clNone;
}

void BM_Bar(benchmark::State& State) {
  TDBitmap B;
  MakeBitmap(B, State.range(1) != 0);
  const TEffect Effect = TEffect(State.range(0));
  for (auto _ : State) {
    B.Bar(0, 0, W - 1, H - 1, ColorRGB(200, 100, 50), Effect);
    benchmark::DoNotOptimize(B.Data());
  }
  SetPixels(State);
}
BENCHMARK(BM_Bar)
    ->ArgNames({"effect", "protected"})
    ->Args({ef16, 0})->Args({ef08, 0})->Args({efAdd, 0})
    ->Args({ef16, 1})->Args({ef08, 1})->Args({efAdd, 1})
    ->MeasureProcessCPUTime();

void BM_Bmp(benchmark::State& State) {
  TDBitmap S, D;
  MakeBitmap(S, State.range(1) != 0);
  MakeBitmap(D, false);
  S.Bar(0, 0, W / 2, H / 2, ColorRGB(3, 200, 9), ef16);
  const TEffect Effect = TEffect(State.range(0));
  for (auto _ : State) {
    D.Bmp(0, 0, &S, Effect);
    benchmark::DoNotOptimize(D.Data());
  }
  SetPixels(State);
}
BENCHMARK(BM_Bmp)
    ->ArgNames({"effect", "skipping"})
    ->Args({ef16, 0})->Args({ef08, 0})->Args({efAdd, 0})
    ->Args({ef16, 1})->Args({ef08, 1})->Args({efAdd, 1})
    ->MeasureProcessCPUTime();

// 0: plain (Source), 1: 50 % source-over, 2: Plus.
void Prepare(QPainter& P, int Kind) {
  P.setCompositionMode(Kind == 0 ? QPainter::CompositionMode_Source
                       : Kind == 1 ? QPainter::CompositionMode_SourceOver
                                   : QPainter::CompositionMode_Plus);
}

void BM_QPainterFill(benchmark::State& State) {
  QImage Image(W, H, QImage::Format_RGB32);
  Image.fill(QColor(40, 80, 120));
  const int Kind = int(State.range(0));
  const QColor C(200, 100, 50, Kind == 1 ? 128 : 255);
  for (auto _ : State) {
    QPainter P(&Image);
    Prepare(P, Kind);
    P.fillRect(0, 0, W, H, C);
  }
  SetPixels(State);
}
BENCHMARK(BM_QPainterFill)->ArgName("plain_half_plus")->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime();

// What a protected fill asks of QPainter: every pixel except those of one colour,
// so a clip made from that colour before each fill.
void BM_QPainterFillAroundColour(benchmark::State& State) {
  QImage Image(W, H, QImage::Format_RGB32);
  Image.fill(QColor(40, 80, 120));
  for (auto _ : State) {
    const QRegion Keep(QBitmap::fromImage(Image.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor)));
    QPainter P(&Image);
    P.setClipRegion(Keep);
    P.fillRect(0, 0, W, H, QColor(200, 100, 50));
  }
  SetPixels(State);
}
BENCHMARK(BM_QPainterFillAroundColour)->MeasureProcessCPUTime();

void BM_QPainterDrawImage(benchmark::State& State) {
  QImage Source(W, H, QImage::Format_RGB32), Image(W, H, QImage::Format_RGB32);
  Source.fill(QColor(3, 200, 9));
  Image.fill(QColor(40, 80, 120));
  const int Kind = int(State.range(0));
  for (auto _ : State) {
    QPainter P(&Image);
    Prepare(P, Kind);
    if (Kind == 1) P.setOpacity(0.5);
    P.drawImage(0, 0, Source);
  }
  SetPixels(State);
}
BENCHMARK(BM_QPainterDrawImage)->ArgName("plain_half_plus")->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime();

// Best process CPU time and best wall-clock time per iteration, by run name.
class TTimesReporter : public benchmark::ConsoleReporter {
 public:
  struct TBest {
    double Cpu = 0, Real = 0;
  };
  TTimesReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& R : Reports) {
      if (R.run_type != Run::RT_Iteration || R.error_occurred || R.iterations == 0) continue;
      TBest& B = FBest[R.run_name.function_name + "/" + R.run_name.args];
      const double Cpu = R.cpu_accumulated_time / double(R.iterations);
      const double Real = R.real_accumulated_time / double(R.iterations);
      if (B.Cpu == 0 || Cpu < B.Cpu) B.Cpu = Cpu;
      if (B.Real == 0 || Real < B.Real) B.Real = Real;
    }
    ConsoleReporter::ReportRuns(Reports);
  }
  const std::map<std::string, TBest>& Best() const { return FBest; }

 private:
  std::map<std::string, TBest> FBest;
};

// QPainter time / ours for every pair that ran.
void PrintRatios(const std::map<std::string, TTimesReporter::TBest>& Best) {
  struct TPair {
    const char* Ours;
    const char* Theirs;
  } const Pairs[] = {
      {"BM_Bar/effect:16/protected:0", "BM_QPainterFill/plain_half_plus:0"},
      {"BM_Bar/effect:8/protected:0", "BM_QPainterFill/plain_half_plus:1"},
      {"BM_Bar/effect:17/protected:0", "BM_QPainterFill/plain_half_plus:2"},
      {"BM_Bar/effect:16/protected:1", "BM_QPainterFill/plain_half_plus:0"},
      {"BM_Bar/effect:16/protected:1", "BM_QPainterFillAroundColour/"},
      {"BM_Bar/effect:8/protected:1", "BM_QPainterFill/plain_half_plus:1"},
      {"BM_Bar/effect:17/protected:1", "BM_QPainterFill/plain_half_plus:2"},
      {"BM_Bmp/effect:16/skipping:0", "BM_QPainterDrawImage/plain_half_plus:0"},
      {"BM_Bmp/effect:8/skipping:0", "BM_QPainterDrawImage/plain_half_plus:1"},
      {"BM_Bmp/effect:17/skipping:0", "BM_QPainterDrawImage/plain_half_plus:2"},
      {"BM_Bmp/effect:16/skipping:1", "BM_QPainterDrawImage/plain_half_plus:0"},
      {"BM_Bmp/effect:8/skipping:1", "BM_QPainterDrawImage/plain_half_plus:1"},
      {"BM_Bmp/effect:17/skipping:1", "BM_QPainterDrawImage/plain_half_plus:2"},
  };
  std::printf("\nQPainter time / TDBitmap time (above 1: TDBitmap faster)\n%-32s %-40s %8s %8s\n", "TDBitmap",
              "QPainter", "CPU", "wall");
  for (const TPair& P : Pairs) {
    const auto O = Best.find(P.Ours), T = Best.find(P.Theirs);
    if (O == Best.end() || T == Best.end()) continue;
    std::printf("%-32s %-40s %8.2f %8.2f\n", P.Ours, P.Theirs, T->second.Cpu / O->second.Cpu,
                T->second.Real / O->second.Real);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TTimesReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  PrintRatios(Reporter.Best());
  benchmark::Shutdown();
  return 0;
}
