/*
 * Paints a bordered, bevelled caption box into the control's bitmap and hands its caption's
 * accelerator to a companion widget. The drawing setters store the value and call Invalidate, so
 * the next FillBitmap repaints. FillBitmap draws the frames from the outside in, shrinking one
 * rectangle as it goes, then lays the caption out in what remains. The caption is drawn in one of
 * two ways: by the segment display FDispl, or by a QPainter onto the control bitmap or onto the
 * reused FBmpText scratch bitmap, which is then rotated or blended back. UpdateShortcut runs again
 * whenever the caption or the companion changes, because the grabbed shortcut depends on both.
 */
#include "gui/controls/uDLabel.h"

#include <QEvent>
#include <QKeySequence>
#include <QPainter>

namespace {

// Converts a framework colour to an opaque QColor. System colours are resolved to RGB by
// ColorToRGB before the channels are split.
QColor ToQ(TColor C) {
  const TColor R = ColorToRGB(C);
  return QColor(RedOf(R), GreenOf(R), BlueOf(R));
}

// The bevel's colours for the top-left and the bottom-right edges.
void BevelColors(TBevelCut Cut, TColor& TopLeft, TColor& BottomRight) {
  // Only bvLowered takes this order. Every other cut, bvSpace included, gets the raised order, so
  // one Border call draws either look.
  if (Cut == bvLowered) {
    TopLeft = DepthColor[1];
    BottomRight = DepthColor[3];
  } else {
    TopLeft = DepthColor[3];
    BottomRight = DepthColor[1];
  }
}

}  // namespace

TDLabel::TDLabel(QWidget* AOwner) : TDWinControl(AOwner) {
  // A change made through Displ() repaints the label even though it bypasses the setters.
  FDispl.OnChange = [this] { Invalidate(); };
  resize(64, 64);
}

TDLabel::~TDLabel() = default;

// ---- Properties ----------------------------------------------------------------

void TDLabel::SetAlignment(TAlignment Value) {
  // Unlike most setters this one has no equality check, so setting the same alignment still
  // repaints.
  FAlignment = Value;
  Invalidate();
}

void TDLabel::SetCaption(const QString& Value) {
  // Returning early on an unchanged caption avoids releasing and re-grabbing the shortcut.
  if (Value == FCaption) return;
  FCaption = Value;
  // The accelerator letter can change with the caption, so the grab is renewed before the repaint.
  UpdateShortcut();
  Invalidate();
}

void TDLabel::SetFocusControl(QWidget* Value) {
  // Held in a QPointer, so a deleted companion reads as null; both UpdateShortcut and the Shortcut
  // handler then see no target.
  FFocusControl = Value;
  UpdateShortcut();
}

void TDLabel::SetFontColor(TColor Value) {
  if (Value == FFontColor) return;
  FFontColor = Value;
  Invalidate();
}

void TDLabel::SetFontEffect(TEffect Value) {
  if (Value == FFontEffect) return;
  FFontEffect = Value;
  Invalidate();
}

void TDLabel::SetFontAngle(int16_t Value) {
  if (Value == FFontAngle) return;
  FFontAngle = Value;
  Invalidate();
}

void TDLabel::SetFontShadow(int32_t Value) {
  if (Value == FFontShadow) return;
  FFontShadow = Value;
  Invalidate();
}

void TDLabel::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  Invalidate();
}

void TDLabel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Invalidate();
}

void TDLabel::SetBevelWidth(int32_t Value) {
  // The bevel is at least 1 pixel, so 0 or -3 becomes 1. The border ring may be 0, which means no
  // ring.
  FBevelWidth = std::max(Value, 1);
  Invalidate();
}

void TDLabel::SetBorderWidth(int32_t Value) {
  FBorderWidth = std::max(Value, 0);
  Invalidate();
}

void TDLabel::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  Invalidate();
}

void TDLabel::SetLayout(TTextLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TDLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Invalidate();
}

// ---- Accelerator -----------------------------------------------------------------

// Only a label with a companion takes its accelerator from the window, so a
// plain label never steals a letter another control wants.
void TDLabel::UpdateShortcut() {
  // The old grab is released first so a caption change never leaves two grabs. An id of 0 means
  // nothing is grabbed.
  if (FShortcutId) releaseShortcut(FShortcutId);
  FShortcutId = 0;
  if (!FFocusControl) return;
  // QKeySequence::mnemonic gives Alt plus the letter after "&" (for example "&File" gives Alt+F)
  // and an empty sequence when there is no accelerator; an empty sequence grabs nothing.
  const QKeySequence Key = QKeySequence::mnemonic(FCaption);
  if (!Key.isEmpty()) FShortcutId = grabShortcut(Key);
}

bool TDLabel::event(QEvent* Event) {
  if (Event->type() == QEvent::Shortcut) {
    QWidget* Target = FFocusControl;
    // Focus moves only when the label and the target are both enabled and the target is visible
    // and accepts focus; otherwise the event is ignored and reported as unhandled.
    if (Target && isEnabled() && Target->isEnabled() && Target->isVisible() && Target->focusPolicy() != Qt::NoFocus) {
      Target->setFocus(Qt::ShortcutFocusReason);
      Event->accept();
      return true;
    }
    Event->ignore();
    return false;
  }
  return TDWinControl::event(Event);
}

// ---- Drawing --------------------------------------------------------------------

void TDLabel::FillBitmap() {
  // The base class fills the background first. A zero-sized bitmap leaves nothing to draw.
  TDWinControl::FillBitmap();
  if (FBitmap.Empty()) return;
  // R shrinks inside DrawFrames, so the caption is laid out in the interior left over after every
  // frame.
  QRect R = FBitmap.GetFullRect();
  DrawFrames(R);
  if (!FCaption.isEmpty() && FFontEffect != ef00) DrawCaption(R);
}

void TDLabel::DrawFrames(QRect& R) {
  const int32_t W = FBitmap.Width(), H = FBitmap.Height();
  const TColor C = Color();
  // bsSingle draws two 1-pixel rings, the outer one in shadow and highlight and the inner one in
  // dark shadow and light, and takes 2 pixels from each side: a 64×64 label leaves a 60×60
  // interior.
  if (FBorderStyle == bsSingle) {
    FBitmap.Border(0, 0, W - 1, H - 1, clBtnShadow, clBtnHighlight, 1, ef16);
    FBitmap.Border(1, 1, W - 2, H - 2, cl3DDkShadow, cl3DLight, 1, ef16);
    R.adjust(2, 2, -2, -2);
  }
  TColor C1, C2;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, C1, C2);
    FBitmap.Border(R, C1, C2, FBevelWidth, ef16);
    R.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
  }
  // With clNone the ring is neither drawn nor subtracted from R. Otherwise one rectangle is drawn
  // per pixel of FBorderWidth, each 1 pixel further in.
  if (C != clNone) {
    for (int32_t I = 0; I < FBorderWidth; ++I) {
      FBitmap.Rec(R.topLeft(), R.bottomRight(), C, ef16);
      R.adjust(1, 1, -1, -1);
    }
  }
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, C1, C2);
    FBitmap.Border(R, C1, C2, FBevelWidth, ef16);
    R.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
  }
  // isValid catches frames that consumed the whole area: a 64-wide label with a single border (4),
  // 20-pixel bevels outside (40) and a 10-pixel ring (20) has width 0 left, so no gradient is
  // drawn.
  if (C != clNone && R.isValid()) {
    const TColor Light = LighterColor(C), Dark = DarkerColor(C);
    FBitmap.GenerateRGBEx(R.left(), R.top(), R.right(), R.bottom(), gfFade2x, {Light, Dark, Light, Dark}, ef16, 0,
                          {});
  }
}

void TDLabel::DrawDispl(TDBitmap& Target, const QRect& R) {
  // The accelerator marks are stripped so the display shows only the text.
  const QString Text = RemoveAccelerators(FCaption);
  QSize Size(0, 0);
  // The text is measured only when placement needs it; the top-left case ignores the size.
  if (FLayout != tlTop || FAlignment != taLeftJustify) Size = FDispl.Measure(Text);
  // Centred by default: for R from 2 to 61 and a text 10 high, Top is (2+61-10)/2 = 26.
  int32_t Top = (R.top() + R.bottom() - Size.height()) / 2;
  // The top and bottom layouts keep a 2-pixel margin inside R.
  if (FLayout == tlTop) Top = R.top() + 2;
  else if (FLayout == tlBottom) Top = R.bottom() - Size.height() - 2;
  // The horizontal placement works the same way: centred by default, with 2-pixel margins for left
  // and right justification.
  int32_t Left = (R.left() + R.right() - Size.width()) / 2;
  if (FAlignment == taLeftJustify) Left = R.left() + 2;
  else if (FAlignment == taRightJustify) Left = R.right() - Size.width() - 2;
  FDispl.Draw(Target, Left, Top, Text);
}

void TDLabel::DrawCaption(QRect R) {
  const TColor C = Color();
  // The scratch bitmap is created on first use and reused on later paints.
  if (!FBmpText) FBmpText = std::make_unique<TDBitmap>();
  FBmpText->SetSize(FBitmap.Width(), FBitmap.Height(), clNone);
  FBmpText->SetFullRect();
  FBmpText->Bar(C, ef16);
  // The scratch bitmap is filled with the label's colour, and that colour is marked transparent,
  // so only the caption's pixels survive when it is rotated or blended onto FBitmap.
  FBmpText->TransparentColor = C;
  // The caption keeps a 1-pixel inset from the frames.
  R.adjust(1, 1, -1, -1);

  // Unrotated text with effect ef16 is painted straight onto the control bitmap; any other case
  // goes through the scratch bitmap.
  const bool Direct = FFontAngle == 0 && FFontEffect == ef16;
  if (FDispl.Enabled()) {
    // The segment display targets FBitmap for ef16 and the scratch bitmap for any other effect.
    DrawDispl(FFontEffect == ef16 ? FBitmap : *FBmpText, R);
  } else {
    QPainter Canvas(&(Direct ? FBitmap : *FBmpText).Image());
    Canvas.setFont(font());
    Canvas.setPen(ToQ(FFontColor));
    Canvas.setBackgroundMode(Qt::TransparentMode);
    DrawTextInRect(Canvas, R, FAlignment, FLayout, FCaption, FWordWrap, FFontShadow);
  }
  // A nonzero angle, in 1024ths of a turn, rotates the scratch bitmap onto FBitmap with the font
  // effect; an unrotated non-ef16 caption is blended at the origin instead.
  if (FFontAngle != 0) FBitmap.RotateBmp(FBmpText.get(), 0, FFontAngle, FFontEffect);
  else if (FFontEffect != ef16) FBitmap.Bmp(0, 0, FBmpText.get(), FFontEffect);
}
