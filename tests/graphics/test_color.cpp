// Colour arithmetic (HLS model, shades, mixing, contrast, ramps, system colours)
// and caption drawing, checked by values, measured widths and pixels.
#include "graphics/uColor.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests for the colour helpers and caption drawing. Most tests compare against values worked out
// by hand. The text tests instead draw the expected picture directly with QPainter and require the
// routine's output to match it pixel for pixel. Hex, EXPECT_COLOR and SameHLS only make failures
// readable, printing colours as eight hex digits and HLS values as plain numbers. TColorTest and
// TTextTest call EnsureApplication in SetUp before anything reads the palette or paints. TTextTest
// gives each test a fresh white image with a painter on it, and Finish must end that painter
// before the image is compared.
std::string Hex(TColor C) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%08X", static_cast<uint32_t>(C));
  return Buf;
}

// Comparing hex strings rather than raw values makes a failure show both colours in full,
// including the high byte that marks system colours such as clBtnFace (0xFF00000F).
#define EXPECT_COLOR(Actual, Expected) EXPECT_EQ(Hex(Actual), Hex(Expected))

::testing::AssertionResult SameHLS(THLSColor A, THLSColor E) {
  // L and S are printed through int so that the uint8_t fields appear as numbers rather than
  // characters.
  if (A == E) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "H " << A.H << " L " << int(A.L) << " S " << int(A.S) << ", expected H "
                                       << E.H << " L " << int(E.L) << " S " << int(E.S);
}

class TColorTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

// ---- HLS model ---------------------------------------------------------------

TEST(THLSColorLayout, OverlaysHueLightnessSaturationFromTheLowEnd) {
  const THLSColor C{1020, 0x12, 0x34};
  // Hue 1020 is 0x03FC in the low 16 bits, L 0x12 sits in the next byte and S 0x34 in the top
  // byte, giving 0x341203FC.
  EXPECT_EQ(C.A(), 0x341203FCu);
  // FromA must be the exact inverse of A().
  EXPECT_TRUE(SameHLS(THLSColor::FromA(0x341203FCu), C));
}

TEST(RGBToHLS, PureHuesStartTheirSectors) {
  // Each pure hue has max 255 and min 0, so lightness is 255/2 truncated to 127 and saturation is
  // full; the hue column steps by 255 per sector.
  struct TRow {
    const char* Name;
    TColor C;
    uint16_t H;
    TColor Back;  // lightness 127 comes back one step darker
  } Rows[] = {
      {"red", ColorRGB(255, 0, 0), 0, ColorRGB(254, 0, 0)},
      {"yellow", ColorRGB(255, 255, 0), 255, ColorRGB(254, 254, 0)},
      {"green", ColorRGB(0, 255, 0), 510, ColorRGB(0, 254, 0)},
      {"cyan", ColorRGB(0, 255, 255), 765, ColorRGB(0, 254, 254)},
      {"blue", ColorRGB(0, 0, 255), 1020, ColorRGB(0, 0, 254)},
      {"magenta", ColorRGB(255, 0, 255), 1275, ColorRGB(254, 0, 254)},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const THLSColor HLS = RGBToHLS(R.C);
    EXPECT_TRUE(SameHLS(HLS, {R.H, 127, 255}));
    // Converting lightness 127 back cannot reach 255, so the full channels return as 254.
    EXPECT_COLOR(HLSToRGB(HLS), R.Back);
  }
}

// At lightness 128 a sector start converts to a colour like (255, 1, 1), whose (max + min) / 2 is
// again 128, so the round trip is exact.
TEST(HLSToRGB, SectorStartsAtLightness128RoundTrip) {
  for (uint16_t H : {0, 255, 510, 765, 1020, 1275}) {
    SCOPED_TRACE(H);
    const THLSColor HLS{H, 128, 255};
    EXPECT_TRUE(SameHLS(RGBToHLS(HLSToRGB(HLS)), HLS));
  }
  EXPECT_COLOR(HLSToRGB({0, 128, 255}), ColorRGB(255, 1, 1));
  EXPECT_COLOR(HLSToRGB({1020, 128, 255}), ColorRGB(1, 1, 255));
}

TEST(HLSToRGB, EveryOneOf1530HuesIsDistinctAndComesBackClose) {
  for (uint16_t H = 0; H < MaxHue; ++H) {
    // Every spectrum colour must map back to its own hue, which proves all hues from 0 to MaxHue -
    // 1 are distinct.
    ASSERT_TRUE(SameHLS(RGBToHLS(SpectrumColor(H)), {H, 127, 255})) << "spectrum hue " << H;
    // Away from the sector starts the channels are rounded, so the hue may move one step.
    const THLSColor Back = RGBToHLS(HLSToRGB({H, 128, 255}));
    const int Diff = std::abs(int(Back.H) - int(H));
    // A difference of MaxHue - 1 accepts a neighbour across the wrap, for example hue 0 returning
    // as the last hue.
    ASSERT_TRUE(Diff <= 1 || Diff == MaxHue - 1) << "hue " << H << " came back as " << Back.H;
    ASSERT_EQ(Back.L, 128) << H;
    ASSERT_EQ(Back.S, 255) << H;
  }
}

TEST(HLSToRGB, HueWrapsOnceOutsideTheCircle) {
  // Only the channel lookups wrap: a hue just past the circle reads as its twin.
  EXPECT_COLOR(HLSToRGB({MaxHue + 100, 128, 255}), HLSToRGB({100, 128, 255}));
}

TEST(RGBToHLS, EveryGrayHasNoHueAndComesBack) {
  for (int V = 0; V <= 255; ++V) {
    const TColor Gray = ColorRGB(V, V, V);
    // Grays have max equal to min, so they get NoHue and saturation 0 while lightness equals the
    // channel value.
    ASSERT_TRUE(SameHLS(RGBToHLS(Gray), {NoHue, uint8_t(V), 0})) << V;
    ASSERT_EQ(HLSToRGB(RGBToHLS(Gray)), Gray) << V;
    // Hue 700 lies in no special position; any hue must give the same gray once saturation is 0.
    ASSERT_EQ(HLSToRGB({700, uint8_t(V), 0}), Gray) << "saturation 0 ignores the hue, " << V;
  }
}

TEST(RGBToHLS, SaturationUsesTheLightnessHalf) {
  // Dark half divides by max + min, light half by 510 - max - min, rounding halves up.
  EXPECT_TRUE(SameHLS(RGBToHLS(ColorRGB(100, 50, 50)), {0, 75, 85}));    // 50*255/150 = 85
  EXPECT_TRUE(SameHLS(RGBToHLS(ColorRGB(250, 200, 200)), {0, 225, 213}));  // 50*255/60 = 212.5
  // Red as maximum truncates the hue toward zero; the others round.
  EXPECT_TRUE(SameHLS(RGBToHLS(ColorRGB(255, 100, 0)), {100, 127, 255}));
  // Here G - B is -1, so the hue comes out below zero and wraps to the last hue, 1529.
  EXPECT_TRUE(SameHLS(RGBToHLS(ColorRGB(255, 0, 1)), {1529, 127, 255}));
  EXPECT_TRUE(SameHLS(RGBToHLS(ColorRGB(3, 255, 0)), {507, 127, 255}));  // 510 - 3
}

// ---- Shades, scaling, mixing, contrast ------------------------------------------

TEST_F(TColorTest, LighterAndDarkerMoveLightnessBy64) {
  // Each row moves lightness by 64 and clamps it. Gray 100 becomes 164, and 192 + 64 clamps to
  // white. Gray 63 - 64 clamps to black, and gray 200 drops to 136.
  struct TRow {
    const char* Name;
    TColor (*F)(TColor);
    TColor C, Expected;
  } Rows[] = {
      {"lighter white stays", LighterColor, clWhite, clWhite},
      {"darker black stays", DarkerColor, clBlack, clBlack},
      {"lighter gray 100", LighterColor, ColorRGB(100, 100, 100), ColorRGB(164, 164, 164)},
      {"lighter gray 192 tops out", LighterColor, ColorRGB(192, 192, 192), clWhite},
      {"darker gray 63 bottoms out", DarkerColor, ColorRGB(63, 63, 63), clBlack},
      {"darker gray 64", DarkerColor, ColorRGB(64, 64, 64), ColorRGB(0, 0, 0)},
      {"darker gray 200", DarkerColor, ColorRGB(200, 200, 200), ColorRGB(136, 136, 136)},
      {"lighter red", LighterColor, clRed, ColorRGB(255, 127, 127)},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_COLOR(R.F(R.C), R.Expected);
  }
  // Red's lightness goes from 127 to 191 with hue and saturation unchanged.
  EXPECT_TRUE(SameHLS(RGBToHLS(LighterColor(clRed)), {0, 191, 255}));
  // System colours must be resolved to their RGB value before shading, so both forms give the same
  // result.
  EXPECT_COLOR(LighterColor(clBtnFace), LighterColor(ColorToRGB(clBtnFace)));
  EXPECT_COLOR(DarkerColor(clHighlight), DarkerColor(ColorToRGB(clHighlight)));
}

// The factor is 16.16 fixed point, where 65536 is 1.0, and each channel is truncated and then
// clamped to 255.
TEST_F(TColorTest, ScaleColorMultipliesInFixedPoint) {
  const TColor C = ColorRGB(10, 128, 255);
  struct TRow {
    int32_t Factor;
    TColor Expected;
  } Rows[] = {
      {65536, C},
      {131072, ColorRGB(20, 255, 255)},   // 128 and more overflow to 255
      {32768, ColorRGB(5, 64, 127)},      // halves truncate
      {0, clBlack},
      {98304, ColorRGB(15, 192, 255)},    // 1.5
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Factor);
    EXPECT_COLOR(ScaleColor(C, R.Factor), R.Expected);
  }
  // A factor of one applied to a system colour yields its resolved RGB value, not the system code.
  EXPECT_COLOR(ScaleColor(clBtnFace, 65536), ColorToRGB(clBtnFace));
}

// Taken in DepthColor order (dark shadow, shadow, 3-D light, highlight), mixing two entries two
// apart in either order returns the system colour between them. Other colours are averaged per
// channel with truncation: (255 + 0) / 2 = 127 and (3 + 6) / 2 = 4.
TEST_F(TColorTest, MixColorsKeepsFramePairsAsSystemColours) {
  struct TRow {
    TColor A, B, Expected;
  } Rows[] = {
      {clBtnShadow, clBtnHighlight, cl3DLight},
      {clBtnHighlight, clBtnShadow, cl3DLight},
      {cl3DDkShadow, cl3DLight, clBtnShadow},
      {cl3DLight, cl3DDkShadow, clBtnShadow},
      {clRed, clBlue, ColorRGB(127, 0, 127)},
      {clWhite, clBlack, ColorRGB(127, 127, 127)},
      {ColorRGB(1, 2, 3), ColorRGB(3, 4, 6), ColorRGB(2, 3, 4)},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(Hex(R.A) + " + " + Hex(R.B));
    EXPECT_COLOR(MixColors(R.A, R.B), R.Expected);
  }
  // Any other system colour is resolved before mixing.
  const TColor Face = ColorToRGB(clBtnFace);
  EXPECT_COLOR(MixColors(clBtnFace, clBtnFace), Face);
  // Shadow and 3-D light are neighbours, not a listed pair, so they are resolved and averaged like
  // plain colours.
  EXPECT_COLOR(MixColors(clBtnShadow, cl3DLight), MixColors(ColorToRGB(clBtnShadow), ColorToRGB(cl3DLight)));
}

// Weights are 16.16 fixed point. 255 * 0.5 = 127.5 rounds up to 128. A quarter of 100 with three
// quarters of 0 gives 25. Weights summing past 1.0 give 200 * 2 = 400, which clamps to 255.
TEST_F(TColorTest, WeightedMixRoundsAndClamps) {
  struct TRow {
    const char* Name;
    TColor A, B;
    int32_t W1, W2;
    TColor Expected;
  } Rows[] = {
      {"all first", clRed, clBlue, 65536, 0, clRed},
      {"all second", clRed, clBlue, 0, 65536, clBlue},
      {"halves round up", clWhite, clBlack, 32768, 32768, ColorRGB(128, 128, 128)},
      {"quarter", ColorRGB(100, 0, 200), ColorRGB(0, 100, 0), 16384, 49152, ColorRGB(25, 75, 50)},
      {"overweight clamps", ColorRGB(200, 10, 0), ColorRGB(200, 10, 0), 65536, 65536, ColorRGB(255, 20, 0)},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_COLOR(MixColors(R.A, R.B, R.W1, R.W2), R.Expected);
  }
  EXPECT_COLOR(MixColors(clWindow, clBlack, 65536, 0), ColorToRGB(clWindow));
}

// Going by the row names, the score is 2 * R + 4 * G + B: red 510, blue 255, lime 1020 and yellow
// 1530. A score above 1020 picks black and anything up to 1020 picks white, so (0, 255, 1) at 1021
// is the first black.
TEST_F(TColorTest, ContrastColorWeighsGreenMost) {
  struct TRow {
    const char* Name;
    TColor C, Expected;
  } Rows[] = {
      {"white", clWhite, clBlack},
      {"black", clBlack, clWhite},
      {"yellow 1530", clYellow, clBlack},
      {"blue 255", clBlue, clWhite},
      {"green exactly 1020", clLime, clWhite},
      {"one above 1020", ColorRGB(0, 255, 1), clBlack},
      {"red 510", clRed, clWhite},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_COLOR(ContrastColor(R.C), R.Expected);
  }
  // A system colour is resolved before its contrast is judged.
  EXPECT_COLOR(ContrastColor(clWindow), ContrastColor(ColorToRGB(clWindow)));
}

// ---- Ramps ------------------------------------------------------------------------

TEST(SpectrumColor, SectorsAndWrap) {
  // Six sectors of 255 steps each. Green rises from red to yellow, then red falls (256 gives 254),
  // and so on around the circle. Unlike HLSToRGB, any multiple of 1530 wraps: 3060 + 255 is yellow
  // and -1 is the last hue.
  struct TRow {
    int32_t Hue;
    TColor Expected;
  } Rows[] = {
      {0, clRed},       {128, ColorRGB(255, 128, 0)}, {255, clYellow},  {256, ColorRGB(254, 255, 0)},
      {510, clLime},    {511, ColorRGB(0, 255, 1)},   {765, clAqua},    {766, ColorRGB(0, 254, 255)},
      {1020, clBlue},   {1021, ColorRGB(1, 0, 255)},  {1275, clFuchsia}, {1276, ColorRGB(255, 0, 254)},
      {1529, ColorRGB(255, 0, 1)}, {1530, clRed},     {3060 + 255, clYellow}, {-1, ColorRGB(255, 0, 1)},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Hue);
    EXPECT_COLOR(SpectrumColor(R.Hue), R.Expected);
  }
}

TEST(SpectrumColor, NeighbouringHuesDifferInOneChannelByOne) {
  for (int32_t H = 0; H < MaxHue; ++H) {
    // H + 1 reaches MaxHue on the last step, so the wrap from the last hue back to red is covered
    // too.
    const TColor A = SpectrumColor(H), B = SpectrumColor(H + 1);
    const int Diff = std::abs(RedOf(A) - RedOf(B)) + std::abs(GreenOf(A) - GreenOf(B)) + std::abs(BlueOf(A) - BlueOf(B));
    ASSERT_EQ(Diff, 1) << H;
  }
}

// Values below 0 clamp to black. Red rises over 0..255, then green over 256..510, then blue over
// 511..765, and anything above is white.
TEST(FireColor, BlackRedYellowWhite) {
  struct TRow {
    int32_t Value;
    TColor Expected;
  } Rows[] = {
      {-5, clBlack},   {0, clBlack},    {100, ColorRGB(100, 0, 0)}, {255, ColorRGB(255, 0, 0)},
      {256, ColorRGB(255, 1, 0)},       {510, clYellow},            {511, ColorRGB(255, 255, 1)},
      {765, clWhite},  {2000, clWhite},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Value);
    EXPECT_COLOR(FireColor(R.Value), R.Expected);
  }
}

// ---- System colours ------------------------------------------------------------

TEST_F(TColorTest, SystemColoursFollowThePalette) {
  // Gray text is taken from the Disabled colour group and every other entry from the Active group.
  const QPalette P = QGuiApplication::palette();
  // Only the RGB channels are compared; the palette colour's alpha is dropped.
  auto Of = [](const QColor& C) { return ColorRGB(C.red(), C.green(), C.blue()); };
  struct TRow {
    const char* Name;
    TColor C;
    QColor Expected;
  } Rows[] = {
      {"button face", clBtnFace, P.color(QPalette::Active, QPalette::Button)},
      {"window", clWindow, P.color(QPalette::Active, QPalette::Base)},
      {"window text", clWindowText, P.color(QPalette::Active, QPalette::Text)},
      {"highlight", clHighlight, P.color(QPalette::Active, QPalette::Highlight)},
      {"highlight text", clHighlightText, P.color(QPalette::Active, QPalette::HighlightedText)},
      {"button text", clBtnText, P.color(QPalette::Active, QPalette::ButtonText)},
      {"button shadow", clBtnShadow, P.color(QPalette::Active, QPalette::Dark)},
      {"button highlight", clBtnHighlight, P.color(QPalette::Active, QPalette::Light)},
      {"dark 3-D shadow", cl3DDkShadow, P.color(QPalette::Active, QPalette::Shadow)},
      {"3-D light", cl3DLight, P.color(QPalette::Active, QPalette::Midlight)},
      {"gray text", clGrayText, P.color(QPalette::Disabled, QPalette::Text)},
      {"info background", clInfoBk, P.color(QPalette::Active, QPalette::ToolTipBase)},
      {"info text", clInfoText, P.color(QPalette::Active, QPalette::ToolTipText)},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_COLOR(ColorToRGB(R.C), Of(R.Expected));
  }
  // System colours carry 0xFF in the top byte and their index in the low byte.
  EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000Fu));
  // Plain RGB values and clNone pass through unchanged, and an unknown system index resolves to
  // black.
  EXPECT_COLOR(ColorToRGB(ColorRGB(1, 2, 3)), ColorRGB(1, 2, 3));
  EXPECT_COLOR(ColorToRGB(clNone), clNone);
  EXPECT_COLOR(ColorToRGB(SystemColor(200)), clBlack);
  // DepthColor runs from the deepest shadow to the highlight, the same order in which MixColors
  // maps entries two apart to the one between.
  EXPECT_EQ(DepthColor[0], cl3DDkShadow);
  EXPECT_EQ(DepthColor[1], clBtnShadow);
  EXPECT_EQ(DepthColor[2], cl3DLight);
  EXPECT_EQ(DepthColor[3], clBtnHighlight);
}

// ---- Text ---------------------------------------------------------------------------

// A white picture with a painter in a 20-pixel font without anti-aliasing, so
// every drawn pixel has exactly the colour it was drawn in.
class TTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    Canvas = NewCanvas(Image);
  }

  // Assigning a new QImage gives every call a separate white 320 by 120 target. The painter is
  // returned owned, so the caller ends it before comparing.
  static std::unique_ptr<QPainter> NewCanvas(QImage& Target) {
    Target = QImage(320, 120, QImage::Format_RGB32);
    Target.fill(Qt::white);
    auto P = std::make_unique<QPainter>(&Target);
    P->setFont(TestFont());
    P->setPen(Qt::black);
    return P;
  }
  static QFont TestFont() {
    QFont F(QStringLiteral("DejaVu Sans"));
    F.setPixelSize(20);
    F.setStyleStrategy(QFont::NoAntialias);
    return F;
  }
  // Widths are measured with the canvas's current font, the same one the routines under test
  // measure with.
  int32_t Width(const QString& Text) { return Canvas->fontMetrics().horizontalAdvance(Text); }
  int32_t LineHeight() { return Canvas->fontMetrics().height(); }

  // The smallest rectangle holding every pixel that is not white.
  static QRect Ink(const QImage& I) {
    // A default QRect is null, so the union of pixel squares starts from the first non-white
    // pixel, and an all-white image yields a null rectangle.
    QRect R;
    for (int Y = 0; Y < I.height(); ++Y)
      for (int X = 0; X < I.width(); ++X)
        if (I.pixel(X, Y) != qRgb(255, 255, 255)) R |= QRect(X, Y, 1, 1);
    return R;
  }
  QImage Finish() {
    // The painter is ended so everything drawn is in Image before it is returned; Canvas cannot
    // paint afterwards.
    Canvas->end();
    return Image;
  }

  QImage Image;
  std::unique_ptr<QPainter> Canvas;
};

// Each mark is dropped and the character after it kept literally. So "&&" shows one ampersand,
// "&&&x" shows "&x", and a mark at the end vanishes.
TEST(RemoveAccelerators, KeepsTheCharacterAfterEveryMark) {
  struct TRow {
    const char* Text;
    const char* Shown;
  } Rows[] = {{"&File", "File"}, {"Save &as", "Save as"}, {"A&&B", "A&B"}, {"&&&x", "&x"},
              {"end&", "end"},   {"", ""},                {"plain", "plain"}};
  for (const TRow& R : Rows) EXPECT_EQ(RemoveAccelerators(R.Text), QString(R.Shown)) << R.Text;
}

TEST_F(TTextTest, AcceleratorMarksAreNotMeasured) {
  EXPECT_EQ(AccelTextWidth(*Canvas, "&File"), Width("File"));
  EXPECT_EQ(AccelTextWidth(*Canvas, "A&&B"), Width("A&B"));
  // The marked string is genuinely wider, so the equalities above really show that the mark is
  // skipped.
  EXPECT_GT(Width("A&&B"), Width("A&B"));  // the mark itself would have counted
}

TEST_F(TTextTest, DoubledAmpersandIsDrawnAsOne) {
  DrawTextLine(*Canvas, QRect(5, 5, 300, 30), "A&&B", taLeftJustify, 0);
  QImage Reference;
  auto P = NewCanvas(Reference);
  // A zero-sized rectangle with TextDontClip draws the text from its top-left corner;
  // left-justified single-line output must match that exactly.
  P->drawText(QRect(5, 5, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, "A&B");
  P->end();
  EXPECT_EQ(Finish(), Reference);
}

TEST_F(TTextTest, ShortenTextFitsTheWidthWithDots) {
  const QString Text = "Resistor divider";
  // Text that fits exactly, or with room to spare, is returned unshortened.
  EXPECT_EQ(ShortenText(*Canvas, Text, Width(Text)), Text);
  EXPECT_EQ(ShortenText(*Canvas, Text, 1000), Text);
  for (int32_t W : {Width(Text) - 1, 120, 60, Width("R..."), Width("R...") - 1}) {
    SCOPED_TRACE(W);
    const QString S = ShortenText(*Canvas, Text, W);
    ASSERT_TRUE(S.endsWith("...")) << S.toStdString();
    const QString Kept = S.chopped(3);
    EXPECT_TRUE(Text.startsWith(Kept));
    EXPECT_LE(Width(S), W);
    if (!Kept.isEmpty()) {
      // The kept prefix must be the longest one: adding one more character plus the dots must
      // overflow W.
      EXPECT_GT(Width(Text.left(Kept.size() + 1) + "..."), W) << "one more character fits";
    }
  }
  // Not even one character with dots: the dots alone, shortened from the end.
  EXPECT_EQ(ShortenText(*Canvas, Text, Width("...")), "...");
  EXPECT_EQ(ShortenText(*Canvas, Text, Width("..")), "..");
  EXPECT_EQ(ShortenText(*Canvas, Text, Width(".")), ".");
  // Narrower than a single dot, nothing is left.
  EXPECT_EQ(ShortenText(*Canvas, Text, Width(".") - 1), "");
  EXPECT_EQ(ShortenText(*Canvas, Text, 0), "");
  // The mark is not measured when deciding whether a caption fits.
  EXPECT_EQ(ShortenText(*Canvas, "&File", Width("File")), "&File");
}

// In this table the shadow grows by one at 10, 30 and 50 pixels.
TEST_F(TTextTest, ShadowSizeFollowsTheFontHeight) {
  struct TRow {
    int Pixels, Shadow;
  } Rows[] = {{9, 0}, {10, 1}, {20, 1}, {29, 1}, {30, 2}, {49, 2}, {50, 3}};
  for (const TRow& R : Rows) {
    QFont F = TestFont();
    F.setPixelSize(R.Pixels);
    Canvas->setFont(F);
    EXPECT_EQ(ShadowSize(*Canvas), R.Shadow) << R.Pixels << " pixels";
  }
}

// A positive shadow S draws gray (128, 128, 128) copies at offsets S down to 1, and a negative one
// a single copy at that offset. Only then comes the text, with the caller's pen and background.
// The reference draws the copies before Setup, so they must be painted without the opaque yellow
// background.
TEST_F(TTextTest, ShadowCopiesAreGrayAndTheTextKeepsItsState) {
  struct TRow {
    int32_t Shadow;
    std::vector<int32_t> Offsets;  // gray copies in drawing order
  } Rows[] = {{2, {2, 1}}, {-1, {-1}}, {0, {}}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Shadow);
    auto Setup = [](QPainter& P) {
      P.setPen(Qt::blue);
      P.setBackgroundMode(Qt::OpaqueMode);
      P.setBackground(Qt::yellow);
    };
    QImage Actual;
    auto P = NewCanvas(Actual);
    Setup(*P);
    // The caption fits, so DrawTextLine returns false; the shortened-word test below expects true.
    EXPECT_FALSE(DrawTextLine(*P, QRect(20, 20, 200, 30), "Ohm", taLeftJustify, R.Shadow));
    EXPECT_EQ(P->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(P->backgroundMode(), Qt::OpaqueMode);
    P->end();

    QImage Reference;
    auto Q = NewCanvas(Reference);
    const int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    Q->setPen(QColor(128, 128, 128));
    for (int32_t S : R.Offsets) Q->drawText(QRect(20 + S, 20 + S, 0, 0), Flags, "Ohm");
    Setup(*Q);
    Q->drawText(QRect(20, 20, 0, 0), Flags, "Ohm");
    Q->end();
    EXPECT_EQ(Actual, Reference);
  }
}

// Right and centre alignment place the measured width, and a shadow takes its size out of the free
// width: (200 - 3 - W) / 2 for centred text with shadow 3.
TEST_F(TTextTest, AlignmentPlacesTheMeasuredWidth) {
  const QRect Rect(10, 10, 200, 30);
  const QString Text = "Volt";
  const int32_t W = Width(Text);
  QRect Left;
  struct TRow {
    TAlignment Alignment;
    int32_t Shadow, Shift;
  } Rows[] = {{taLeftJustify, 0, 0},
              {taRightJustify, 0, 200 - W},
              {taCenter, 0, (200 - W) / 2},
              {taRightJustify, 3, 200 - 3 - W},
              {taCenter, 3, (200 - 3 - W) / 2}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(int(R.Alignment) * 10 + R.Shadow);
    QImage I;
    auto P = NewCanvas(I);
    DrawTextLine(*P, Rect, Text, R.Alignment, R.Shadow);
    P->end();
    // The left-justified row comes first, and its ink becomes the reference shape that the later
    // rows shift.
    if (R.Alignment == taLeftJustify) Left = Ink(I);
    ASSERT_FALSE(Left.isNull());
    // With a shadow the text moves left so that text and shadow end inside the rectangle.
    EXPECT_EQ(Ink(I), Left.translated(R.Shift, 0).united(Left.translated(R.Shift + R.Shadow, R.Shadow)));
  }
}

// Fit is the number of lines the rectangle holds. Wrapping happens only before the last of them,
// which keeps the rest of its paragraph whole, yet breaks still start new lines beyond it. A word
// with no blank is cut where it overflows.
TEST_F(TTextTest, LinesAreCutAtBreaksAndWrappedAtBlanks) {
  const int32_t Wide = 1000;
  struct TRow {
    const char* Name;
    QString Text;
    int32_t Width, Fit;
    bool Wrap;
    QStringList Lines;
  } Rows[] = {
      {"empty text", "", Wide, 5, true, {}},
      {"CR LF is one break", "A\r\nB", Wide, 5, true, {"A", "B"}},
      {"CR alone", "A\rB", Wide, 5, true, {"A", "B"}},
      {"LF CR is two breaks", "A\n\rB", Wide, 5, true, {"A", "", "B"}},
      {"trailing break opens an empty line", "A\n", Wide, 5, true, {"A", ""}},
      {"breaks go on below the rectangle", "A\nB\nC", Wide, 1, true, {"A", "B", "C"}},
      {"wrap before the last blank", "aaa aaa aaa", Width("aaa aaa"), 5, true, {"aaa aaa", "aaa"}},
      {"wrap at every blank", "aaa aaa aaa", Width("aaa"), 5, true, {"aaa", "aaa", "aaa"}},
      {"no blank cuts the word", "aaaaaa", Width("aaa"), 5, true, {"aaa", "aaa"}},
      {"last line that fits keeps the rest", "aaa aaa aaa", Width("aaa"), 2, true, {"aaa", "aaa aaa"}},
      {"one line never wraps", "aaa aaa aaa", Width("aaa"), 1, true, {"aaa aaa aaa"}},
      {"no word wrap", "aaa aaa aaa", Width("aaa"), 5, false, {"aaa aaa aaa"}},
      {"marks are not measured", "&aaa aaa", Width("aaa"), 5, true, {"&aaa", "aaa"}},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(SplitTextLines(*Canvas, R.Text, R.Width, R.Fit, R.Wrap), R.Lines);
  }
}

// Both lines are H high, so centring puts the first at 5 + (110 - 2H) / 2 and bottom layout at 5 +
// 110 - 2H. The reference draws each line as its own DrawTextLine call at those tops.
TEST_F(TTextTest, LayoutPlacesTheBlockOfLines) {
  const int32_t H = LineHeight();
  const QRect Rect(10, 5, 200, 110);
  struct TRow {
    TTextLayout Layout;
    int32_t FirstTop;
  } Rows[] = {{tlTop, 5}, {tlCenter, 5 + (110 - 2 * H) / 2}, {tlBottom, 5 + 110 - 2 * H}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(int(R.Layout));
    QImage Actual;
    auto P = NewCanvas(Actual);
    EXPECT_FALSE(DrawTextInRect(*P, Rect, taLeftJustify, R.Layout, "A\r\nB", true, 0));
    P->end();
    QImage Reference;
    auto Q = NewCanvas(Reference);
    DrawTextLine(*Q, QRect(10, R.FirstTop, 200, H), "A", taLeftJustify, 0);
    DrawTextLine(*Q, QRect(10, R.FirstTop + H, 200, H), "B", taLeftJustify, 0);
    Q->end();
    EXPECT_EQ(Actual, Reference);
  }
}

TEST_F(TTextTest, LongWordInOneLineIsShortened) {
  const int32_t H = LineHeight();
  const QRect Rect(0, 10, 100, H);
  // Forty Ws cannot fit a 100-pixel line, so the text is shortened and the call returns true.
  EXPECT_TRUE(DrawTextInRect(*Canvas, Rect, taLeftJustify, tlTop, QString(40, 'W'), true, 0));
  const QRect Drawn = Ink(Finish());
  // All ink must stay within the single line's height and end by x 100.
  EXPECT_GE(Drawn.top(), 10);
  EXPECT_LT(Drawn.bottom(), 10 + H);
  EXPECT_LE(Drawn.right(), 100);
}

TEST_F(TTextTest, ShadowTextWithoutBackgroundMovesLightnessToTheMiddle) {
  // 20 pixels at 96 dpi are 15 points: the shadow sits 1 pixel off.
  struct TRow {
    // The expected shadows match moving lightness 64 toward the middle: black and red rise from 0
    // and 127, white drops from 255, all by 64.
    const char* Name;
    TColor Color, Shadow;
  } Rows[] = {{"black gets gray 64", clBlack, ColorRGB(64, 64, 64)},
              {"red gets lighter red", clRed, HLSToRGB({0, 191, 255})},
              {"white gets gray 191", clWhite, ColorRGB(191, 191, 191)}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    QImage Actual;
    auto P = NewCanvas(Actual);
    Actual.fill(Qt::darkGreen);
    // Without clearing this, the text cell would be filled over the dark green and the comparison
    // would fail.
    P->setBackgroundMode(Qt::OpaqueMode);  // must be cleared by the routine
    // clNone as background means no backdrop is painted, only the shadow one pixel down-right and
    // then the text.
    DrawShadowText(*P, 30, 30, "Ohm", R.Color, clNone);
    P->end();
    QImage Reference;
    auto Q = NewCanvas(Reference);
    Reference.fill(Qt::darkGreen);
    const int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    Q->setPen(QColor(RedOf(R.Shadow), GreenOf(R.Shadow), BlueOf(R.Shadow)));
    Q->drawText(QRect(31, 31, 0, 0), Flags, "Ohm");
    Q->setPen(QColor(RedOf(R.Color), GreenOf(R.Color), BlueOf(R.Color)));
    Q->drawText(QRect(30, 30, 0, 0), Flags, "Ohm");
    Q->end();
    EXPECT_EQ(Actual, Reference);
  }
}

TEST_F(TTextTest, ShadowTextOnBackgroundMixesTheShadow) {
  Image.fill(Qt::darkGreen);
  // With a white background the shadow colour is the average of black and white, 127 gray, and the
  // area behind the shadow is filled white.
  DrawShadowText(*Canvas, 30, 30, "Ohm", clBlack, clWhite);
  const QImage I = Finish();
  bool SawShadow = false, SawText = false;
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X) {
      const QRgb C = I.pixel(X, Y);
      SawShadow |= C == qRgb(127, 127, 127);
      SawText |= C == qRgb(0, 0, 0);
      // Behind the shadow the background is white; nothing else appears.
      ASSERT_TRUE(C == qRgb(127, 127, 127) || C == qRgb(0, 0, 0) || C == qRgb(255, 255, 255) ||
                  C == QColor(Qt::darkGreen).rgb())
          << X << "," << Y;
    }
  EXPECT_TRUE(SawShadow);
  EXPECT_TRUE(SawText);
  // The pixel two below the shadow origin must be the white backdrop rather than dark green.
  EXPECT_EQ(I.pixel(31, 31 + 2), qRgb(255, 255, 255)) << "solid background behind the shadow";
}

TEST_F(TTextTest, EmbossedTextDrawsFiveOffsetCopies) {
  const QRect Rect(20, 20, 200, 60);
  const TColor Light = ColorRGB(250, 250, 200), Dark = ColorRGB(0, 0, 160), Color = ColorRGB(200, 0, 0);
  // Expected passes, in order: the mix of dark and light at (1, -1) and (-1, 1), dark at (1, 1),
  // light at (-1, -1), and the colour itself on top. Each pass lays out the centred text in the
  // shifted rectangle.
  DrawEmbossedText(*Canvas, Rect, "Ohm", tlCenter, taCenter, Color, Light, Dark);
  const QImage Actual = Finish();

  QImage Reference;
  auto Q = NewCanvas(Reference);
  struct TPass {
    int DX, DY;
    TColor C;
  } Passes[] = {{1, -1, MixColors(Dark, Light)}, {-1, 1, MixColors(Dark, Light)}, {1, 1, Dark}, {-1, -1, Light}, {0, 0, Color}};
  for (const TPass& P : Passes) {
    Q->setPen(QColor(RedOf(P.C), GreenOf(P.C), BlueOf(P.C)));
    DrawTextInRect(*Q, Rect.translated(P.DX, P.DY), taCenter, tlCenter, "Ohm", true, 0);
  }
  Q->end();
  EXPECT_EQ(Actual, Reference);
  // The outlines really show: every colour appears somewhere.
  for (TColor C : {Light, Dark, Color, MixColors(Dark, Light)}) {
    bool Seen = false;
    for (int Y = 0; Y < Actual.height() && !Seen; ++Y)
      for (int X = 0; X < Actual.width() && !Seen; ++X) Seen = Actual.pixel(X, Y) == qRgb(RedOf(C), GreenOf(C), BlueOf(C));
    EXPECT_TRUE(Seen) << Hex(C);
  }
}

// RestoreFont writes the saved bold, italic, pixel size and family back into the given font,
// undoing every change made after SaveFont.
TEST_F(TTextTest, RestoreFontBringsBackTheSavedAttributes) {
  QFont F = TestFont();
  F.setItalic(true);
  SaveFont(F);
  QFont Changed = F;
  Changed.setBold(true);
  Changed.setItalic(false);
  Changed.setPixelSize(33);
  Changed.setFamily("DejaVu Serif");
  RestoreFont(Changed);
  EXPECT_FALSE(Changed.bold());
  EXPECT_TRUE(Changed.italic());
  EXPECT_EQ(Changed.pixelSize(), 20);
  EXPECT_EQ(Changed.family(), F.family());

  // A second save overwrites the first.
  SaveFont(Changed);
  QFont Bold = Changed;
  Bold.setBold(true);
  SaveFont(Bold);
  QFont Target;
  RestoreFont(Target);
  EXPECT_TRUE(Target.bold());
}

}  // namespace
