// The owner-drawn caption box: an optional sunken border and two bevels, a
// gradient face in the label's colour, and a caption laid out with alignment,
// vertical layout, word wrap and a gray drop shadow (or drawn as a segment
// display). Its accelerator gives the focus to a companion control.
#pragma once

#include "graphics/uColor.h"
#include "gui/controls/uDWinControl.h"
#include "gui/controls/uDispl.h"

#include <QPointer>
#include <memory>

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

class TDLabel : public TDWinControl {
  Q_OBJECT

 public:
  explicit TDLabel(QWidget* AOwner = nullptr);
  ~TDLabel() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  // Gets the focus when the caption's accelerator is pressed (Alt + the letter).
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* Value);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);
  TEffect FontEffect() const { return FFontEffect; }
  void SetFontEffect(TEffect Value);
  // In 1024ths of a full turn.
  int16_t FontAngle() const { return FFontAngle; }
  void SetFontAngle(int16_t Value);
  int32_t FontShadow() const { return FFontShadow; }
  void SetFontShadow(int32_t Value);
  TDispl& Displ() { return FDispl; }
  void SetDispl(const TDispl& Value) { FDispl.Assign(Value); }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t Value);
  int32_t BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  // Stored only: the label is always drawn opaque.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  void FillBitmap() override;

 protected:
  bool event(QEvent* Event) override;

 private:
  void UpdateShortcut();
  void DrawFrames(QRect& R);
  void DrawCaption(QRect R);
  void DrawDispl(TDBitmap& Target, const QRect& R);

  std::unique_ptr<TDBitmap> FBmpText;
  TAlignment FAlignment = taLeftJustify;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int32_t FBevelWidth = 1;
  int32_t FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  QPointer<QWidget> FFocusControl;
  QString FCaption;
  TColor FFontColor = clWindowText;
  TEffect FFontEffect = ef16;
  int16_t FFontAngle = 0;
  int32_t FFontShadow = 0;
  TDispl FDispl;
  TTextLayout FLayout = tlCenter;
  bool FTransparent = false;
  bool FWordWrap = false;
  int FShortcutId = 0;
};
