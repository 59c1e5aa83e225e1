// Area-averaging Resize of a 1920 × 1080 TDBitmap to 640 × 360 (a 3 × 3 box per
// destination pixel) against QImage::scaled with smooth transformation, which
// averages areas too. Items are destination pixels. CPU time is that of
// the whole process, so a scaler that spreads its work over threads pays for
// every thread. Closes with the ratio QImage time / TDBitmap time.
#include "graphics/uDBitmap.h"
#include "BenchSupport.h"

#include <QImage>
#include <cstdio>
#include <random>

namespace {

constexpr int32_t W = 1920, H = 1080, NewW = 640, NewH = 360;

// A photograph-like picture: smooth ramps with noise, so no pixel run repeats.
void Paint(uint32_t* Pixels, int64_t Stride) {
  std::mt19937 Random(7);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      Pixels[Y * Stride + X] = 0xFF000000u | (uint32_t((X * 255 / W) ^ (Random() & 15)) << 16) |
                               (uint32_t((Y * 255 / H) ^ (Random() & 15)) << 8) | (Random() & 255);
}

void BM_Resize(benchmark::State& State) {
  TDBitmap S, D;
  S.SetSize(W, H, clNone);
  Paint(&S.Data()->L, S.ByteX() / 4);
  for (auto _ : State) {
    D.Resize(NewW, NewH, &S, nullptr);
    benchmark::DoNotOptimize(D.Data());
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * NewW * NewH);
}
BENCHMARK(BM_Resize)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_QImageScaled(benchmark::State& State) {
  QImage S(W, H, QImage::Format_RGB32);
  Paint(reinterpret_cast<uint32_t*>(S.bits()), S.bytesPerLine() / 4);
  for (auto _ : State) {
    QImage D = S.scaled(NewW, NewH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(D.constBits());
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * NewW * NewH);
}
BENCHMARK(BM_QImageScaled)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, [](const TBestTimes& Times) {
    const double Ours = BestTime(Times, "BM_Resize"), Qt = BestTime(Times, "BM_QImageScaled");
    if (Ours > 0 && Qt > 0) std::printf("Resize 1920x1080 -> 640x360: QImage time / ours = %.2f\n", Qt / Ours);
  });
}
