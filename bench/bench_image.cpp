// Frames per second of the image view scrolling a 4000 × 3000 picture at zoom 1
// and at zoom 1/8: every frame moves the offsets and repaints the shown control,
// which redraws its off-screen bitmap (picture, scroll bars) and copies it to
// the window. Compared against the straightforward Qt way of showing the same
// view: a widget whose paintEvent draws the visible part of the picture with
// QPainter::drawImage, scaled on every frame. Items are frames, so items per second read
// as frames per second. The closing lines give both rates (from CPU time, since
// build machines are shared) and the ratio.
#include "gui/controls/uDImage.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <memory>

namespace {

constexpr int32_t PicW = 4000, PicH = 3000;

// A picture with detail everywhere: a colour ramp crossed by a 50-pixel grid.
TDBitmap& Picture() {
  static TDBitmap B;
  if (B.Empty()) {
    B.SetSize(PicW, PicH, clNone);
    for (int32_t Y = 0; Y < PicH; ++Y)
      for (int32_t X = 0; X < PicW; ++X) {
        const bool Grid = X % 50 == 0 || Y % 50 == 0;
        B.GetPixelAddr(X, Y)->L = Grid ? 0x202020u : uint32_t(X * 255 / PicW) << 16 | uint32_t(Y * 255 / PicH) << 8 | 0x80u;
      }
  }
  return B;
}

// Offsets that sweep back and forth over the whole range, a few pixels a frame.
struct TSweep {
  int32_t X = 0, Y = 0, DX = 7, DY = 5;
  void Next(int32_t MaxX, int32_t MaxY) {
    const auto Step = [](int32_t& V, int32_t& D, int32_t Max) {
      if (Max <= 0) return void(V = 0);
      V += D;
      if (V < 0 || V > Max) {
        D = -D;
        V = std::clamp(V, 0, Max);
      }
    };
    Step(X, DX, MaxX);
    Step(Y, DY, MaxY);
  }
};

double ZoomOf(int64_t Arg) { return Arg == 1 ? 1.0 : 1.0 / double(Arg); }

// range(0): zoom divisor (1 or 8); range(1), range(2): view size.
void BM_ImageScroll(benchmark::State& State) {
  TDImage Img;
  Img.resize(int(State.range(1)), int(State.range(2)));
  Img.SetEnableZoom(true);
  Img.SetUserBitmap(&Picture());
  Img.SetUserArea(Picture().GetFullRect());
  Img.SetZoom(ZoomOf(State.range(0)));
  Img.show();
  QApplication::processEvents();
  TSweep Sweep;
  for (auto _ : State) {
    Sweep.Next(Img.ZoomedWidth() - Img.NowMaxWidth(), Img.ZoomedHeight() - Img.NowMaxHeight());
    Img.ScrollTo(Sweep.X, Sweep.Y);
    Img.Invalidate();  // a frame even where the whole picture fits
    Img.repaint();
  }
  State.SetItemsProcessed(State.iterations());
}

// The straightforward widget: its paintEvent scales the visible part of the
// picture into the window with QPainter on every frame.
class TPlainView : public QWidget {
 public:
  TPlainView(const QImage& Source, double Zoom) : FSource(Source), FZoom(Zoom) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  int32_t OfsX = 0, OfsY = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    const int ZW = int(FSource.width() * FZoom), ZH = int(FSource.height() * FZoom);
    const QRectF Target(0, 0, std::min(width(), ZW), std::min(height(), ZH));
    if (Target.width() < width() || Target.height() < height()) P.fillRect(rect(), Qt::darkGray);
    P.drawImage(Target, FSource,
                QRectF(OfsX / FZoom, OfsY / FZoom, Target.width() / FZoom, Target.height() / FZoom));
  }

 private:
  const QImage& FSource;
  double FZoom;
};

void BM_QPainterScroll(benchmark::State& State) {
  static const QImage Source = Picture().Image().copy();
  const double Zoom = ZoomOf(State.range(0));
  TPlainView View(Source, Zoom);
  View.resize(int(State.range(1)), int(State.range(2)));
  View.show();
  QApplication::processEvents();
  TSweep Sweep;
  for (auto _ : State) {
    Sweep.Next(int(PicW * Zoom) - View.width(), int(PicH * Zoom) - View.height());
    View.OfsX = Sweep.X;
    View.OfsY = Sweep.Y;
    View.repaint();
  }
  State.SetItemsProcessed(State.iterations());
}

#define OHM_VIEWS ->ArgNames({"zoom_div", "w", "h"})->Args({1, 1024, 768})->Args({8, 1024, 768}) \
    ->Args({1, 480, 360})->Args({8, 480, 360})
BENCHMARK(BM_ImageScroll) OHM_VIEWS;
BENCHMARK(BM_QPainterScroll) OHM_VIEWS;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunBenchmarks(argc, argv, [](const TBestTimes& Times) {
    std::printf("\nScrolling a %d x %d picture (frames per second; ratio = ours / QPainter):\n", PicW, PicH);
    for (const char* Args : {"zoom_div:1/w:1024/h:768", "zoom_div:8/w:1024/h:768", "zoom_div:1/w:480/h:360",
                             "zoom_div:8/w:480/h:360"}) {
      const double Ours = BestTime(Times, "BM_ImageScroll", Args);
      const double Qt = BestTime(Times, "BM_QPainterScroll", Args);
      if (Ours <= 0 || Qt <= 0) continue;
      std::printf("  %-26s image view %8.0f fps   QPainter %8.0f fps   ratio %.2f\n", Args, 1 / Ours, 1 / Qt,
                  Qt / Ours);
    }
  });
}
