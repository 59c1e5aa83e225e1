// Fills and copies of a 1920 × 1080 TDBitmap with ef16, ef08 and efAdd, with and
// without a protected colour, against QPainter doing the nearest equivalent on a
// QImage of the same size: a plain fill or copy, 50 % source-over, and the Plus
// composition. Items are pixels, so the rates read as pixels per second. Times
// are wall-clock: QPainter spreads large fills over a thread pool.
#include "controls/uDBitmap.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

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
    ->UseRealTime();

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
    ->UseRealTime();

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
BENCHMARK(BM_QPainterFill)->ArgName("plain_half_plus")->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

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
BENCHMARK(BM_QPainterDrawImage)->ArgName("plain_half_plus")->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
