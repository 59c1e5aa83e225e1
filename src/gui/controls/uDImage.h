// The framework's scrollable, zoomable drawing surface. The content is a user
// area in logical units (for example the pixels of a picture the owner hands
// over) shown at a zoom of 1/256 to 256; the owner draws on top in logical
// coordinates through OnFill. Scroll bars, hot tracking, the pixel grid and the
// frame-rate counter are drawn by the control itself into its off-screen bitmap.
//
// Offsets (FOfsX, FOfsY) are in zoomed pixels: the content pixel shown at the
// left/top edge of the visible area.
#pragma once

#include "gui/controls/uDWinControl.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;
class TDIniFile;

namespace DisplayModes {
Q_NAMESPACE
// How the zoom follows the window.
enum TDisplayMode : uint8_t { dmCustom, dmFitImage, dmFitWidth, dmFitHeight };
Q_ENUM_NS(TDisplayMode)
}  // namespace DisplayModes

using TDisplayMode = DisplayModes::TDisplayMode;
constexpr TDisplayMode dmCustom = DisplayModes::dmCustom;
constexpr TDisplayMode dmFitImage = DisplayModes::dmFitImage;
constexpr TDisplayMode dmFitWidth = DisplayModes::dmFitWidth;
constexpr TDisplayMode dmFitHeight = DisplayModes::dmFitHeight;

// Both the part of the control under the mouse and the action in progress.
// D parts decrease the offset (left/top arrow, track before the slider), U parts
// increase it; the "2" parts are the track.
enum TMouseAction : uint8_t {
  mwNone, mwScroll,
  mwScrollH, mwScrollHD, mwScrollHU, mwScrollHD2, mwScrollHU2,
  mwScrollV, mwScrollVD, mwScrollVU, mwScrollVD2, mwScrollVU2
};

// The zoom limits of the user's zoom actions.
inline constexpr double MinZoom = 1.0 / 256;
inline constexpr double MaxZoom = 256;

// The value dialogs that "Zoom To..." and "Grate Color..." open live in later
// units, which install themselves here. They follow the dialogs' own contract:
// with OnApply the dialog may run modeless and report each change through it.
// While a slot is empty its menu item does nothing.
using TImageApplyInt = std::function<void(int64_t Value)>;
using TImageApplyColor = std::function<void(TColor Value)>;
extern std::function<bool(const QString& Caption, int64_t& Value, int64_t MinVal, int64_t DefVal,
                          int64_t MaxVal, const TImageApplyInt& OnApply)>
    ImageGetNumber;
extern std::function<bool(const QString& Caption, TColor& Color, TColor DefaultColor,
                          const TImageApplyColor& OnApply)>
    ImageGetColor;

class TDImage : public TDWinControl {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(QObject* Sender)>;
  using TMouseEvent =
      std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)>;
  using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y)>;
  using TKeyEvent = std::function<void(QObject* Sender, int Key, Qt::KeyboardModifiers Shift)>;

  // The zoom popup items, in menu order (the item's tag is its position).
  enum TZoomItem : uint8_t {
    ziZoomIn, ziZoomOut, zi12, zi11, zi21, ziFitImage, ziFitWidth, ziFitHeight,
    ziZoomTo, ziCenter, ziGrate, ziGrateColor, ziCopy
  };
  static constexpr int32_t ZoomItemCount = 13;

  explicit TDImage(QWidget* AOwner = nullptr);
  ~TDImage() override;

  // ---- Properties -----------------------------------------------------------
  Qt::CursorShape AreaCursor() const { return FAreaCursor; }
  void SetAreaCursor(Qt::CursorShape Value);
  TDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TDisplayMode Value);
  bool HandScroll() const { return FHandScroll; }
  void SetHandScroll(bool Value) { FHandScroll = Value; }
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  bool DrawFPS() const { return FDrawFPS; }
  void SetDrawFPS(bool Value);
  bool EnableZoom() const { return FEnableZoom; }
  void SetEnableZoom(bool Value);
  double Zoom() const { return TargetZoom; }
  // Keeps the offsets and fires no OnZoomChange (the owner is the one zooming).
  virtual void SetZoom(double Value);

  const QRect& UserArea() const { return FUserArea; }
  void SetUserArea(const QRect& Value);
  // Not owned: the owner keeps it alive while it is shown.
  TDBitmap* UserBitmap() const { return FUserBitmap; }
  void SetUserBitmap(TDBitmap* Bitmap);
  // The owner changed the pixels of the user bitmap.
  void UserBitmapChanged();

  // Frames per second × 1000 of the last full second (0 before one has passed).
  uint32_t FPS() const { return FFPS; }
  int32_t NowMaxWidth() const { return FNowMaxWidth; }
  int32_t NowMaxHeight() const { return FNowMaxHeight; }
  int32_t ZoomedWidth() const { return UserWidth; }
  int32_t ZoomedHeight() const { return UserHeight; }
  bool HorzBarShown() const { return HType == 1; }
  bool VertBarShown() const { return VType == 1; }
  QMenu* PopupMenu() const { return FPopup; }
  QAction* ZoomAction(TZoomItem Item) const { return M[Item]; }

  // ---- Events ---------------------------------------------------------------
  void SetOnFill(TNotifyEvent Value) { FOnFill = std::move(Value); }
  // Published for the owner's sake but never raised: OnFill is where drawing happens.
  void SetOnPaint(TNotifyEvent Value) { FOnPaint = std::move(Value); }
  void SetOnMouseEnter(TNotifyEvent Value) { FOnMouseEnter = std::move(Value); }
  void SetOnMouseLeave(TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }
  // Fires when the user changes the zoom (wheel, menu, fit modes), not on SetZoom.
  void SetOnZoomChange(TNotifyEvent Value) { FOnZoomChange = std::move(Value); }
  void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
  void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
  void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }
  void SetOnKeyDown(TKeyEvent Value) { FOnKeyDown = std::move(Value); }
  void SetOnKeyUp(TKeyEvent Value) { FOnKeyUp = std::move(Value); }

  // ---- Coordinates ----------------------------------------------------------
  // Window point → logical coordinates.
  QPointF SToL(QPoint P) const;
  // Logical → window, exact and rounded.
  QPointF GetFloPoint(double X, double Y) const;
  QPointF GetFloPoint(QPointF P) const { return GetFloPoint(P.x(), P.y()); }
  QPoint GetPoint(double X, double Y) const;
  int32_t GetPosX(double X) const;
  int32_t GetPosY(double Y) const;
  int32_t OfsX() const { return FOfsX + CenterOffset.x(); }
  int32_t OfsY() const { return FOfsY + CenterOffset.y(); }
  QPoint GetOffset() const { return QPoint(OfsX(), OfsY()); }
  QPoint GetImageOffset() const { return QPoint(FOfsX, FOfsY); }
  // The source rectangle of the last paint (inclusive).
  QRect GetDisplayedArea() const { return QRect(QPoint(SX, SY), QPoint(SX + SW - 1, SY + SH - 1)); }

  // ---- Scrolling ------------------------------------------------------------
  // Clamps to 0..content − view; the lower bound wins for a content smaller than the view.
  void OffsetRange(int32_t& X, int32_t& Y) const;
  void ScrollTo(int32_t X, int32_t Y);
  void ScrollTo(QPoint Offset) { ScrollTo(Offset.x(), Offset.y()); }
  // Scrolls the least amount that brings Rect (zoomed pixels) into view.
  void OffsetOnRect(const QRect& Rect);
  virtual void ScrollPageV(int32_t N);
  virtual void ScrollPageH(int32_t N);
  virtual void ScrollLineV(int32_t N);
  virtual void ScrollLineH(int32_t N);
  virtual void CursorDownUp(int32_t N) { ScrollLineV(N); }
  virtual void ScrollHome();
  virtual void ScrollEnd();

  // ---- Zoom, menu, clipboard, settings ---------------------------------------
  void FitImage();
  // The whole off-screen bitmap as last drawn (content and scroll bars).
  void ToClipboard();
  // The zoom popup; with Zoom1 (a main-menu item) the same actions appear under it.
  void CreateZoom(QMenu* Zoom1);
  void UpdateZoomMenu();
  // Section ControlSectionName(this).
  void Serialize(TDIniFile& IniFile, bool Save);

  void FillBitmap() override;

  // ---- Public state ---------------------------------------------------------
  bool Center = true;          // toggled and stored; the content is placed from the top-left
  bool Grate = false;          // pixel grid from zoom 3
  TColor GrateColor = clWhite;
  bool LockZoom = false;       // Ctrl+wheel does not zoom
  QPoint UserMouse;            // mouse in logical coordinates, truncated
  QPointF UserMouseFlo;        // and exact
  TMouseAction MouseAction = mwNone;
  TMouseAction MouseWhere = mwNone;
  int32_t ScrollBarHWidth = 0, ScrollBarHHeight = 0, ScrollBarVWidth = 0, ScrollBarVHeight = 0;

 protected:
  // Scroll-bar presence and the visible area from the user area, zoom and size.
  void UpdateLayout();
  void ApplyDisplayMode();
  // Moves the offsets so the view's centre stays put; no repaint.
  void SetZoomValue(double X);
  TMouseAction MouseArea(int32_t X, int32_t Y) const;
  void UpdateCursor();

  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

  Qt::CursorShape FAreaCursor = Qt::ArrowCursor;
  TDisplayMode FDisplayMode = dmCustom;
  Qt::KeyboardModifiers FShiftState;
  bool FHandScroll = false;
  uint32_t FIntervalFillCount = 0, FIntervalStartTime = 0, FFPS = 0;
  int32_t MouseX = 0, MouseY = 0;
  bool FHotTrack = true;
  bool FDrawFPS = false;
  TNotifyEvent FOnFill, FOnPaint, FOnMouseEnter, FOnMouseLeave, FOnZoomChange;
  int32_t BOfsX = 0, BOfsY = 0;
  uint8_t HType = 0, VType = 0;  // 0 hidden, 1 shown, 2 needed only if the other bar is shown
  int32_t FNowMaxWidth = 0, FNowMaxHeight = 0;
  int32_t SliderHX1 = 0, SliderHX2 = -1, SliderVY1 = 0, SliderVY2 = -1;
  QRect FUserArea;
  double TargetZoom = 1;
  bool FEnableZoom = false;
  QMenu* ZoomMenu = nullptr;
  std::array<QAction*, ZoomItemCount> M{};
  const TDBitmap* BmpS = nullptr;
  std::unique_ptr<TDBitmap> BmpSourceS;
  int32_t FOfsX = 0, FOfsY = 0;
  QPoint CenterOffset{0, 0};
  TDBitmap* FUserBitmap = nullptr;
  int32_t UserWidth = 0, UserHeight = 0, UserWidth2 = 0, UserHeight2 = 0;
  bool SmallMovement = true;
  int32_t LMouseX = 0, LMouseY = 0;
  double ActualZoom = 1;
  bool MouseL = false, MouseM = false, MouseR = false;
  bool MouseOn = false;
  int32_t SX = 0, SY = 0, SW = 0, SH = 0;
  int32_t DX = 0, DY = 0, DW = 0, DH = 0;
  int32_t MaxOfsX = 0, MaxOfsY = 0;

 private:
  void PrepareSource();
  void DrawUserBitmap();
  void DrawGrate();
  void DrawScrollBarH();
  void DrawScrollBarV();
  void DrawFrameRate();
  void DrawSlider(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Horizontal, bool Hot, bool Dragged);
  void DrawTrack(int32_t From, int32_t To, bool Horizontal, bool Active);
  bool HandScrollPossible() const;
  void StartRepeat(TMouseAction Action);
  bool RepeatStep();
  void UpdateSliderExtents();
  void EndRepeat();
  void ZoomItemClick(TZoomItem Item);
  void ZoomBy(double Factor);
  int32_t ArrowWidth() const { return ScrollBarVWidth; }  // the vertical bar's thickness sizes the arrows

  QMenu* FPopup = nullptr;
  QTimer* FRepeatTimer = nullptr;
  int32_t FWheelRest = 0;      // wheel units not yet turned into line steps (fine-grained wheels)
  int32_t FZoomWheelRest = 0;  // likewise for Ctrl+wheel zoom steps
  TMouseEvent FOnMouseDown, FOnMouseUp;
  TMouseMoveEvent FOnMouseMove;
  TKeyEvent FOnKeyDown, FOnKeyUp;
};

// Nearest-pixel stretch of the source rectangle (SX, SY, SW, SH) of Src onto the
// destination rectangle (DX, DY, DW, DH) of Dst, cut to Dst's clip window; a
// plain copy of every pixel (no effect, no transparency). Widths and heights
// must be positive and the source rectangle must lie inside Src.
void StretchColorOnColor(TDBitmap& Dst, int32_t DX, int32_t DY, int32_t DW, int32_t DH, const TDBitmap& Src,
                         int32_t SX, int32_t SY, int32_t SW, int32_t SH);
