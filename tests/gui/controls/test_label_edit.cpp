// The custom-drawn control base, the label with its digit display, and the
// edits, judged by the pixels they paint and by what the keyboard does to them.
#include "graphics/uColor.h"
#include "gui/controls/uDEdit.h"
#include "gui/controls/uDForm.h"
#include "gui/controls/uDLabel.h"
#include "gui/controls/uDMemo.h"
#include "gui/controls/uDWinControl.h"
#include "gui/controls/uDispl.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Resolves a TColor, which may name a system colour, to plain RGB so it can be compared with
// grabbed pixels.
QRgb Rgb(TColor C) {
  const TColor R = ColorToRGB(C);
  return qRgb(RedOf(R), GreenOf(R), BlueOf(R));
}

// Renders the widget off screen. RGB32 gives every pixel an opaque alpha, matching what qRgb
// builds, so pixels compare equal.
QImage Grab(QWidget& W) { return W.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Sum of the three channels, from 0 for black to 765 for white.
int Brightness(QRgb C) { return qRed(C) + qGreen(C) + qBlue(C); }

// Keyboard and focus tests need an active window; the ASSERT stops only this helper if activation
// never comes.
void ShowActive(QWidget& Window) {
  Window.resize(300, 200);
  Window.show();
  QApplication::setActiveWindow(&Window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
}

// ---- The control base ------------------------------------------------------------------

class TCountingControl : public TDWinControl {
 public:
  using TDWinControl::TDWinControl;
  // Counts every fill. With LeaveEmpty it skips the base call, clears the need-fill flag and frees
  // the image, so painting finds an empty bitmap.
  void FillBitmap() override {
    ++Fills;
    if (LeaveEmpty) {
      FNeedFill = false;
      FBitmap.FreeImage();
      return;
    }
    TDWinControl::FillBitmap();
  }
  int Fills = 0;
  bool LeaveEmpty = false;
};

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

// Two grabs with one fill show the bitmap is cached; a plain update() only copies it again.
// Invalidate and resize force a refill, and after resizing to 40 wide the bitmap is 40 wide and
// the new bottom-right pixel is red. The opaque paint attribute is set on the control.
TEST_F(ControlTest, BitmapIsRedrawnOnlyAfterInvalidationOrResize) {
  TCountingControl C;
  C.resize(30, 20);
  C.SetColor(clRed);
  Grab(C);
  Grab(C);
  EXPECT_EQ(C.Fills, 1);
  C.update();  // a repaint alone copies the bitmap again
  Grab(C);
  EXPECT_EQ(C.Fills, 1);
  C.Invalidate();
  Grab(C);
  EXPECT_EQ(C.Fills, 2);
  C.resize(40, 20);
  const QImage Image = Grab(C);
  EXPECT_EQ(C.Fills, 3);
  EXPECT_EQ(Image.pixel(39, 19), qRgb(255, 0, 0));
  EXPECT_EQ(C.Bitmap().Width(), 40);
  EXPECT_TRUE(C.testAttribute(Qt::WA_OpaquePaintEvent));
}

// With no image in the bitmap, the control paints the application workspace colour.
TEST_F(ControlTest, EmptyBitmapShowsTheWorkspaceColour) {
  TCountingControl C;
  C.resize(10, 10);
  C.LeaveEmpty = true;
  EXPECT_EQ(Grab(C).pixel(5, 5), Rgb(clAppWorkSpace));
}

// Activation may hand the control the focus, so it is cleared and a grab consumes the pending
// fill. Only then can the test show that gaining focus and losing it each mark the bitmap for a
// refill.
TEST_F(ControlTest, FocusIsTrackedAndRedrawn) {
  QWidget Window;
  TCountingControl C(&Window);
  C.setFocusPolicy(Qt::StrongFocus);
  ShowActive(Window);
  C.clearFocus();  // activation may have given it the focus already
  Grab(C);
  ASSERT_FALSE(C.NeedFill());
  C.setFocus();
  ASSERT_TRUE(C.hasFocus());
  EXPECT_TRUE(C.IsFocused());
  EXPECT_TRUE(C.NeedFill());
  Grab(C);
  C.clearFocus();
  EXPECT_FALSE(C.IsFocused());
  EXPECT_TRUE(C.NeedFill());
}

// Without its own colour, the control paints the form's colour and follows later changes. SetColor
// turns ParentColor off, so a later change to the form no longer shows.
TEST_F(ControlTest, ParentColourIsFollowedUntilAColourIsSet) {
  TDForm Form(nullptr, QStringLiteral("fControlTest"));
  Form.SetColor(ColorRGB(10, 120, 200));
  TCountingControl C(&Form);
  C.resize(10, 10);
  EXPECT_EQ(Grab(C).pixel(5, 5), qRgb(10, 120, 200));
  Form.SetColor(ColorRGB(200, 30, 30));
  EXPECT_EQ(Grab(C).pixel(5, 5), qRgb(200, 30, 30));
  C.SetColor(clLime);
  EXPECT_FALSE(C.ParentColor());
  Form.SetColor(clBlue);
  EXPECT_EQ(Grab(C).pixel(5, 5), qRgb(0, 255, 0));
}

// ---- Label frames and face ---------------------------------------------------------------

class LabelTest : public ::testing::Test {
 protected:
  // A default label with a blue-gray face; from the cases below, its default outer bevel is
  // raised.
  void SetUp() override {
    EnsureApplication();
    Sample = std::make_unique<TDLabel>();
    Sample->resize(60, 40);
    Sample->SetColor(ColorRGB(100, 150, 200));
  }
  std::unique_ptr<TDLabel> Sample;  // raised bevel, a blue-gray face
};

// The frame is built from the outside in. A single border gives two rings (shadow and highlight
// outside, dark shadow and 3D light inside), and a bevel then starts at pixel 2. A border width of
// 2 paints pixels 1 and 2 in the colour, so the inner bevel starts at pixel 3; with clNone the
// width takes no room and the inner bevel is at pixel 1.
TEST_F(LabelTest, FramesUseTheirColoursFromTheOutsideIn) {
  struct TCase {
    const char* Name;
    TBorderStyle Border;
    TBevelCut Outer, Inner;
    int32_t BorderWidth;
    TColor Color;
    QPoint At;
    TColor Expected;
  };
  const TColor Face = ColorRGB(100, 150, 200);
  const TCase Cases[] = {
      {"raised outer bevel, top left", bsNone, bvRaised, bvNone, 0, Face, {0, 0}, clBtnHighlight},
      {"raised outer bevel, bottom right", bsNone, bvRaised, bvNone, 0, Face, {59, 39}, clBtnShadow},
      {"lowered outer bevel", bsNone, bvLowered, bvNone, 0, Face, {0, 0}, clBtnShadow},
      {"space bevel is drawn raised", bsNone, bvSpace, bvNone, 0, Face, {0, 0}, clBtnHighlight},
      {"single border, outer ring", bsSingle, bvNone, bvNone, 0, Face, {0, 0}, clBtnShadow},
      {"single border, outer ring bottom", bsSingle, bvNone, bvNone, 0, Face, {59, 39}, clBtnHighlight},
      {"single border, inner ring", bsSingle, bvNone, bvNone, 0, Face, {1, 1}, cl3DDkShadow},
      {"single border, inner ring bottom", bsSingle, bvNone, bvNone, 0, Face, {58, 38}, cl3DLight},
      {"bevel inside the single border", bsSingle, bvLowered, bvNone, 0, Face, {2, 2}, clBtnShadow},
      {"border width outlines in the colour", bsNone, bvRaised, bvLowered, 2, Face, {2, 2}, Face},
      {"inner bevel after the border width", bsNone, bvRaised, bvLowered, 2, Face, {3, 3}, clBtnShadow},
      {"no colour: border width takes no room", bsNone, bvRaised, bvLowered, 2, clNone, {1, 1}, clBtnShadow},
  };
  // A new label for each case, so settings from one case never carry over to the next.
  for (const TCase& C : Cases) {
    TDLabel Label;
    Label.resize(60, 40);
    Label.SetColor(C.Color);
    Label.SetBorderStyle(C.Border);
    Label.SetBevelOuter(C.Outer);
    Label.SetBevelInner(C.Inner);
    Label.SetBorderWidth(C.BorderWidth);
    EXPECT_EQ(Grab(Label).pixel(C.At), Rgb(C.Expected)) << C.Name;
  }
}

// Brightness falls along the diagonal. With clNone no face is painted, so two far-apart inner
// pixels are equal.
TEST_F(LabelTest, FaceIsAGradientOfTheColourAndAbsentWithoutColour) {
  const QImage Image = Grab(*Sample);
  // Lighter at the top left, darker at the bottom right, the colour in between.
  EXPECT_GT(Brightness(Image.pixel(1, 1)), Brightness(Image.pixel(30, 20)));
  EXPECT_GT(Brightness(Image.pixel(30, 20)), Brightness(Image.pixel(58, 38)));

  TDLabel None;
  None.resize(60, 40);
  None.SetColor(clNone);
  const QImage Bare = Grab(None);
  EXPECT_EQ(Bare.pixel(5, 5), Bare.pixel(50, 30));
}

// The bounding box of pixels much darker than the face.
QRect InkBox(const QImage& Image);

// With an empty caption only the frame and face are drawn, so no dark pixels appear. Effect ef00
// draws no text even with a caption, yet the raised frame is still there.
TEST_F(LabelTest, EmptyCaptionOrNoEffectDrawsFrameAndFaceOnly) {
  Sample->SetFontColor(clBlack);
  EXPECT_TRUE(InkBox(Grab(*Sample)).isNull());
  Sample->SetCaption(QStringLiteral("Text"));
  EXPECT_FALSE(InkBox(Grab(*Sample)).isNull());
  Sample->SetFontEffect(ef00);
  const QImage Image = Grab(*Sample);
  EXPECT_TRUE(InkBox(Image).isNull());
  EXPECT_EQ(Image.pixel(0, 0), Rgb(clBtnHighlight));
}

// The bounding box of pixels much darker than the face.
QRect InkBox(const QImage& Image) {
  // Unions a 1x1 rectangle for every pixel whose channel sum is under 150 of 765; with no such
  // pixel the box stays null.
  QRect Box;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (Brightness(Image.pixel(X, Y)) < 150) Box |= QRect(X, Y, 1, 1);
  return Box;
}

// Text within 10 pixels of an edge counts as touching that side. 189 and 69 are the same margin at
// the right and bottom of the 200x80 label, and a centred caption must sit within 6 pixels of x =
// 100.
TEST_F(LabelTest, CaptionFollowsAlignmentAndLayout) {
  struct TCase {
    TAlignment Alignment;
    TTextLayout Layout;
    bool Left, Right, Top, Bottom;  // where the text must be
  };
  const TCase Cases[] = {
      {taLeftJustify, tlTop, true, false, true, false},
      {taRightJustify, tlBottom, false, true, false, true},
      {taCenter, tlCenter, false, false, false, false},
  };
  for (const TCase& C : Cases) {
    TDLabel Label;
    Label.resize(200, 80);
    Label.SetColor(clWhite);
    // The bevel is turned off so no frame line can fall into the ink box.
    Label.SetBevelOuter(bvNone);
    Label.SetFontColor(clBlack);
    Label.SetCaption(QStringLiteral("Ohm"));
    Label.SetAlignment(C.Alignment);
    Label.SetLayout(C.Layout);
    const QRect Ink = InkBox(Grab(Label));
    ASSERT_FALSE(Ink.isNull());
    EXPECT_EQ(Ink.left() < 10, C.Left) << Ink.left();
    EXPECT_EQ(Ink.right() > 189, C.Right) << Ink.right();
    EXPECT_EQ(Ink.top() < 10, C.Top) << Ink.top();
    EXPECT_EQ(Ink.bottom() > 69, C.Bottom) << Ink.bottom();
    if (C.Alignment == taCenter) {
      EXPECT_NEAR(Ink.center().x(), 100, 6);
    }
  }
}

TEST_F(LabelTest, WordWrapBreaksTheCaptionIntoLines) {
  TDLabel Label;
  Label.resize(90, 80);
  Label.SetColor(clWhite);
  Label.SetFontColor(clBlack);
  Label.SetCaption(QStringLiteral("Resistor divider calculator"));
  const int OneLine = InkBox(Grab(Label)).height();
  Label.SetWordWrap(true);
  EXPECT_GT(InkBox(Grab(Label)).height(), 2 * OneLine);
}

TEST_F(LabelTest, ShadowIsAGrayCopyOnePixelDownRight) {
  TDLabel Label;
  Label.resize(80, 40);
  Label.SetColor(clWhite);
  Label.SetBevelOuter(bvNone);
  Label.SetFontColor(clBlack);
  QFont Font = Label.font();
  // Without antialiasing, glyph pixels are pure black and shadow pixels pure 128 gray, so exact
  // comparisons work.
  Font.setStyleStrategy(QFont::NoAntialias);
  Label.setFont(Font);
  Label.SetCaption(QStringLiteral("IHI"));
  auto CountShadowPairs = [&](int& Gray) {
    const QImage Image = Grab(Label);
    int Pairs = 0;
    Gray = 0;
    // Both loops start at 1 so the up-left neighbour X-1, Y-1 is always inside the image.
    for (int Y = 1; Y < Image.height(); ++Y)
      for (int X = 1; X < Image.width(); ++X) {
        if (Image.pixel(X, Y) != qRgb(128, 128, 128)) continue;
        ++Gray;
        if (Image.pixel(X - 1, Y - 1) == qRgb(0, 0, 0)) ++Pairs;
      }
    return Pairs;
  };
  int Gray = 0;
  EXPECT_EQ(CountShadowPairs(Gray), 0);
  EXPECT_EQ(Gray, 0);
  Label.SetFontShadow(1);
  EXPECT_GT(CountShadowPairs(Gray), 5);
  EXPECT_GT(Gray, 5);
}

// Alt+N comes from "&Name". With no companion nothing moves. With an enabled companion, the
// companion takes the focus. Once the companion is disabled, the focus stays where it was.
TEST_F(LabelTest, AcceleratorFocusesTheCompanionOnlyWhenItCanTakeFocus) {
  QWidget Window;
  TDLabel Label(&Window);
  TDEdit Edit(&Window), Other(&Window);
  Edit.move(0, 70);
  Other.move(0, 100);
  Label.SetCaption(QStringLiteral("&Name"));
  ShowActive(Window);

  Other.setFocus();
  QTest::keyClick(&Window, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(Other.hasFocus()) << "a label without companion ignores its accelerator";

  Label.SetFocusControl(&Edit);
  QTest::keyClick(&Window, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(Edit.hasFocus());

  Other.setFocus();
  Edit.setEnabled(false);
  QTest::keyClick(&Window, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(Other.hasFocus());
}

// ---- Digit display ---------------------------------------------------------------------

TEST(DisplTest, SizePresetsSetTheGeometryTogether) {
  // Each row gives a preset Size, the SizeT expected (which Spacing must equal), SizeX=SizeY and
  // SpaceSX=SpaceSY. Size 0 resets all of them to zero.
  struct TRow {
    uint8_t Size, T, XY, Space;
  };
  for (const TRow R : {TRow{1, 1, 3, 1}, TRow{2, 2, 5, 1}, TRow{3, 3, 6, 2}, TRow{4, 4, 10, 3}, TRow{0, 0, 0, 0}}) {
    TDispl D;
    // The start is always a different size, so the preset is a real change; setting the current
    // value does nothing.
    D.SetSize(R.Size == 0 ? 2 : 0);  // start elsewhere so the preset is a change
    D.SetSize(R.Size);
    EXPECT_EQ(D.SizeT(), R.T) << int(R.Size);
    EXPECT_EQ(D.Spacing(), R.T) << int(R.Size);
    EXPECT_EQ(D.SizeX(), R.XY) << int(R.Size);
    EXPECT_EQ(D.SizeY(), R.XY) << int(R.Size);
    EXPECT_EQ(D.SpaceSX(), R.Space) << int(R.Size);
    EXPECT_EQ(D.SpaceSY(), R.Space) << int(R.Size);
  }
  // Size 5 has no preset: Size takes 5 and the other values keep their defaults.
  TDispl D;
  D.SetSize(5);
  EXPECT_EQ(D.Size(), 5);
  EXPECT_EQ(D.SizeX(), 4);  // defaults untouched
  EXPECT_EQ(D.SizeT(), 1);
  EXPECT_EQ(D.ColorA(), 255);
  EXPECT_EQ(D.ColorD(), 128);
}

// While disabled, size setters do not notify, but format and enabled always do. Setting the
// current size adds nothing, and once enabled, SizeY and ColorA each notify: 2 + 2 = 4.
TEST(DisplTest, ChangesNotifyAsTheOwnerNeedsThem) {
  TDispl D;
  int Notes = 0;
  D.OnChange = [&] { ++Notes; };
  D.SetSizeX(9);  // disabled: sizes are quiet
  D.SetSize(3);
  EXPECT_EQ(Notes, 0);
  D.SetFormat(QStringLiteral("88"));  // format and enabled always notify
  D.SetEnabled(true);
  EXPECT_EQ(Notes, 2);
  D.SetSize(3);  // the current value changes nothing
  EXPECT_EQ(Notes, 2);
  D.SetSizeY(7);
  D.SetColorA(clLime);
  EXPECT_EQ(Notes, 4);
}

// Format "88" gives two cells. "1" lights two segments of one cell; the other five and all seven
// of the blank cell stay dark, 5 + 7 = 12. Each segment covers 6 x 3 pixels at size 3, lit in pure
// red and unlit in 128 red.
TEST(DisplLabelTest, EnabledDisplayShowsLitAndUnlitSegments) {
  EnsureApplication();
  TDLabel Label;
  Label.resize(80, 50);
  Label.SetCaption(QStringLiteral("1"));
  Label.Displ().SetFormat(QStringLiteral("88"));
  Label.Displ().SetSize(3);
  Label.Displ().SetEnabled(true);
  const QImage Image = Grab(Label);
  int Lit = 0, Unlit = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      Lit += Image.pixel(X, Y) == qRgb(255, 0, 0);
      Unlit += Image.pixel(X, Y) == qRgb(128, 0, 0);
    }
  // "1" lights two of the seven segments of its cell; the blank cell and the
  // other five stay dark.
  EXPECT_EQ(Lit, 2 * 6 * 3);
  EXPECT_EQ(Unlit, 12 * 6 * 3);
}

// ---- Edits -----------------------------------------------------------------------------

TEST(EditTest, CtrlASelectsAllAndCtrlShiftAIsLeftToTheEdit) {
  EnsureApplication();
  QWidget Window;
  TDEdit Edit(&Window);
  TDMemo Memo(&Window);
  QLineEdit PlainEdit(&Window);
  QPlainTextEdit PlainMemo(&Window);
  Edit.setText(QStringLiteral("12 kOhm"));
  PlainEdit.setText(Edit.text());
  Memo.setPlainText(QStringLiteral("one\ntwo"));
  PlainMemo.setPlainText(Memo.toPlainText());
  ShowActive(Window);

  // Each edit in turn: an edit drops its selection when it loses the focus.
  auto Keys = [](QWidget* W, Qt::KeyboardModifiers Modifiers) {
    // End first leaves a plain cursor with no selection, so any selection afterwards comes only
    // from the key under test.
    W->setFocus();
    QTest::keyClick(W, Qt::Key_End);
    QTest::keyClick(W, Qt::Key_A, Modifiers);
  };
  Keys(&Edit, Qt::ControlModifier);
  EXPECT_EQ(Edit.selectedText(), QStringLiteral("12 kOhm"));
  Keys(&Memo, Qt::ControlModifier);
  // QTextCursor::selectedText marks the line break with U+2029, the paragraph separator.
  EXPECT_EQ(Memo.textCursor().selectedText(), QStringLiteral("one\u2029two"));

  // With Shift too, both behave exactly like the platform's own edits.
  const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  // The result of Ctrl+Shift+A is not fixed here; text and selection must only match those of the
  // plain Qt widgets holding the same text.
  Keys(&Edit, CtrlShift);
  const QString EditSelection = Edit.selectedText(), EditText = Edit.text();
  Keys(&PlainEdit, CtrlShift);
  EXPECT_EQ(EditSelection, PlainEdit.selectedText());
  EXPECT_EQ(EditText, PlainEdit.text());
  Keys(&Memo, CtrlShift);
  const QString MemoSelection = Memo.textCursor().selectedText(), MemoText = Memo.toPlainText();
  Keys(&PlainMemo, CtrlShift);
  EXPECT_EQ(MemoSelection, PlainMemo.textCursor().selectedText());
  EXPECT_EQ(MemoText, PlainMemo.toPlainText());
}

// SetInvalidLook sets the Text and Base palette roles to the invalid colours, and false sets them
// back to clWindowText and clWindow.
TEST(EditTest, InvalidLookGraysTheTextAndRestores) {
  EnsureApplication();
  TDEdit Edit;
  SetInvalidLook(&Edit, true);
  EXPECT_EQ(Edit.palette().color(QPalette::Text).rgb(), Rgb(InvalidTextColor()));
  EXPECT_EQ(Edit.palette().color(QPalette::Base).rgb(), Rgb(InvalidBaseColor()));
  // Greyed, readable and light: the text stands out from the field, the field from black.
  const auto Brightness = [](TColor C) {
    const TColor R = ColorToRGB(C);
    return 2 * RedOf(R) + 4 * GreenOf(R) + BlueOf(R);
  };
  EXPECT_GT(Brightness(InvalidBaseColor()) - Brightness(InvalidTextColor()), 7 * 60);
  EXPECT_GT(Brightness(InvalidBaseColor()), 7 * 160);
  SetInvalidLook(&Edit, false);
  EXPECT_EQ(Edit.palette().color(QPalette::Text).rgb(), Rgb(clWindowText));
  EXPECT_EQ(Edit.palette().color(QPalette::Base).rgb(), Rgb(clWindow));
}

}  // namespace
