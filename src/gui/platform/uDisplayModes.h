// The display's own side of the mode switching: which modes the primary monitor offers,
// which one it shows, and the switch itself. XRandR on X11; elsewhere (Wayland, an X
// server without RandR, no display at all) only the mode shown, and no switching.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One mode as the display offers it; Rate in whole hertz, 0 when the display does not tell.
struct TDisplayMode {
  uint32_t Width = 0, Height = 0, Bits = 0, Rate = 0;
  bool operator==(const TDisplayMode&) const = default;
};

class TDisplayModes {
 public:
  virtual ~TDisplayModes() = default;
  // Every mode of the primary monitor, one entry per size and rate.
  virtual std::vector<TDisplayMode> Modes() = 0;
  virtual TDisplayMode Current() = 0;
  virtual bool CanSwitch() const = 0;
  // Shows a listed mode of Width × Height, the rate nearest to Rate (0: the one shown
  // now when the size stays, else the highest). False when the display refused it; a
  // mode already shown is no switch and gives true.
  virtual bool Switch(const TDisplayMode& Mode) = 0;
};

// XRandR when the program runs on X11 and the server has RandR 1.2 or later, else the
// mode shown by the primary screen alone.
std::unique_ptr<TDisplayModes> CreateDisplayModes();
