// The display modes of the primary monitor through XRandR 1.2, on a connection of our own
// so that Qt's event handling never sees our requests or their errors.
#include "gui/platform/uDisplayModes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool XRequestFailed = false;
int CatchXError(Display*, XErrorEvent*) {
  XRequestFailed = true;
  return 0;
}

uint32_t ModeRate(const XRRModeInfo& M) {
  double Lines = M.vTotal;
  if (M.modeFlags & RR_DoubleScan) Lines *= 2;
  if (M.modeFlags & RR_Interlace) Lines /= 2;
  if (M.hTotal == 0 || Lines <= 0) return 0;
  return uint32_t(std::lround(double(M.dotClock) / (double(M.hTotal) * Lines)));
}

class TXRandRModes : public TDisplayModes {
 public:
  explicit TXRandRModes(Display* D) : FDisplay(D), FRoot(DefaultRootWindow(D)) {
    int Count = 0;
    XPixmapFormatValues* Formats = XListPixmapFormats(D, &Count);
    const int Depth = DefaultDepth(D, DefaultScreen(D));
    FBits = uint32_t(Depth);
    for (int I = 0; I < Count; ++I)
      if (Formats[I].depth == Depth) FBits = uint32_t(Formats[I].bits_per_pixel);
    if (Formats) XFree(Formats);
  }
  ~TXRandRModes() override { XCloseDisplay(FDisplay); }

  std::vector<TDisplayMode> Modes() override {
    std::vector<TDisplayMode> List;
    TState S(*this);
    if (!S.Output) return List;
    for (int I = 0; I < S.Output->nmode; ++I)
      if (const XRRModeInfo* M = S.Mode(S.Output->modes[I]))
        List.push_back({M->width, M->height, FBits, ModeRate(*M)});
    return List;
  }

  TDisplayMode Current() override {
    TState S(*this);
    if (!S.Crtc) return {};
    const XRRModeInfo* M = S.Mode(S.Crtc->mode);
    return {S.Crtc->width, S.Crtc->height, FBits, M ? ModeRate(*M) : 0};
  }

  bool CanSwitch() const override { return true; }

  bool Switch(const TDisplayMode& Wanted) override {
    TState S(*this);
    if (!S.Crtc) return false;
    const RRMode Mode = S.Pick(Wanted);
    if (Mode == None) return false;
    if (Mode == S.Crtc->mode) return true;
    const XRRModeInfo* M = S.Mode(Mode);
    // The screen must hold every monitor: the primary one at its new size, the others as they are.
    int ScreenW = S.Crtc->x + int(M->width), ScreenH = S.Crtc->y + int(M->height);
    for (int I = 0; I < S.Resources->ncrtc; ++I) {
      if (S.Resources->crtcs[I] == S.Output->crtc) continue;
      if (XRRCrtcInfo* Other = XRRGetCrtcInfo(FDisplay, S.Resources, S.Resources->crtcs[I])) {
        if (Other->mode != None) {
          ScreenW = std::max(ScreenW, Other->x + int(Other->width));
          ScreenH = std::max(ScreenH, Other->y + int(Other->height));
        }
        XRRFreeCrtcInfo(Other);
      }
    }
    int MinW = 0, MinH = 0, MaxW = 0, MaxH = 0;
    XRRGetScreenSizeRange(FDisplay, FRoot, &MinW, &MinH, &MaxW, &MaxH);
    if (ScreenW > MaxW || ScreenH > MaxH) return false;
    ScreenW = std::max(ScreenW, MinW);
    ScreenH = std::max(ScreenH, MinH);

    // The root window has the screen's present size; Xlib's own figures are those of the
    // time the connection was opened.
    Window Root = None;
    int X = 0, Y = 0;
    unsigned NowWidth = 0, NowHeight = 0, Border = 0, Depth = 0;
    if (!XGetGeometry(FDisplay, FRoot, &Root, &X, &Y, &NowWidth, &NowHeight, &Border, &Depth)) return false;
    const int NowW = int(NowWidth), NowH = int(NowHeight);
    // The physical size follows the pixels, so that the resolution in dots per inch stays.
    const int Screen = DefaultScreen(FDisplay);
    const int MmW = std::max(1, DisplayWidthMM(FDisplay, Screen) * ScreenW / std::max(DisplayWidth(FDisplay, Screen), 1));
    const int MmH = std::max(1, DisplayHeightMM(FDisplay, Screen) * ScreenH / std::max(DisplayHeight(FDisplay, Screen), 1));

    XRequestFailed = false;
    XGrabServer(FDisplay);
    XErrorHandler Saved = XSetErrorHandler(CatchXError);
    bool Done;
    if (ScreenW <= NowW && ScreenH <= NowH) {
      // Smaller: the monitor first, then the screen shrinks around it.
      Done = SetCrtc(S, Mode);
      if (Done && (ScreenW != NowW || ScreenH != NowH)) XRRSetScreenSize(FDisplay, FRoot, ScreenW, ScreenH, MmW, MmH);
    } else {
      // Larger: the monitor is switched off while the screen grows under it.
      Done = SetCrtc(S, None);
      if (Done) XRRSetScreenSize(FDisplay, FRoot, ScreenW, ScreenH, MmW, MmH);
      XSync(FDisplay, False);
      Done = Done && !XRequestFailed && SetCrtc(S, Mode);
      if (!Done) SetCrtc(S, S.Crtc->mode);  // the old mode back rather than a dark monitor
    }
    XSync(FDisplay, False);
    XSetErrorHandler(Saved);
    XUngrabServer(FDisplay);
    XFlush(FDisplay);
    return Done && !XRequestFailed;
  }

 private:
  // The screen's resources, the primary output and its CRTC, read afresh for each request.
  struct TState {
    explicit TState(TXRandRModes& Owner) : D(Owner.FDisplay) {
      // The current configuration only: a fresh probe of the monitors is slow and may flicker.
      Resources = XRRGetScreenResourcesCurrent(D, Owner.FRoot);
      if (!Resources) return;
      const RROutput Primary = XRRGetOutputPrimary(D, Owner.FRoot);
      // The primary output when it is lit, else the first lit one.
      for (const bool PrimaryOnly : {true, false})
        for (int I = 0; !Output && I < Resources->noutput; ++I) {
          if (PrimaryOnly && Resources->outputs[I] != Primary) continue;
          XRROutputInfo* O = XRRGetOutputInfo(D, Resources, Resources->outputs[I]);
          if (O && O->connection == RR_Connected && O->crtc != None) {
            Output = O;
            OutputId = Resources->outputs[I];
          } else if (O) {
            XRRFreeOutputInfo(O);
          }
        }
      if (Output) Crtc = XRRGetCrtcInfo(D, Resources, Output->crtc);
    }
    ~TState() {
      if (Crtc) XRRFreeCrtcInfo(Crtc);
      if (Output) XRRFreeOutputInfo(Output);
      if (Resources) XRRFreeScreenResources(Resources);
    }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    const XRRModeInfo* Mode(RRMode Id) const {
      for (int I = 0; I < Resources->nmode; ++I)
        if (Resources->modes[I].id == Id) return &Resources->modes[I];
      return nullptr;
    }

    RRMode Pick(const TDisplayMode& Wanted) const {
      RRMode Best = None;
      int64_t BestScore = 0;
      for (int I = 0; I < Output->nmode; ++I) {
        const XRRModeInfo* M = Mode(Output->modes[I]);
        if (!M || M->width != Wanted.Width || M->height != Wanted.Height) continue;
        const int64_t Rate = ModeRate(*M);
        // Without a wanted rate the mode shown now wins, then the fastest.
        const int64_t Score = Wanted.Rate ? -std::llabs(Rate - int64_t(Wanted.Rate))
                                          : (M->id == Crtc->mode ? int64_t(1) << 40 : Rate);
        if (Best == None || Score > BestScore) {
          Best = M->id;
          BestScore = Score;
        }
      }
      return Best;
    }

    Display* D;
    XRRScreenResources* Resources = nullptr;
    XRROutputInfo* Output = nullptr;
    RROutput OutputId = None;
    XRRCrtcInfo* Crtc = nullptr;
  };

  bool SetCrtc(TState& S, RRMode Mode) {
    RROutput Out = S.OutputId;
    const Status Result = XRRSetCrtcConfig(FDisplay, S.Resources, S.Output->crtc, CurrentTime, S.Crtc->x, S.Crtc->y,
                                           Mode, S.Crtc->rotation, Mode == None ? nullptr : &Out, Mode == None ? 0 : 1);
    return Result == RRSetConfigSuccess;
  }

  Display* FDisplay;
  Window FRoot;
  uint32_t FBits = 32;
};

}  // namespace

std::unique_ptr<TDisplayModes> CreateXRandRModes() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return nullptr;
  int EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (!XRRQueryExtension(D, &EventBase, &ErrorBase) || !XRRQueryVersion(D, &Major, &Minor) ||
      Major * 100 + Minor < 102) {
    XCloseDisplay(D);
    return nullptr;
  }
  return std::make_unique<TXRandRModes>(D);
}
