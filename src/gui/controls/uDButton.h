// The push button of every dialog and of the main window. It paints itself
// completely through an off-screen bitmap: a rounded outline and window mask, a
// gradient face, a glyph found by the button's name, arrow faces, a word-wrapped
// caption with a shadow (shortened with "...", the full text then becomes the
// tooltip), default and cancel frames, a hot-track glow and a focus bar. With
// AutoChange it is a two-state switch shown by underlined or struck-out text.
// Each change of the drawn pressed state plays one of two sound events.
#pragma once

#include "base/core/uTypes.h"
#include "graphics/uDBitmap.h"
#include "gui/controls/uDForm.h"

#include <QAbstractButton>
#include <QPointer>

enum THighlight : uint8_t { hlNone, hlRect, hlBar, hlRectMov, hlBarHorz, hlBarVert, hlUnderlight };
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Frame colours of default and cancel buttons, chosen when the first button is made.
extern TColor DefaultFrameColor;
extern TColor CancelFrameColor;
extern TColor DefaultCancelFrameColor;

// The caption shown for a design-time caption: a leading "/" becomes the name
// without its class prefix, spelled out ("ButtonSaveAs" gives "Save As"), and a non-empty caption gets "&" in front unless it
// starts with one.
QString PrepareButtonCaption(const QString& Caption, const QString& Name);
// The arrow a caption names ("Up", "Left", "Down", "Right": 0 to 3, exact case), -1
// for an ordinary caption. An arrow caption is a face, not a text.
int32_t ArrowOrientation(const QString& Caption);

class TDButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TDButton(QWidget* AOwner = nullptr);
  ~TDButton() override;

  // ---- Properties -----------------------------------------------------------
  QString Caption() const { return text(); }
  void SetCaption(const QString& Value);
  // The width that shows the glyph and the whole caption at the current height.
  int32_t FittingWidth();

  THighlight Highlight() const { return FHighlight; }
  void SetHighlight(THighlight Value);
  // The toggled state: the face is drawn pressed while it is on. Setting it from
  // code plays no sound.
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  // The button's own enabled flag: off, the button still gets the mouse (and its
  // tooltip) but ignores clicks and is drawn disabled. Qt's enabled state copies
  // into it.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // A click toggles Down.
  bool AutoChange() const { return FAutoChange; }
  void SetAutoChange(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int32_t Spacing() const { return FSpacing; }
  void SetSpacing(int32_t Value);
  // Values below -1 are refused.
  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t Value);

  // Enter anywhere in the window clicks the default button unless the focused
  // control takes Enter itself; Escape likewise clicks the cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value);
  // A non-zero value is given to the form (TDForm::SetModalResult) on each click.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  // ---- State ----------------------------------------------------------------
  bool HighNow() const { return FHighNow; }
  bool Small() const { return FSmall; }
  int32_t EllipseSize() const { return FEllipseSize; }
  // The focused button, or the default button while no other button has the focus.
  bool IsFocused() const;
  // Loaded on the first paint; empty when the Images folder has no picture for the name.
  TDBitmap& Glyph() { return FGlyph; }
  // A glyph of the caller's in place of the one the name would find (tool buttons of menu items).
  void SetGlyph(const TDBitmap& Value);
  // The face as last painted.
  const TDBitmap& Face() const { return FBitmap; }

  // ---- Operations -----------------------------------------------------------
  // Ignored while Enabled() is off; otherwise as a mouse click.
  void Click();

  QSize sizeHint() const override { return QSize(75, 25); }

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  bool hitButton(const QPoint& Pos) const override;

 private:
  void Clicked();
  void PrepareCaption();
  void UpdateRegion();
  void WatchWindowKeys();
  void LoadGlyph();
  void PlayPressSound(bool Pressed);
  void DrawFace(bool Pressed, bool Focus);
  void DrawGlyphAndCaption(QRect& R);
  void DrawOutline(bool Pressed);

  TDBitmap FBitmap;
  bool FSmall = false;
  THighlight FHighlight = hlUnderlight;
  bool FHighNow = false;
  bool FDown = false;
  bool FEnabled = true;
  bool FLastDown = false;
  bool FAutoChange = false;
  QString FCaptionTip;  // the tooltip this button gave itself for a shortened caption
  TColor FColor;
  TColor FFontColor;
  TButtonLayout FLayout = blGlyphLeft;
  int32_t FSpacing = 4;
  int32_t FMargin = -1;
  int32_t FEllipseSize = 0;
  TDBitmap FGlyph;
  bool FGlyphLoaded = false;
  bool FCaptionPrepared = false;
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
  QPointer<QWidget> FWatchedWindow;
};
