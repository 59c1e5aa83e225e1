// The data view: sorting by several keys with ties, header clicks, dragging and
// resizing columns, selection by keyboard, type-to-find, copying, hidden empty
// columns, the filter, the layout kept in the options file and the painted
// pixels.
#include "base/settings/uDIniFile.h"
#include "base/text/uTextFilter.h"
#include "graphics/uColor.h"
#include "gui/controls/uDView.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingLog.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

constexpr int32_t Bar = 16;
constexpr int32_t ColW = 80;

struct TApplicationFirst {
  TApplicationFirst() {
    EnsureApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
};

class TViewTest : public ::testing::Test, TApplicationFirst {
 protected:
  void SetUp() override {
    View.setObjectName(QStringLiteral("View"));
    View.resize(400, 300);
    View.ScrollBarHHeight = View.ScrollBarVWidth = Bar;
    View.SetOnGetRowCount([this](QObject*) { return int32_t(Data.size()); });
    View.SetOnGetData([this](QObject*, QString& Text, int32_t Col, int32_t Row, const QRect& Rect) {
      ++Queries;
      if (Row < int32_t(Data.size()) && Col < int32_t(Data[size_t(Row)].size())) Text = Data[size_t(Row)][size_t(Col)];
      if (OnCell) OnCell(Col, Row, Rect);
    });
  }

  // Display order as the first column's texts.
  QStringList Shown(int32_t Col = 0) {
    QStringList L;
    for (int32_t P = 0; P < View.FilteredRowCount(); ++P) L << Data[size_t(View.RowOrder()[size_t(P)])][size_t(Col)];
    return L;
  }
  void Load(std::vector<std::vector<QString>> Rows, int32_t Columns) {
    Data = std::move(Rows);
    while (View.ColumnCount() < Columns)
      View.AddColumn(QStringLiteral("C") + QString::number(View.ColumnCount()), ColW, taLeftJustify, true, false);
    View.SetRowCount(int32_t(Data.size()));
    View.DataChanged();
    Paint();
  }
  void Paint() { View.FillBitmap(); }
  // An empty section: columns in data order (and the first column as sort key).
  void ResetOrder() {
    TDIniFile Ini{QString()};
    Ini.LoadFromText(QString());
    View.Serialize(Ini, false);
    Paint();
  }

  void Mouse(QEvent::Type Type, QPoint P, Qt::MouseButton Button, Qt::MouseButtons Buttons,
             Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QMouseEvent E(Type, QPointF(P), QPointF(View.mapToGlobal(P)), Button, Buttons, Mods);
    QApplication::sendEvent(&View, &E);
  }
  void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton, Mods);
    Mouse(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton, Mods);
    Mouse(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton, Mods);
    Paint();
  }
  void Click(QPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier) { Drag(P, P, Mods); }
  void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString()) {
    QKeyEvent Down(QEvent::KeyPress, K, Mods, Text);
    QApplication::sendEvent(&View, &Down);
    QKeyEvent Up(QEvent::KeyRelease, K, Mods, Text);
    QApplication::sendEvent(&View, &Up);
  }
  void Type(const QString& Text) {
    for (const QChar C : Text) Key(Qt::Key_A + (C.toUpper().unicode() - 'A'), Qt::NoModifier, QString(C));
  }
  // The middle of a header and of a row, by display positions.
  QPoint Header(int32_t Col) { return QPoint(Col * ColW + ColW / 2, View.RowHeight() / 2); }
  QPoint Row(int32_t R, int32_t Col = 0) {
    return QPoint(Col * ColW + ColW / 2, (R + 1) * View.RowHeight() + View.RowHeight() / 2);
  }
  uint32_t Pixel(int32_t X, int32_t Y) { return View.Bitmap().GetPixelAddr(X, Y)->L & 0xFFFFFF; }
  static uint32_t Rgb(TColor C) {
    const TColor R = ColorToRGB(C);
    return uint32_t(BlueOf(R)) | uint32_t(GreenOf(R)) << 8 | uint32_t(RedOf(R)) << 16;
  }
  std::vector<int32_t> Selected() {
    std::vector<int32_t> S;
    for (int32_t P = 0; P < View.FilteredRowCount(); ++P)
      if (View.SelectedRows()[size_t(View.RowOrder()[size_t(P)])]) S.push_back(P);
    return S;
  }

  TDView View;
  std::vector<std::vector<QString>> Data;
  int64_t Queries = 0;
  std::function<void(int32_t Col, int32_t Row, const QRect& Rect)> OnCell;
};

// Name, group, rank: the groups tie, the names break the ties.
std::vector<std::vector<QString>> Groups() {
  return {{"d", "x", "1"}, {"a", "y", "2"}, {"c", "x", "3"}, {"b", "y", "4"}, {"e", "x", "5"}};
}

TEST_F(TViewTest, SortsByKeysWithTiesBrokenByTheLaterKeysInBothDirections) {
  struct TCase {
    std::vector<std::pair<int32_t, bool>> Keys;  // data column, descending
    const char* Expected;                        // the names in display order
  };
  const TCase Cases[] = {
      {{}, "d a c b e"},
      {{{0, false}}, "a b c d e"},
      {{{0, true}}, "e d c b a"},
      {{{1, false}, {0, false}}, "c d e a b"},
      {{{1, true}, {0, false}}, "a b c d e"},
      {{{1, false}, {0, true}}, "e d c b a"},
      {{{1, true}, {0, true}}, "b a e d c"},
      {{{1, false}, {2, true}}, "e c d b a"},
      {{{1, true}, {2, false}, {0, false}}, "a b d c e"},
  };
  Load(Groups(), 3);
  for (const TCase& C : Cases) {
    // Header clicks build the keys: a plain click for the first, Ctrl for the rest,
    // a second click on the same header turns it round.
    View.SetSortBy(-1);
    for (size_t K = 0; K < C.Keys.size(); ++K) {
      const Qt::KeyboardModifiers Mods = K == 0 ? Qt::NoModifier : Qt::ControlModifier;
      Click(Header(C.Keys[K].first), Mods);
      if (C.Keys[K].second) Click(Header(C.Keys[K].first), Mods);
    }
    EXPECT_EQ(Shown().join(' '), QString::fromLatin1(C.Expected)) << C.Expected;
    ASSERT_EQ(View.SortByIndexes().size(), C.Keys.size());
    for (size_t K = 0; K < C.Keys.size(); ++K) {
      EXPECT_EQ(View.SortByIndexes()[K], C.Keys[K].first);
      EXPECT_EQ(View.SortByOrders()[K] != 0, C.Keys[K].second);
    }
  }
}

TEST_F(TViewTest, SortsWithTheLocaleCollationAndKeepsEqualTextsInDataOrder) {
  Load({{"banana", "1"}, {"Apple", "2"}, {"apple", "3"}, {"cherry", "4"}, {"Banana", "5"}, {"apple", "6"}}, 2);
  View.SetSortBy(0);
  EXPECT_EQ(Shown(1).join(' '), QStringLiteral("3 6 2 1 5 4"));
}

TEST_F(TViewTest, AColumnOwnerSortsTheRowsItself) {
  Load(Groups(), 3);
  std::vector<int32_t> Asked;
  View.SetOnColumnClick([&](QObject*, const TColumn& Column) {
    Asked.push_back(View.SortBy());
    EXPECT_EQ(Column.Caption, QStringLiteral("C2"));
    std::reverse(View.RowOrder().begin(), View.RowOrder().begin() + View.FilteredRowCount());
  });
  View.SetSortBy(2);
  EXPECT_EQ(Asked, std::vector<int32_t>{2});
  EXPECT_EQ(Shown().join(' '), QStringLiteral("e b c a d"));
}

TEST_F(TViewTest, HeaderDragsUnderThreePixelsSortAndLongerOnesMoveTheColumn) {
  struct TCase {
    int32_t DX;
    bool Sorted;
    std::vector<int32_t> Order;
  };
  const TCase Cases[] = {
      {0, true, {0, 1, 2}},  {2, true, {0, 1, 2}},   {-2, true, {0, 1, 2}},
      {5, false, {0, 1, 2}},  // further, but still on its own header
      {ColW, false, {1, 0, 2}}, {2 * ColW, false, {1, 2, 0}},
  };
  for (const TCase& C : Cases) {
    Load(Groups(), 3);
    ResetOrder();
    View.SetSortBy(-1);
    Drag(Header(0), Header(0) + QPoint(C.DX, 0));
    EXPECT_EQ(!View.SortByIndexes().empty(), C.Sorted) << C.DX;
    EXPECT_EQ(View.ColumnOrder(), C.Order) << C.DX;
  }
}

TEST_F(TViewTest, ResizingByTheBorderEscapeAndDoubleClick) {
  Load({{"a"}, {"a much longer text than the column"}}, 2);
  const QPoint Border(ColW - 1, View.RowHeight() / 2);
  // dragging the border sets the width, at least 3
  Drag(Border, Border + QPoint(25, 0));
  EXPECT_EQ(View.Columns()[0].Width, ColW + 25);
  Drag(Border + QPoint(25, 0), QPoint(0, Border.y()));
  EXPECT_EQ(View.Columns()[0].Width, 3);
  View.Columns()[0].Width = ColW;
  View.LayoutColumns();
  Paint();
  // Escape while the button is down puts the old width back
  Mouse(QEvent::MouseButtonPress, Border, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, Border + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(View.Columns()[0].Width, ColW + 40);
  EXPECT_TRUE(View.Resizing());
  QKeyEvent Override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&View, &Override);
  EXPECT_TRUE(Override.isAccepted());
  Key(Qt::Key_Escape);
  EXPECT_EQ(View.Columns()[0].Width, ColW);
  EXPECT_FALSE(View.Resizing());
  Mouse(QEvent::MouseMove, Border + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Border + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(View.Columns()[0].Width, ColW);
  // a double click on the border fits the widest text painted, + 6
  Paint();
  const int32_t Widest = QFontMetrics(View.DrawFont()).horizontalAdvance(Data[1][0]) + 6;
  Mouse(QEvent::MouseButtonDblClick, Border, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(View.Columns()[0].Width, Widest);
}

TEST_F(TViewTest, KeyboardSelectionWithShiftAndCtrlSpace) {
  Load({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}}, 1);
  Click(Row(1));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(View.ActualRow(), 3);
  // with Ctrl the others stay and each row reached is toggled
  Key(Qt::Key_Down, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(View.ActualRow(), 5);
  EXPECT_EQ(View.SelCount(), 5);
  Key(Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3, 4}));
  Key(Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(View.SelCount(), 5);
  Key(Qt::Key_Home);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{0}));
  Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(View.SelCount(), 6);
  Key(Qt::Key_Up);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{4}));
  Click(QPoint(390, 250));  // below the rows
  EXPECT_EQ(View.SelCount(), 0);
}

TEST_F(TViewTest, ClickOnTheRightButtonKeepsASelectedRow) {
  Load({{"a"}, {"b"}, {"c"}}, 1);
  Click(Row(0));
  Click(Row(2), Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonPress, Row(1), Qt::RightButton, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, Row(1), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(TViewTest, TypingFindsRowsInTheCurrentColumn) {
  Load({{"x", "apple"}, {"x", "banana"}, {"x", "Bob"}, {"x", "cherry"}, {"x", "bonus"}, {"x", "berry"}}, 2);
  struct TCase {
    const char* Typed;
    std::vector<int32_t> Rows;  // the current row after each character
  };
  const TCase Cases[] = {
      {"bbbb", {1, 2, 4, 5}},
      {"bo", {1, 2}},
      {"bon", {1, 2, 4}},
      {"bz", {1, 1}},   // no match: the search text is cut back to "z"
      {"bzb", {1, 1, 1}},  // "z" is kept, "zb" finds nothing and is cut back to "b"
  };
  for (const TCase& C : Cases) {
    Click(Row(0, 1));
    Key(Qt::Key_Escape);  // a fresh search
    std::vector<int32_t> Got;
    for (const char Ch : std::string(C.Typed)) {
      Type(QString(QChar(Ch)));
      Got.push_back(View.ActualRow());
    }
    EXPECT_EQ(Got, C.Rows) << C.Typed;
    EXPECT_EQ(View.SelCount(), 1) << C.Typed;
    Type(QStringLiteral("a"));  // a different last key for the next case
  }
}

TEST_F(TViewTest, CopiesTheSelectedRowsAsTabSeparatedLines) {
  Load({{"a1", "a2"}, {"b1", "b2"}, {"c1", "c2"}, {"d1", "d2"}}, 2);
  View.SetSortBy(0);
  Click(Header(0));  // descending: d c b a
  Click(Row(1));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("c1\tc2\r\nb1\tb2\r\na1\ta2\r\n"));
  // moved columns are copied in display order, hidden ones not at all
  View.MoveColumn(1, 0);
  Load({{"a1", "a2", ""}, {"b1", "b2", ""}, {"c1", "c2", ""}, {"d1", "d2", ""}}, 3);
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("d2\td1\r\nc2\tc1\r\nb2\tb1\r\na2\ta1\r\n"));
}

TEST_F(TViewTest, EmptyColumnsAreHiddenUntilARowHasText) {
  Load({{"a", "", "x"}, {"b", "", "y"}}, 3);
  EXPECT_TRUE(View.Columns()[0].Visible);
  EXPECT_FALSE(View.Columns()[1].Visible);
  EXPECT_EQ(View.ZoomedWidth(), 2 * ColW);
  // the third column is drawn right after the first
  Data[1][1] = QStringLiteral("now");
  View.DataChanged();
  EXPECT_TRUE(View.Columns()[1].Visible);
  EXPECT_EQ(View.ZoomedWidth(), 3 * ColW);
}

TEST_F(TViewTest, TheFilterShowsRowsWithAnAcceptedCell) {
  Load({{"Žlutý", "kůň"}, {"modrý", "pes"}, {"zelený", "žába"}, {"red", "cat"}}, 2);
  View.SetSortBy(0);
  TTextFilter* F = View.TextFilter();
  F->SetOnUpdate([this](TTextFilter*) { View.DataChanged(); });
  struct TCase {
    const char* Pattern;
    bool Intelligent;
    const char* Shown;
  };
  const TCase Cases[] = {
      {"z", true, "zelený Žlutý"},
      {"zab", false, "zelený"},
      {"ka", true, ""},
      {"ku", true, "Žlutý"},
      {"", true, "modrý red zelený Žlutý"},
  };
  for (const TCase& C : Cases) {
    F->SetIntelligentMode(C.Intelligent);
    F->SetPattern(QString::fromUtf8(C.Pattern));
    EXPECT_EQ(Shown().join(' '), QString::fromUtf8(C.Shown)) << C.Pattern;
  }
  // hidden rows keep their selection, and copying covers only the shown ones
  View.SelectAll();
  F->SetPattern(QStringLiteral("red"));
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("red\tcat\r\n"));
  F->SetPattern(QString());
  EXPECT_EQ(View.SelCount(), 4);
  // without OnGetData a filter shows no row
  View.SetOnGetData({});
  F->SetPattern(QStringLiteral("r"));
  EXPECT_EQ(View.FilteredRowCount(), 0);
}

// A cell whose text cannot be read is one broken cell, not a broken view: it
// paints empty, sorts as empty text, its row is judged by the other cells,
// and the failure reaches the log without escaping into the event loop.
TEST_F(TViewTest, ACellThatThrowsIsEmptyAndLogged) {
  TRecordingLog Log;
  TLogTarget* const Before = MainLog;
  MainLog = &Log;
  OnCell = [](int32_t Col, int32_t Row, const QRect&) {
    if (Col == 0 && Row == 1) throw std::runtime_error("cell unreadable");
  };
  Load({{"b", "two"}, {"a", "one"}, {"c", "three"}}, 2);
  View.SetSortBy(0);
  EXPECT_EQ(View.RowOrder()[0], 1);  // the unreadable cell sorts first, as ""
  EXPECT_TRUE(Log.Logged(QStringLiteral("cell unreadable")));
  EXPECT_EQ(Log.Levels.back(), mlFatalError);
  Log.Clear();
  Paint();
  EXPECT_TRUE(Log.Logged(QStringLiteral("cell unreadable in class 'TDView'")));
  TTextFilter* F = View.TextFilter();
  F->SetOnUpdate([this](TTextFilter*) { View.DataChanged(); });
  F->SetPattern(QStringLiteral("on"));
  EXPECT_EQ(View.FilteredRowCount(), 1);
  EXPECT_EQ(View.RowOrder()[0], 1);
  Key(Qt::Key_Down);
  View.SelectAll();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\tone\r\n"));
  F->SetPattern(QString());
  OnCell = {};
  MainLog = Before;
}

TEST_F(TViewTest, TheLayoutIsKeptInTheOptionsFileAndHostileValuesAreTamed) {
  Load(Groups(), 3);
  struct TCase {
    const char* Section;
    std::vector<int32_t> Order;
    std::vector<int32_t> Widths;
    std::vector<int32_t> Keys;
  };
  const TCase Cases[] = {
      {"Order0=1\nOrder1=1\nOrder2=0\n", {1, 0, 2}, {ColW, ColW, ColW}, {0}},
      {"Order0=7\nOrder1=-3\nOrder2=zz\n", {2, 0, 1}, {ColW, ColW, ColW}, {0}},
      {"Width0=-5\nWidth1=99999999999\nWidth2=120\nSortByCount=2\nSortBy=2\nSortBySwap=1\nSortBy1=9\n",
       {0, 1, 2}, {0, 65536, 120}, {2}},
      {"SortByCount=1000000000\nSortBy=1\nSortBy1=1\nSortBy2=0\n", {0, 1, 2}, {ColW, ColW, ColW}, {1, 0}},
  };
  for (const TCase& C : Cases) {
    TDIniFile Ini{QString()};
    Ini.LoadFromText(QStringLiteral("[View]\n") + QString::fromLatin1(C.Section));
    for (int32_t I = 0; I < 3; ++I) View.Columns()[size_t(I)].Width = ColW;
    View.Serialize(Ini, false);
    EXPECT_EQ(View.ColumnOrder(), C.Order) << C.Section;
    for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(View.Columns()[size_t(I)].Width, C.Widths[size_t(I)]) << C.Section;
    EXPECT_EQ(View.SortByIndexes(), C.Keys) << C.Section;
  }
  // what is saved comes back
  View.MoveColumn(2, 0);
  View.Columns()[1].Width = 99;
  View.LayoutColumns();
  Paint();
  Click(Header(1));
  Click(Header(1));
  Click(Header(2), Qt::ControlModifier);
  TDIniFile Ini{QString()};
  Ini.LoadFromText(QStringLiteral("[View]\nStale=1\n"));
  View.Serialize(Ini, true);
  EXPECT_FALSE(Ini.ValueExists(QStringLiteral("View"), QStringLiteral("Stale")));
  TDView Other;
  Other.setObjectName(QStringLiteral("View"));
  Other.SetColumnCount(3);
  Other.Serialize(Ini, false);
  EXPECT_EQ(Other.ColumnOrder(), View.ColumnOrder());
  EXPECT_EQ(Other.Columns()[1].Width, 99);
  EXPECT_EQ(Other.SortByIndexes(), View.SortByIndexes());
  EXPECT_EQ(Other.SortByOrders(), View.SortByOrders());
}

TEST_F(TViewTest, PaintsRowsHeaderAndWorkspace) {
  Load({{"a", "b"}, {"c", "d"}}, 2);
  const int32_t RH = View.RowHeight();
  // backgrounds away from the text: plain rows, odd rows darker, grid lines
  EXPECT_EQ(Pixel(ColW - 10, RH + 2), Rgb(clWindow));
  EXPECT_EQ(Pixel(ColW - 10, 2 * RH + 2), Rgb(ScaleColor(clWindow, 63109)));
  EXPECT_EQ(Pixel(ColW - 1, RH + 2), Rgb(clBtnFace));
  EXPECT_EQ(Pixel(10, 2 * RH - 1), Rgb(clBtnFace));
  // below the last row and right of the last column: the workspace
  EXPECT_EQ(Pixel(10, 3 * RH + 5), Rgb(clAppWorkSpace));
  EXPECT_EQ(Pixel(2 * ColW + 10, 5), Rgb(clAppWorkSpace));
  // a selected row in an unfocused view has the button face
  Click(Row(0));
  View.clearFocus();
  QFocusEvent Out(QEvent::FocusOut);
  QApplication::sendEvent(&View, &Out);
  Paint();
  EXPECT_EQ(Pixel(ColW - 10, RH + 2), Rgb(clBtnFace));
  // the text is drawn in the cell: some pixel of the first cell is the text colour's
  bool Ink = false;
  for (int32_t X = 3; X < 20 && !Ink; ++X)
    for (int32_t Y = RH + 1; Y < 2 * RH - 2 && !Ink; ++Y) Ink = Pixel(X, Y) != Rgb(clBtnFace);
  EXPECT_TRUE(Ink);
}

TEST_F(TViewTest, ASortKeyHeaderCarriesItsMark) {
  Load(Groups(), 3);
  for (int32_t I = 0; I < 3; ++I)
    View.SetColumn(I, QStringLiteral("H"), ColW, taRightJustify, true, false);
  Paint();
  const int32_t RH = View.RowHeight();
  // the left third of a header holds no caption: ink there is the mark
  const auto Ink = [&](int32_t Col) {
    int32_t N = 0;
    for (int32_t X = Col * ColW + 3; X < Col * ColW + ColW / 3; ++X)
      for (int32_t Y = 2; Y < RH - 3; ++Y) {
        const uint32_t P = Pixel(X, Y);
        if ((P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF) < 3 * 110) ++N;
      }
    return N;
  };
  EXPECT_EQ(Ink(0), 0);
  Click(Header(0));
  Click(Header(1), Qt::ControlModifier);
  // the mouse leaves, so no header is painted hot
  QEvent Leave(QEvent::Leave);
  QApplication::sendEvent(&View, &Leave);
  Paint();
  const int32_t First = Ink(0), Second = Ink(1);
  EXPECT_GT(First, 0);
  EXPECT_GT(Second, First);  // "▲2" has a digit more than "▲"
  EXPECT_EQ(Ink(2), 0);
}

TEST_F(TViewTest, WithoutRowsNothingIsSortedAndTheGridIsWorkspace) {
  Load({}, 2);
  View.SetSortBy(0);
  Click(Header(1));
  EXPECT_EQ(View.FilteredRowCount(), 0);
  EXPECT_EQ(Pixel(10, View.RowHeight() + 5), Rgb(clAppWorkSpace));
  EXPECT_EQ(Pixel(ColW + 10, 200), Rgb(clAppWorkSpace));
  Key(Qt::Key_Down);
  Type(QStringLiteral("a"));
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(View.ActualRow(), -1);
}

TEST_F(TViewTest, OwnerDrawnCellsGetTheirRectangleAndNoText) {
  View.AddColumn(QStringLiteral("Colour"), ColW, taLeftJustify, false, true);
  Data = {{"WWWWWWWWWWWW"}};
  OnCell = [this](int32_t, int32_t, const QRect& R) {
    if (!R.isEmpty()) View.Bitmap().Bar(R, clRed, ef16);
  };
  View.SetRowCount(1);
  View.DataChanged();
  Paint();
  const int32_t RH = View.RowHeight();
  for (const QPoint P : {QPoint(1, RH + 1), QPoint(20, RH + 5), QPoint(ColW - 2, 2 * RH - 2)})
    EXPECT_EQ(Pixel(P.x(), P.y()), Rgb(clRed)) << P.x() << "," << P.y();
  EXPECT_EQ(Pixel(ColW - 1, RH + 3), Rgb(clBtnFace));
}

TEST_F(TViewTest, PaintingAsksOnlyForTheVisibleCells) {
  std::vector<std::vector<QString>> Many(100000, {QStringLiteral("x"), QStringLiteral("y")});
  Load(std::move(Many), 2);
  Queries = 0;
  View.Invalidate();
  Paint();
  const int32_t VisibleRows = 300 / View.RowHeight() + 1;
  EXPECT_LE(Queries, 2 * VisibleRows);
  EXPECT_GT(View.ZoomedHeight(), 100000 * View.RowHeight());
}

}  // namespace
