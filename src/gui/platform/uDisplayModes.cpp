#include "gui/platform/uDisplayModes.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

std::unique_ptr<TDisplayModes> CreateXRandRModes();  // uDisplayModesXRandR.cpp

namespace {

// Colour depth 24 is kept in 32 bits per pixel by every current display.
uint32_t BitsPerPixel(int Depth) { return Depth == 24 ? 32 : uint32_t(std::max(Depth, 0)); }

// What a display without mode switching offers: the mode it shows.
class TFixedDisplayMode : public TDisplayModes {
 public:
  std::vector<TDisplayMode> Modes() override { return {Current()}; }
  TDisplayMode Current() override {
    const QScreen* S = QGuiApplication::primaryScreen();
    if (!S) return {};
    const QSize Size = S->geometry().size() * S->devicePixelRatio();
    return {uint32_t(Size.width()), uint32_t(Size.height()), BitsPerPixel(S->depth()),
            uint32_t(std::lround(S->refreshRate()))};
  }
  bool CanSwitch() const override { return false; }
  bool Switch(const TDisplayMode& Mode) override {
    const TDisplayMode Now = Current();
    return Mode.Width == Now.Width && Mode.Height == Now.Height;
  }
};

}  // namespace

std::unique_ptr<TDisplayModes> CreateDisplayModes() {
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    if (std::unique_ptr<TDisplayModes> Modes = CreateXRandRModes()) return Modes;
  return std::make_unique<TFixedDisplayMode>();
}
