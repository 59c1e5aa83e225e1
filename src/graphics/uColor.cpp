/*
 * Provides the colour arithmetic and the caption drawing. Colours first pass through ColorToRGB,
 * which maps a system colour's index through a table to a role in the application's current
 * palette, so shades, mixes and text colours follow the desktop. The HLS pair works in integer
 * steps: RGBToHLS splits hue into six sectors of 255, and HLSToRGB rebuilds each channel with
 * HueChannel from two bounds scaled by 255. DrawEmbossedText calls DrawTextInRect, which splits
 * the text with SplitTextLines and draws each line with DrawTextLine; that shortens it with
 * ShortenText and draws it with TextOut. Every width ignores accelerator marks.
 */
#include "graphics/uColor.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cstdlib>

namespace {

// Halves away from zero; b > 0.
constexpr int32_t RoundDiv(int32_t a, int32_t b) { return a >= 0 ? (a + b / 2) / b : (a - b / 2) / b; }

// One palette lookup: which colour group and which role to read for a system colour index.
struct TPaletteRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// System colour index -> the palette colour that plays the same part on this desktop.
constexpr TPaletteRole SystemRoles[] = {
    {QPalette::Active, QPalette::Button},           //  0 scroll bar
    {QPalette::Active, QPalette::Window},           //  1 desktop
    {QPalette::Active, QPalette::Highlight},        //  2 active caption
    {QPalette::Inactive, QPalette::Highlight},      //  3 inactive caption
    {QPalette::Active, QPalette::Window},           //  4 menu
    {QPalette::Active, QPalette::Base},             //  5 window
    {QPalette::Active, QPalette::Shadow},           //  6 window frame
    {QPalette::Active, QPalette::WindowText},       //  7 menu text
    {QPalette::Active, QPalette::Text},             //  8 window text
    {QPalette::Active, QPalette::HighlightedText},  //  9 caption text
    {QPalette::Active, QPalette::Button},           // 10 active border
    {QPalette::Active, QPalette::Button},           // 11 inactive border
    {QPalette::Active, QPalette::Dark},             // 12 application work space
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 gray text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText},// 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 dark 3-D shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 info background
    {QPalette::Active, QPalette::Button},           // 25 (unused index)
    {QPalette::Active, QPalette::Link},             // 26 hot light
    {QPalette::Active, QPalette::Highlight},        // 27 gradient of the active caption
    {QPalette::Active, QPalette::Mid},              // 28 gradient of the inactive caption
    {QPalette::Active, QPalette::Highlight},        // 29 menu highlight
    {QPalette::Active, QPalette::Window},           // 30 menu bar
};

TColor FromQColor(const QColor& C) { return ColorRGB(C.red(), C.green(), C.blue()); }
// Resolves a system colour first, so a system value gives the palette colour it stands for right
// now.
QColor ToQColor(TColor C) {
  const TColor R = ColorToRGB(C);
  return QColor(RedOf(R), GreenOf(R), BlueOf(R));
}

// Keeps a channel in range, for example 300 becomes 255 and -5 becomes 0.
uint8_t ClampChannel(int64_t V) { return static_cast<uint8_t>(std::clamp<int64_t>(V, 0, 255)); }

// One channel of HLSToRGB; m1 and m2 are scaled by 255.
uint8_t HueChannel(int32_t h, int32_t m1, int32_t m2) {
  // Callers pass H+510 and H-510 with H in 0..1529, so h lies in -510..2039, and one add or
  // subtract brings it back into 0..1529.
  if (h < 0) h += MaxHue;
  else if (h >= MaxHue) h -= MaxHue;
  int32_t v;
  // Rises from m1 to m2 over the first 255 steps, stays at m2 up to 764, falls back over
  // 765..1019, and stays at m1 after that.
  if (h < 255) v = m1 + h * (m2 - m1) / 255;
  else if (h < 765) v = m2;
  else if (h < 1020) v = m1 + (1020 - h) * (m2 - m1) / 255;
  else v = m1;
  // v carries the factor 255 of m1 and m2, so dividing with rounding gives a 0..255 channel.
  return static_cast<uint8_t>(RoundDiv(v, 255));
}

// Lightness moves by Delta and is clamped, for example L 220 + 64 becomes 255 (white); hue and
// saturation stay.
THLSColor ShiftLightness(TColor C, int32_t Delta) {
  THLSColor HLS = RGBToHLS(ColorToRGB(C));
  HLS.L = ClampChannel(int32_t(HLS.L) + Delta);
  return HLS;
}

// Flags of the platform's single-line text output: from the top-left corner, no
// clipping; with Accelerators a single "&" underlines the next character.
constexpr int TextOutFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;

// A zero-size rectangle with no clipping places the text's top-left corner at X, Y.
void TextOut(QPainter& Canvas, int32_t X, int32_t Y, const QString& Text, bool Accelerators) {
  Canvas.drawText(QRect(X, Y, 0, 0), TextOutFlags | (Accelerators ? Qt::TextShowMnemonic : 0), Text);
}

void SetFontColor(QPainter& Canvas, TColor C) { Canvas.setPen(ToQColor(C)); }

// A painter without a device falls back to 96 dots per inch.
int32_t DeviceDpi(QPainter& Canvas) {
  const QPaintDevice* Device = Canvas.device();
  return Device ? Device->logicalDpiY() : 96;
}

// The font's height as the platform keeps it: negative = character height in pixels.
int32_t FontHeight(QPainter& Canvas) {
  const QFont& F = Canvas.font();
  if (F.pixelSize() > 0) return -F.pixelSize();
  // Example: 12 points at 96 dpi gives -qRound(12 * 96 / 72) = -16.
  return -qRound(F.pointSizeF() * DeviceDpi(Canvas) / 72.0);
}

int32_t FontPointSize(QPainter& Canvas) {
  const QFont& F = Canvas.font();
  if (F.pointSize() > 0) return F.pointSize();
  // Example: 16 pixels at 96 dpi gives 12 points.
  return qRound(F.pixelSize() * 72.0 / DeviceDpi(Canvas));
}

// Restores the font colour and brush style however the drawing ends.
class TTextStateGuard {
 public:
  // Takes the pen and background mode as they are now; Restore and the destructor both put back
  // this same snapshot.
  explicit TTextStateGuard(QPainter& Canvas)
      : FCanvas(Canvas), FPen(Canvas.pen()), FMode(Canvas.backgroundMode()) {}
  ~TTextStateGuard() { Restore(); }
  void Restore() {
    FCanvas.setPen(FPen);
    FCanvas.setBackgroundMode(FMode);
  }
  TTextStateGuard(const TTextStateGuard&) = delete;
  TTextStateGuard& operator=(const TTextStateGuard&) = delete;

 private:
  QPainter& FCanvas;
  QPen FPen;
  Qt::BGMode FMode;
};

// A function-local static, built on first use; SaveFont and RestoreFont share this single slot.
QFont& SavedFont() {
  static QFont Font;
  return Font;
}

// Only the attributes below are copied; any others stay as To had them. The size keeps its unit: a
// pixel size if the source has one, otherwise a point size.
void CopyFontAttributes(const QFont& From, QFont& To) {
  To.setFamilies(From.families());
  if (From.pixelSize() > 0) To.setPixelSize(From.pixelSize());
  else To.setPointSizeF(From.pointSizeF());
  To.setStyleHint(From.styleHint(), From.styleStrategy());
  To.setFixedPitch(From.fixedPitch());
  To.setWeight(From.weight());
  To.setItalic(From.italic());
  To.setUnderline(From.underline());
  To.setStrikeOut(From.strikeOut());
}

}  // namespace

// ---- Colours ------------------------------------------------------------------

namespace {

// Pairs a colour value with the name ColorToText writes and TextToColor reads.
struct TColorName {
  TColor Color;
  const char* Name;
};

// The named colours first, so that a value with two names (clSilver, clLtGray) gets the first.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"}, {clMedGray, "clMedGray"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"}, {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"}, {clMenu, "clMenu"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"}, {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"}, {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"}, {clInfoBk, "clInfoBk"}, {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"}, {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"}, {clMenuBar, "clMenuBar"},
    {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
};

}  // namespace

// The first table entry with an equal value wins. Any other value is written in hex, for example
// 0x123456 gives "$00123456", and SystemColor(25), which has no name, gives "$FF000019".
QString ColorToText(TColor C) {
  for (const TColorName& N : ColorNames)
    if (N.Color == C) return QLatin1String(N.Name);
  return QLatin1Char('$') + QStringLiteral("%1").arg(uint32_t(C), 8, 16, QLatin1Char('0')).toUpper();
}

// Blanks around the text are ignored, and names are tried before numbers, so "clRed" is never read
// as a number.
bool TextToColor(const QString& Text, TColor& Color) {
  const QString T = Text.trimmed();
  for (const TColorName& N : ColorNames)
    if (T.compare(QLatin1String(N.Name), Qt::CaseInsensitive) == 0) {
      Color = N.Color;
      return true;
    }
  bool Ok = false;
  qlonglong Value = 0;
  if (T.startsWith(QLatin1Char('$')))
    Value = T.mid(1).toLongLong(&Ok, 16);
  else
    Value = T.toLongLong(&Ok, 10);
  // The range lets both signed and unsigned writings of the same 32 bits through, so "-1" and
  // "$FFFFFFFF" give the same value; on failure Color is left untouched.
  if (!Ok || Value < INT32_MIN || Value > qlonglong(UINT32_MAX)) return false;
  Color = TColor(uint32_t(Value));
  return true;
}

TColor ColorToRGB(TColor C) {
  if (!IsSystemColor(C)) return C;
  // The low byte is the index. Index 25 is in the table, and indexes 31..255 give black.
  const uint8_t Index = static_cast<uint8_t>(C);
  if (Index >= std::size(SystemRoles)) return clBlack;
  const TPaletteRole& R = SystemRoles[Index];
  return FromQColor(QGuiApplication::palette().color(R.Group, R.Role));
}

// Example: pure red (200,0,0) gives L 100, S = RoundDiv(200 * 255, 200) = 255 and H 0.
THLSColor RGBToHLS(TColor C) {
  const int32_t R = RedOf(C), G = GreenOf(C), B = BlueOf(C);
  const int32_t Max = std::max({R, G, B}), Min = std::min({R, G, B}), D = Max - Min;
  THLSColor HLS;
  // Lightness is the truncated midpoint of the largest and smallest channel.
  HLS.L = static_cast<uint8_t>((Max + Min) / 2);
  // A gray has no hue and no saturation.
  if (D == 0) return {NoHue, HLS.L, 0};
  HLS.S = static_cast<uint8_t>(HLS.L < 128 ? RoundDiv(D * 255, Max + Min) : RoundDiv(D * 255, 510 - Max - Min));
  int32_t H;
  // The sector of the largest channel sets the base hue: red 0, green 510, blue 1020.
  if (R == Max) H = (G - B) * 255 / D;
  else if (G == Max) H = RoundDiv((B - R) * 255, D) + 510;
  else H = RoundDiv((R - G) * 255, D) + 1020;
  // A negative hue in the red sector wraps round, for example magenta (255,0,255) gives -255 +
  // 1530 = 1275.
  if (H < 0) H += MaxHue;
  HLS.H = static_cast<uint16_t>(H);
  return HLS;
}

TColor HLSToRGB(THLSColor HLS) {
  // A colour without saturation or hue is a gray of its lightness.
  if (HLS.S == 0 || HLS.H == NoHue) return ColorRGB(HLS.L, HLS.L, HLS.L);
  const int32_t L = HLS.L, S = HLS.S, H = HLS.H;
  // M2 and M1 are the standard HLS bounds times 255. Tracing L 100, S 255, H 0 gives M2 51000 and
  // M1 0, so red, sampled at H+510, gets M2/255 = 200, while green and blue get M1, giving back
  // (200,0,0).
  const int32_t M2 = L < 128 ? L * (S + 255) : (L + S) * 255 - L * S;
  const int32_t M1 = 510 * L - M2;
  return ColorRGB(HueChannel(H + 510, M1, M2), HueChannel(H, M1, M2), HueChannel(H - 510, M1, M2));
}

// A quarter of the lightness range up or down, clamped at white or black.
TColor LighterColor(TColor C) { return HLSToRGB(ShiftLightness(C, 64)); }
TColor DarkerColor(TColor C) { return HLSToRGB(ShiftLightness(C, -64)); }

TColor ScaleColor(TColor C, int32_t Factor) {
  const TColor RGB = ColorToRGB(C);
  auto Scale = [Factor](uint8_t Channel) -> uint8_t {
    const uint32_t V = static_cast<uint32_t>(Factor) * Channel;  // wraps like the 32-bit product
    // Example: Factor 0x8000 (0.5) on 200 gives 100, while 0x18000 (1.5) on 200 gives a product of
    // 19660800, which reaches 1 << 24, so the channel becomes 255.
    return V < (1u << 24) ? static_cast<uint8_t>(V >> 16) : 255;
  };
  return ColorRGB(Scale(RedOf(RGB)), Scale(GreenOf(RGB)), Scale(BlueOf(RGB)));
}

TColor MixColors(TColor C1, TColor C2) {
  // The pair matches in either order.
  auto IsPair = [C1, C2](TColor A, TColor B) { return (C1 == A && C2 == B) || (C1 == B && C2 == A); };
  // Frames look for the shade between two of their system colours; keeping it a
  // system colour lets it follow the desktop palette.
  if (IsPair(clBtnShadow, clBtnHighlight)) return cl3DLight;
  if (IsPair(cl3DDkShadow, cl3DLight)) return clBtnShadow;
  const TColor A = ColorToRGB(C1), B = ColorToRGB(C2);
  // Each channel is the truncated average.
  return ColorRGB((RedOf(A) + RedOf(B)) / 2, (GreenOf(A) + GreenOf(B)) / 2, (BlueOf(A) + BlueOf(B)) / 2);
}

TColor MixColors(TColor C1, TColor C2, int32_t W1, int32_t W2) {
  const TColor A = ColorToRGB(C1), B = ColorToRGB(C2);
  auto Mix = [W1, W2](uint8_t X, uint8_t Y) {
    // Adding 32768 rounds to the nearest value. With both weights 32768, 0 and 255 give (8355840 +
    // 32768) >> 16 = 128.
    return ClampChannel((int64_t(W1) * X + int64_t(W2) * Y + 32768) >> 16);
  };
  return ColorRGB(Mix(RedOf(A), RedOf(B)), Mix(GreenOf(A), GreenOf(B)), Mix(BlueOf(A), BlueOf(B)));
}

TColor ContrastColor(TColor C) {
  const TColor RGB = ColorToRGB(C);
  // A weighted brightness of at most 1785. Yellow scores 1530 and gets black, while red scores 510
  // and gets white. A gray of 150 (1050) gets black, and a gray of 128 (896) gets white.
  return 2 * RedOf(RGB) + 4 * GreenOf(RGB) + BlueOf(RGB) > 1020 ? clBlack : clWhite;
}

TColor SpectrumColor(int32_t Hue) {
  // The double modulo also wraps negative hues, for example -1 becomes 1529, which is (255,0,1).
  const int32_t H = (Hue % MaxHue + MaxHue) % MaxHue;
  // Hue 0 is red, 255 yellow, 510 green, 765 cyan, 1020 blue and 1275 magenta, with linear blends
  // between them.
  if (H <= 255) return ColorRGB(255, H, 0);
  if (H <= 510) return ColorRGB(510 - H, 255, 0);
  if (H <= 765) return ColorRGB(0, 255, H - 510);
  if (H <= 1020) return ColorRGB(0, 1020 - H, 255);
  if (H <= 1275) return ColorRGB(H - 1020, 0, 255);
  return ColorRGB(255, 0, 1530 - H);
}

TColor FireColor(int32_t Value) {
  // Negative values give black. Red rises to 255, then green from 256 on, then blue from 511 on,
  // capped at white from 765.
  if (Value < 256) return ColorRGB(std::max(Value, 0), 0, 0);
  if (Value <= 510) return ColorRGB(255, Value - 255, 0);
  return ColorRGB(255, 255, std::min(Value - 510, 255));
}

// ---- Text -----------------------------------------------------------------------

QString RemoveAccelerators(const QString& Text) {
  QString Result;
  Result.reserve(Text.size());
  for (qsizetype I = 0; I < Text.size(); ++I) {
    // The character after an "&" is always kept, so "&&x" gives "&x", and a lone "&" at the end is
    // dropped.
    if (Text[I] == u'&' && ++I >= Text.size()) break;
    Result += Text[I];
  }
  return Result;
}

int32_t AccelTextWidth(QPainter& Canvas, const QString& Text) {
  return Canvas.fontMetrics().horizontalAdvance(RemoveAccelerators(Text));
}

QString ShortenText(QPainter& Canvas, const QString& Text, int32_t Width) {
  // When the text fits, it is returned unchanged and without dots.
  if (AccelTextWidth(Canvas, Text) <= Width) return Text;
  const QString Dots = QStringLiteral("...");
  // Tries the longest prefix first, so the result keeps as many characters as fit. N counts raw
  // characters, "&" marks included.
  for (qsizetype N = Text.size(); N >= 1; --N) {
    const QString Candidate = Text.left(N) + Dots;
    if (AccelTextWidth(Canvas, Candidate) <= Width) return Candidate;
  }
  // When even one character and the dots do not fit, the dots are cut down one at a time and may
  // end empty.
  QString Rest = Dots;
  while (!Rest.isEmpty() && AccelTextWidth(Canvas, Rest) > Width) Rest.chop(1);
  return Rest;
}

// Example: a height of -16 gives RoundDiv(-16, 20) = -1, so the depth is 1; fonts under 10 pixels
// get 0.
int32_t ShadowSize(QPainter& Canvas) { return std::abs(RoundDiv(FontHeight(Canvas), 20)); }

bool DrawTextLine(QPainter& Canvas, const QRect& Rect, const QString& Text, TAlignment Alignment,
                  int32_t Shadow) {
  // The text is shortened to the full rectangle width, shadow not subtracted.
  const QString T = ShortenText(Canvas, Text, Rect.width());
  const int32_t W = AccelTextWidth(Canvas, T);
  int32_t Left = Rect.left();
  // QRect::right() is left + width - 1. With left 0, width 100, W 40 and Shadow 2, right alignment
  // gives 58 and centring gives 29, so the shadow still ends at 99.
  if (Alignment == taRightJustify) Left = Rect.right() - Shadow - W + 1;
  else if (Alignment == taCenter) Left += (Rect.right() - Rect.left() - Shadow - W + 1) / 2;
  const int32_t Top = Rect.top();

  if (Shadow != 0) {
    TTextStateGuard Guard(Canvas);
    Canvas.setBackgroundMode(Qt::TransparentMode);
    Canvas.setPen(QColor(128, 128, 128));
    // Draws gray copies from the deepest offset towards 1. A negative Shadow draws them above
    // left.
    const int32_t Step = Shadow > 0 ? -1 : 1;
    for (int32_t S = Shadow; S != 0; S += Step) TextOut(Canvas, Left + S, Top + S, T, true);
    Guard.Restore();
  }
  TextOut(Canvas, Left, Top, T, true);
  return T != Text;
}

// Measures every prefix of the current line, so the cost grows with the square of the line length.
// An empty text gives an empty list.
QStringList SplitTextLines(QPainter& Canvas, const QString& Text, int32_t Width, int32_t LinesThatFit,
                           bool WordWrap) {
  QStringList Lines;
  QString Rest = Text;
  while (!Rest.isEmpty()) {
    // Wrapping stops once LinesThatFit - 1 lines exist, so the last line that fits takes all the
    // rest for DrawTextLine to shorten. A LinesThatFit of 1 or less never wraps.
    const bool MayWrap = WordWrap && Lines.size() < LinesThatFit - 1;
    qsizetype LastBlank = -1;  // index of the last blank in the current line
    bool Cut = false;
    for (qsizetype J = 0; J < Rest.size(); ++J) {
      const QChar C = Rest[J];
      if (C == u'\r' || C == u'\n') {
        Lines += Rest.left(J);
        // CR, LF and CRLF each count as one break, so "\r\r" gives two breaks.
        const bool CrLf = C == u'\r' && J + 1 < Rest.size() && Rest[J + 1] == u'\n';
        Rest.remove(0, J + (CrLf ? 2 : 1));
        // A break at the very end still opens an (empty) last line.
        if (Rest.isEmpty()) Lines += QString();
        Cut = true;
        break;
      }
      if (C == u' ') LastBlank = J;
      // J > 0 puts at least one character on every line, so the loop always makes progress.
      if (MayWrap && J > 0 && AccelTextWidth(Canvas, Rest.left(J + 1)) > Width) {
        // Example: "ab cd" with room for three characters overflows at "ab c" and is cut at the
        // blank, giving "ab" and then "cd"; the blank is dropped. Without a blank, the word is
        // split before the character that overflowed.
        if (LastBlank >= 0) {
          Lines += Rest.left(LastBlank);
          Rest.remove(0, LastBlank + 1);
        } else {
          Lines += Rest.left(J);
          Rest.remove(0, J);
        }
        Cut = true;
        break;
      }
    }
    if (!Cut) {
      Lines += Rest;
      Rest.clear();
    }
  }
  return Lines;
}

bool DrawTextInRect(QPainter& Canvas, const QRect& Rect, TAlignment Alignment, TTextLayout Layout,
                    const QString& Text, bool WordWrap, int32_t Shadow) {
  // At least 1, so the division below and the line positions never use 0.
  const int32_t H = std::max(Canvas.fontMetrics().height(), 1);
  const QStringList Lines = SplitTextLines(Canvas, Text, Rect.width(), Rect.height() / H, WordWrap);
  const int32_t Total = H * static_cast<int32_t>(Lines.size());
  int32_t Top = Rect.top();
  // A block taller than the rectangle starts above its top under tlBottom and tlCenter.
  if (Layout == tlBottom) Top = Rect.bottom() + 1 - Total;
  else if (Layout == tlCenter) Top += (Rect.bottom() - Rect.top() + 1 - Total) / 2;

  bool Shortened = false;
  for (const QString& Line : Lines) {
    // Empty lines draw nothing but still take their height.
    if (!Line.isEmpty())
      Shortened |= DrawTextLine(Canvas, QRect(Rect.left(), Top, Rect.width(), H), Line, Alignment, Shadow);
    Top += H;
  }
  return Shortened;
}

void DrawShadowText(QPainter& Canvas, int32_t X, int32_t Y, const QString& Text, TColor Color,
                    TColor BackColor) {
  TColor ShadowColor;
  if (BackColor == clNone) {
    Canvas.setBackgroundMode(Qt::TransparentMode);
    THLSColor HLS = RGBToHLS(ColorToRGB(Color));
    // Lightness moves 64 towards the middle, so dark text gets a lighter shadow and light text a
    // darker one.
    HLS.L = static_cast<uint8_t>(HLS.L < 128 ? HLS.L + 64 : HLS.L - 64);
    ShadowColor = HLSToRGB(HLS);
  } else {
    Canvas.setBackgroundMode(Qt::OpaqueMode);
    Canvas.setBackground(ToQColor(BackColor));
    // The shadow is drawn with an opaque background in BackColor. Its shade lies halfway between
    // the text and background colours.
    ShadowColor = MixColors(Color, BackColor);
  }
  // Example: 12 points gives an offset of 1, and 16 points gives 2.
  const int32_t D = FontPointSize(Canvas) / 16 + 1;
  SetFontColor(Canvas, ShadowColor);
  TextOut(Canvas, X + D, Y + D, Text, false);
  // The face is drawn transparently, so it does not paint background over the shadow below it.
  Canvas.setBackgroundMode(Qt::TransparentMode);
  SetFontColor(Canvas, Color);
  TextOut(Canvas, X, Y, Text, false);
}

void DrawEmbossedText(QPainter& Canvas, const QRect& Rect, const QString& Text, TTextLayout Layout,
                      TAlignment Alignment, TColor Color, TColor Light, TColor Dark) {
  struct TPass {
    int32_t DX, DY;
    TColor Color;
  };
  const TColor Middle = MixColors(Dark, Light);
  // Order matters: the two off-diagonal passes in the middle tone, then dark below right, then
  // light above left, then the face on top of all.
  const TPass Passes[] = {{1, -1, Middle}, {-1, 1, Middle}, {1, 1, Dark}, {-1, -1, Light}, {0, 0, Color}};
  for (const TPass& P : Passes) {
    // Middle may still be a system colour from MixColors; ToQColor resolves it here.
    SetFontColor(Canvas, P.Color);
    DrawTextInRect(Canvas, Rect.translated(P.DX, P.DY), Alignment, Layout, Text, true, 0);
  }
}

// Copies attribute by attribute into the single slot. A RestoreFont with no SaveFont before it
// copies from a default-constructed QFont.
void SaveFont(const QFont& Font) { CopyFontAttributes(Font, SavedFont()); }
void RestoreFont(QFont& Font) { CopyFontAttributes(SavedFont(), Font); }
