// Colour arithmetic and caption drawing shared by every owner-drawn control:
// an HLS model with 1530 hue steps, shades, mixing, contrast, two ramps, the
// 3-D frame colours, and text routines that draw on a QPainter.
#pragma once

#include "base/core/uTypes.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

class QFont;
class QPainter;

// ---- Colour values ---------------------------------------------------------

// Values with the top byte set name a system colour by its index in the low byte.
constexpr TColor SystemColor(uint8_t Index) { return static_cast<TColor>(0xFF000000u | Index); }
constexpr bool IsSystemColor(TColor C) { return C < 0; }

constexpr TColor ColorRGB(uint8_t R, uint8_t G, uint8_t B) {
  return static_cast<TColor>(R | (G << 8) | (B << 16));
}
constexpr uint8_t RedOf(TColor C) { return static_cast<uint8_t>(C); }
constexpr uint8_t GreenOf(TColor C) { return static_cast<uint8_t>(C >> 8); }
constexpr uint8_t BlueOf(TColor C) { return static_cast<uint8_t>(C >> 16); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clHotLight = SystemColor(26);
inline constexpr TColor clGradientActiveCaption = SystemColor(27);
inline constexpr TColor clGradientInactiveCaption = SystemColor(28);
inline constexpr TColor clMenuHighlight = SystemColor(29);
inline constexpr TColor clMenuBar = SystemColor(30);

// The four colours of a 3-D frame, darkest first.
inline constexpr TColor DepthColor[4] = {cl3DDkShadow, clBtnShadow, cl3DLight, clBtnHighlight};

// A system colour becomes its current palette colour; any other value is returned
// as it is (clNone included). Unknown system indexes give black.
TColor ColorToRGB(TColor C);

// A colour as text: the name of a named or system colour ("clBlack", "clBtnFace", "clNone"),
// any other value "$" and 8 upper-case hexadecimal digits.
QString ColorToText(TColor C);
// The reverse: a name (any case), "$" and hexadecimal digits, or a decimal number; false for
// anything else, Color then unchanged.
bool TextToColor(const QString& Text, TColor& Color);

// ---- HLS model --------------------------------------------------------------

inline constexpr uint16_t MaxHue = 1530;       // hue steps: six sectors of 255
inline constexpr uint16_t NoHue = 65535;       // a gray has no hue

struct THLSColor {
  uint16_t H = NoHue;  // 0..1529, or NoHue
  uint8_t L = 0;       // lightness
  uint8_t S = 0;       // saturation

  // The whole record as one 32-bit value: H in the low 16 bits, then L, then S.
  constexpr uint32_t A() const { return H | (uint32_t(L) << 16) | (uint32_t(S) << 24); }
  static constexpr THLSColor FromA(uint32_t A) {
    return {static_cast<uint16_t>(A), static_cast<uint8_t>(A >> 16), static_cast<uint8_t>(A >> 24)};
  }
  constexpr bool operator==(const THLSColor&) const = default;
};

// C must already be red-green-blue (see ColorToRGB).
THLSColor RGBToHLS(TColor C);
TColor HLSToRGB(THLSColor HLS);

// Every function below resolves system colours first and returns plain red-green-blue.
TColor LighterColor(TColor C);
TColor DarkerColor(TColor C);
// Factor in 16.16 fixed point (65536 = 1.0); a channel that overflows becomes 255.
TColor ScaleColor(TColor C, int32_t Factor);
// The average; the 3-D frame pairs give the system colour between them, unresolved.
TColor MixColors(TColor C1, TColor C2);
// The weighted sum with weights in 1/65536; channels are clamped to 0..255.
TColor MixColors(TColor C1, TColor C2, int32_t W1, int32_t W2);
// Black or white, whichever reads on C.
TColor ContrastColor(TColor C);
// The fully saturated colour of a hue; any hue is taken modulo 1530.
TColor SpectrumColor(int32_t Hue);
// Black, red, yellow, white over 0..765.
TColor FireColor(int32_t Value);

// ---- Text on a canvas -------------------------------------------------------
// The canvas is an active QPainter: its font is the canvas font, its pen colour
// the font colour, and its background mode the brush style behind text
// (opaque = solid brush of the background colour, transparent = clear brush).

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };

// The text as it appears on screen: each "&" is dropped and the character after
// it is kept, so "&&" shows one ampersand.
QString RemoveAccelerators(const QString& Text);
// Width in pixels of Text in the canvas font, accelerator marks not counted.
int32_t AccelTextWidth(QPainter& Canvas, const QString& Text);

// Text cut so that it fits Width pixels, ending in "..."; unchanged when it fits.
QString ShortenText(QPainter& Canvas, const QString& Text, int32_t Width);
// The shadow depth that suits the canvas font.
int32_t ShadowSize(QPainter& Canvas);
// One line from the rectangle's top-left corner; true when it had to be shortened.
bool DrawTextLine(QPainter& Canvas, const QRect& Rect, const QString& Text, TAlignment Alignment,
                  int32_t Shadow);
// The lines DrawTextInRect draws: cut at line breaks and, with WordWrap, at blanks
// where a line grows wider than Width, but never below the last of LinesThatFit.
QStringList SplitTextLines(QPainter& Canvas, const QString& Text, int32_t Width, int32_t LinesThatFit,
                           bool WordWrap);
// Several lines; true when any line was shortened.
bool DrawTextInRect(QPainter& Canvas, const QRect& Rect, TAlignment Alignment, TTextLayout Layout,
                    const QString& Text, bool WordWrap, int32_t Shadow);
// Text with a soft shadow below right; BackColor clNone keeps the background.
// Leaves the canvas with a clear brush and Color as font colour.
void DrawShadowText(QPainter& Canvas, int32_t X, int32_t Y, const QString& Text, TColor Color,
                    TColor BackColor);
// Text with a light outline above left and a dark one below right (word-wrapped).
void DrawEmbossedText(QPainter& Canvas, const QRect& Rect, const QString& Text, TTextLayout Layout,
                      TAlignment Alignment, TColor Color, TColor Light, TColor Dark);

// One process-wide slot; a second SaveFont overwrites the first.
void SaveFont(const QFont& Font);
void RestoreFont(QFont& Font);
