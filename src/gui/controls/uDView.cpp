/*
 * Shows a table whose rows and cells are not stored: OnGetRowCount supplies the row count and
 * OnGetData each cell's text on demand. Three index arrays tie it together. FColumnOrder maps
 * display positions to data columns. FRowOrder is a permutation of data rows whose first
 * FFilteredRowCount entries are the shown, filtered and sorted rows, with the hidden rows after
 * them. FSelectedRows flags data rows. Changes to columns, rows, filter or sort keys resize the
 * scrolling image's user area through LayoutColumns and UpdateRowArea, re-run FilterAndSort, then
 * Invalidate; DrawView, the image's fill callback, paints the header and the visible rows. The
 * mouse and keyboard handlers hit-test against the same layout to change the selection, the
 * current cell, the sort keys and the column widths and order.
 */
#include "gui/controls/uDView.h"

#include "base/format/uOutputFormat.h"
#include "base/messages/uMsg.h"
#include "base/settings/uDIniFile.h"
#include "base/text/uTextFilter.h"
#include "gui/controls/uDForm.h"
#include "gui/dialogs/uFindDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Odd rows are this much darker (16.16 fixed point), so long rows stay readable.
constexpr int32_t OddRowShade = 63109;
// A header press that moved less than this is a click, not a drag.
constexpr int32_t ClickSlack = 3;
// How near a header border the mouse must be to grab it.
constexpr int32_t BorderGrip = 4;
// A column is never narrower than this.
constexpr int32_t MinColumnWidth = 3;
// Room kept left of the current column when scrolling to it.
constexpr int32_t ScrollMarginLeft = 24;

// Relies on the scroll-bar parts of TMouseAction forming one contiguous range from mwScrollH to
// mwScrollVU2.
bool IsScrollBarPart(TMouseAction A) { return A >= mwScrollH && A <= mwScrollVU2; }

QColor ToQ(TColor C) {
  const TColor R = ColorToRGB(C);
  return QColor(RedOf(R), GreenOf(R), BlueOf(R));
}

int32_t RoundToInt(double V) {
  // Non-finite values give 0; other values are rounded and clamped, so 1e12 becomes INT32_MAX.
  if (!std::isfinite(V)) return 0;
  return int32_t(std::clamp<double>(std::round(V), INT32_MIN, INT32_MAX));
}

// The marks of sort keys: a monospaced font, so "▲2" and "▼" line up.
QFont MarkFont(const QFont& Base) {
  // The font is asked for by name, with a monospace hint for systems that lack it; its pixel size
  // follows the base font and is at least 1.
  QFont F(QStringLiteral("Courier New"));
  F.setStyleHint(QFont::Monospace);
  F.setFixedPitch(true);
  F.setPixelSize(std::max(Base.pixelSize(), 1));
  return F;
}

}  // namespace

TDView::TDView(QWidget* AOwner) : TDImage(AOwner) {
  SetEnableZoom(true);
  // The image calls DrawView whenever it refills its bitmap.
  SetOnFill([this](QObject*) { DrawView(); });
  QFont F;
  SystemMessageFont(F);
  setFont(F);
  FDrawFont = F;
  // A row is the font height plus 5 pixels, and the header takes one row of the same height.
  FRowHeight = QFontMetrics(FDrawFont).height() + 5;
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

TDView::~TDView() {
  // The find dialog keeps a pointer to the filter, so it must forget it before the filter is
  // freed.
  if (FTextFilter) ForgetFindFilter(FTextFilter.get());
}

// ---- Columns ------------------------------------------------------------------------------

void TDView::SetColumnCount(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == FColumnCount) return;
  // New columns are reset to defaults and captioned "<Empty>".
  FColumns.resize(size_t(Value));
  for (int32_t I = FColumnCount; I < Value; ++I) {
    TColumn& C = FColumns[size_t(I)];
    C = TColumn();
    C.Caption = QStringLiteral("<Empty>");
  }
  // The display order stays a permutation: columns that are gone leave it, new
  // ones join at the end in their own order.
  TArrayOfSG Order;
  Order.reserve(size_t(Value));
  // For example, order {2,0,1} shrunk to 2 columns becomes {0,1}, and order {1,0} grown to 4
  // becomes {1,0,2,3}.
  for (const int32_t C : FColumnOrder)
    if (C < Value) Order.push_back(C);
  for (int32_t I = FColumnCount; I < Value; ++I) Order.push_back(I);
  FColumnOrder = std::move(Order);
  FColumnCount = Value;
  auto Keep = [Value](int32_t C) { return C >= 0 && C < Value; };
  // Sort keys naming removed columns are dropped in pairs. Walking backwards keeps each erase from
  // shifting entries not yet visited.
  for (size_t K = FSortByIndexes.size(); K-- > 0;)
    if (!Keep(FSortByIndexes[K])) {
      FSortByIndexes.erase(FSortByIndexes.begin() + ptrdiff_t(K));
      FSortByOrders.erase(FSortByOrders.begin() + ptrdiff_t(K));
    }
  if (FActualColumn >= Value) FActualColumn = -1;
  LayoutColumns();
  Invalidate();
}

void TDView::SetColumn(int32_t Index, const QString& Caption, int32_t Width, TAlignment Alignment, bool Sortable,
                       bool OwnDraw) {
  // Out-of-range indexes are ignored.
  if (Index < 0 || Index >= FColumnCount) return;
  TColumn& C = FColumns[size_t(Index)];
  C.Caption = Caption;
  C.Width = Width;
  C.Alignment = Alignment;
  C.Click = Sortable;
  C.OwnDraw = OwnDraw;
  // RealWidth stays 0 until LayoutColumns recomputes it from Width and the zoom.
  C.RealWidth = 0;
  LayoutColumns();
  Invalidate();
}

void TDView::AddColumn(const QString& Caption, int32_t Width, TAlignment Alignment, bool Sortable, bool OwnDraw) {
  // The list grows by one column, and the new last column is then filled in.
  SetColumnCount(FColumnCount + 1);
  SetColumn(FColumnCount - 1, Caption, Width, Alignment, Sortable, OwnDraw);
}

// Only the caption, width and alignment come from the initialiser; sortability and owner drawing
// keep their defaults.
void TDView::AddColumns(const std::vector<TColumnInit>& Columns) {
  for (const TColumnInit& Init : Columns) {
    SetColumnCount(FColumnCount + 1);
    TColumn& C = FColumns.back();
    C.Caption = Init.Caption;
    C.Width = Init.Width;
    C.RealWidth = 0;
    C.Alignment = Init.Alignment;
  }
  LayoutColumns();
  Invalidate();
}

void TDView::SetAllSortable(bool Sortable) {
  for (TColumn& C : FColumns) C.Click = Sortable;
  Invalidate();
}

void TDView::MoveColumn(int32_t From, int32_t To) {
  const int32_t N = int32_t(FColumnOrder.size());
  // Out-of-range moves and moves onto the same position are ignored.
  if (From < 0 || From >= N || To < 0 || To >= N || From == To) return;
  const int32_t C = FColumnOrder[size_t(From)];
  // The column is removed, then inserted at To in the shortened list, so it lands at display
  // position To: {0,1,2,3} with From 0 and To 2 becomes {1,2,0,3}.
  FColumnOrder.erase(FColumnOrder.begin() + From);
  FColumnOrder.insert(FColumnOrder.begin() + To, C);
  // FActualColumn is a display position here, so it follows the moved column.
  if (FActualColumn == From) FActualColumn = To;
  Invalidate();
}

void TDView::LayoutColumns() {
  const double Z = Zoom();
  // Columns of width 0 split the control's width equally: 400 pixels over 4 columns gives 100
  // each, before the zoom.
  const int32_t Share = FColumnCount > 0 ? width() / FColumnCount : 0;
  int64_t Sum = 0;
  for (TColumn& C : FColumns) {
    // RealWidth is in zoomed pixels. Hidden columns still get a width but do not count toward the
    // content width.
    C.RealWidth = std::max(RoundToInt((C.Width != 0 ? C.Width : Share) * Z), 0);
    if (C.Visible) Sum += C.RealWidth;
  }
  // The image zooms its user area itself: the area is the content at zoom 1, so
  // its zoomed size is exactly what is drawn.
  const QRect Old = UserArea();
  // The summed width is divided by the zoom and rounded up: 301 at zoom 2 gives 151.
  const int32_t W = int32_t(std::ceil(double(Sum) / Z));
  SetUserArea(QRect(Old.left(), Old.top(), W, Old.height()));
}

void TDView::UpdateRowArea() {
  const QRect Old = UserArea();
  // The area covers the rows plus the header row, in unzoomed units. FRowHeight already follows
  // the zoomed font, hence the division: 10 rows of 20 at zoom 1 give 220.
  const int32_t H = int32_t(std::ceil(double(int64_t(FFilteredRowCount) + 1) * FRowHeight / Zoom()));
  SetUserArea(QRect(Old.left(), Old.top(), Old.width(), H));
}

void TDView::SetZoom(double Value) {
  TDImage::SetZoom(Value);
  const QFontInfo Info(font());
  FDrawFont = font();
  // The draw font is scaled from the widget font's actual pixel size, so row height and column
  // widths follow the zoom. DrawView calls SetZoom on every paint.
  FDrawFont.setPixelSize(std::max(RoundToInt(Info.pixelSize() * Zoom()), 1));
  FRowHeight = QFontMetrics(FDrawFont).height() + 5;
  LayoutColumns();
  UpdateRowArea();
}

int32_t TDView::ColumnLeft(int32_t DisplayColumn) const {
  // Sums the visible widths before the given display position; a position past the end gives the
  // total width.
  int32_t X = 0;
  for (int32_t P = 0; P < DisplayColumn && P < int32_t(FColumnOrder.size()); ++P) {
    const TColumn& C = FColumns[size_t(FColumnOrder[size_t(P)])];
    if (C.Visible) X += C.RealWidth;
  }
  return X;
}

// ---- Rows -----------------------------------------------------------------------------------

void TDView::SetRowCount(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == FAllRowCount) return;
  // A count of 0 frees the storage by swapping with empty arrays.
  if (Value == 0) {
    TArrayOfSG().swap(FRowOrder);
    TArrayOfBG().swap(FSelectedRows);
  } else {
    // Capacity grows in powers of two from 8, so 1000 rows reserve 1024.
    if (size_t(Value) > FRowOrder.capacity()) {
      size_t Capacity = 8;
      while (Capacity < size_t(Value)) Capacity *= 2;
      FRowOrder.reserve(Capacity);
      FSelectedRows.reserve(Capacity);
    }
    // Shrinking resets the order to identity and growing appends the new rows; FilterAndSort
    // rebuilds the order afterwards either way.
    if (Value < FAllRowCount) {
      FRowOrder.resize(size_t(Value));
      for (int32_t I = 0; I < Value; ++I) FRowOrder[size_t(I)] = I;
    } else {
      for (int32_t I = FAllRowCount; I < Value; ++I) FRowOrder.push_back(I);
    }
    // New rows start unselected.
    FSelectedRows.resize(size_t(Value), 0);
  }
  FAllRowCount = Value;
  // The shown count is clipped first so that nothing reads past the new row count before
  // FilterAndSort runs.
  FFilteredRowCount = std::min(FFilteredRowCount, Value);
  if (FActualRow >= Value) FActualRow = -1;
  UpdateRowArea();
  FilterAndSort();
  Invalidate();
}

int32_t TDView::RefreshRowCount() {
  // An exception from the owner is reported and the old count stays.
  if (FOnGetRowCount) {
    try {
      SetRowCount(FOnGetRowCount(this));
    } catch (const std::exception& E) {
      ReportException(E, this);
    }
  }
  return FAllRowCount;
}

QString TDView::CellText(int32_t Col, int32_t Row, const QRect& Rect) {
  QString Data;
  // Out-of-range cells and a missing callback give an empty text. Rect is the cell's interior
  // while painting, so an owner can draw into the bitmap there.
  if (!FOnGetData || Col < 0 || Col >= FColumnCount || Row < 0 || Row >= FAllRowCount) return Data;
  try {
    FOnGetData(this, Data, Col, Row, Rect);
  } catch (const std::exception& E) {
    ReportException(E, this);
    // The text is cleared so that a partially filled value is never shown.
    Data.clear();
  }
  return Data;
}

int32_t TDView::DisplayIndex(int32_t DataRow) const {
  // A linear search over the shown rows only; hidden or negative rows give -1.
  if (DataRow < 0) return -1;
  const auto End = FRowOrder.begin() + FFilteredRowCount;
  const auto It = std::find(FRowOrder.begin(), End, DataRow);
  return It == End ? -1 : int32_t(It - FRowOrder.begin());
}

void TDView::SetActualRow(int32_t Value) {
  if (Value == FActualRow) return;
  FActualRow = Value;
  ScrollToActual();
}

int32_t TDView::SelCount() const {
  // Counts flags over all rows, including rows the filter hides.
  return int32_t(std::count_if(FSelectedRows.begin(), FSelectedRows.begin() + FAllRowCount,
                               [](uint8_t F) { return F != 0; }));
}

// The height fits every row plus the header row, the horizontal scroll bar and 2 pixels.
int32_t TDView::IdealHeight() const { return (FAllRowCount + 1) * FRowHeight + ScrollBarHHeight + 2; }

// ---- Filtering and sorting ---------------------------------------------------------------------

TTextFilter* TDView::TextFilter() {
  // The filter is created lazily on first use.
  if (!FTextFilter) FTextFilter = std::make_unique<TTextFilter>();
  return FTextFilter.get();
}

void TDView::FilterChanged() {
  FilterAndSort();
  Invalidate();
}

void TDView::FilterAndSort() {
  if (FAllRowCount <= 0) {
    FFilteredRowCount = 0;
    UpdateRowArea();
    return;
  }
  // The order is rebuilt from scratch on every call.
  FRowOrder.resize(size_t(FAllRowCount));
  if (!FTextFilter || FTextFilter->IsEmpty()) {
    for (int32_t I = 0; I < FAllRowCount; ++I) FRowOrder[size_t(I)] = I;
    FFilteredRowCount = FAllRowCount;
  } else {
    int32_t Shown = 0;
    if (FOnGetData) {
      QString Data;
      const QRect None;
      for (int32_t R = 0; R < FAllRowCount; ++R) {
        bool Accepted = false;
        // A row passes when any of its cells passes; the scan stops at the first accepted cell.
        for (int32_t C = 0; C < FColumnCount && !Accepted; ++C) {
          Data.clear();
          // A row whose cell cannot be read is judged by its other cells; the
          // failure shows (and is reported) when the cell is painted.
          try {
            FOnGetData(this, Data, C, R, None);
          } catch (const std::exception&) {
            continue;
          }
          Accepted = FTextFilter->Accept(Data);
        }
        // Shown rows are written to the front in ascending data order.
        if (Accepted) FRowOrder[size_t(Shown++)] = R;
      }
    }
    // The hidden rows keep their place after the shown ones, so the order
    // stays a permutation of all rows.
    int32_t Next = Shown;
    // For example, 5 rows with 1 and 3 shown give the order {1,3,0,2,4}.
    std::vector<uint8_t> IsShown(size_t(FAllRowCount), 0);
    for (int32_t I = 0; I < Shown; ++I) IsShown[size_t(FRowOrder[size_t(I)])] = 1;
    for (int32_t R = 0; R < FAllRowCount; ++R)
      if (!IsShown[size_t(R)]) FRowOrder[size_t(Next++)] = R;
    FFilteredRowCount = Shown;
  }
  // Sorting needs at least two shown rows.
  if (FFilteredRowCount > 1) SortShown();
  UpdateRowArea();
}

void TDView::SortShown() {
  const size_t Keys = std::min(FSortByIndexes.size(), FSortByOrders.size());
  if (Keys == 0) return;
  // A stable ascending sort per key from the least significant up, each followed
  // by a reversal where the parity says so, gives every key its own direction
  // with ties broken by the keys after it.
  std::vector<bool> Reverse(Keys);
  int32_t Reversals = 0;
  for (size_t K = 0; K < Keys; ++K) {
    Reverse[K] = (FSortByOrders[K] != 0) != (Reversals % 2 == 1);
    if (Reverse[K]) ++Reversals;
  }
  const auto Shown = FRowOrder.begin() + FFilteredRowCount;
  QCollator Collator{QLocale()};  // the user's locale unless the program chose one
  Collator.setIgnorePunctuation(false);
  for (size_t K = Keys; K-- > 0;) {
    const int32_t Col = FSortByIndexes[K];
    if (Col < 0 || Col >= FColumnCount) continue;
    // With an OnColumnClick handler, the owner's handler does the sort for this key; FSortBy is
    // set beforehand so the handler can read which column.
    if (FOnColumnClick) {
      FSortBy = Col;
      try {
        FOnColumnClick(this, FColumns[size_t(Col)]);
      } catch (const std::exception& E) {
        ReportException(E, this);
      }
    } else {
      const int32_t N = FFilteredRowCount;
      std::vector<QCollatorSortKey> SortKeys;
      SortKeys.reserve(size_t(N));
      // A collation key is computed once per shown row rather than once per comparison.
      for (int32_t I = 0; I < N; ++I) SortKeys.push_back(Collator.sortKey(CellText(Col, FRowOrder[size_t(I)])));
      std::vector<int32_t> Perm(static_cast<size_t>(N));
      for (int32_t I = 0; I < N; ++I) Perm[size_t(I)] = I;
      // The sort is stable, so equal texts keep the order set by less significant keys.
      std::stable_sort(Perm.begin(), Perm.end(),
                       [&](int32_t A, int32_t B) { return SortKeys[size_t(A)].compare(SortKeys[size_t(B)]) < 0; });
      SortKeys = {};
      // Perm now holds old positions; reuse it for the rows in their new order.
      for (int32_t I = 0; I < N; ++I) Perm[size_t(I)] = FRowOrder[size_t(Perm[size_t(I)])];
      std::copy(Perm.begin(), Perm.end(), FRowOrder.begin());
    }
    // Only the shown part is reversed; hidden rows stay after it.
    if (Reverse[K]) std::reverse(FRowOrder.begin(), Shown);
  }
}

void TDView::SetSortBy(int32_t Value) {
  FSortByIndexes.clear();
  FSortByOrders.clear();
  // The column becomes the only ascending key, but only if it is sortable; FSortBy is stored
  // either way.
  if (Value >= 0 && Value < FColumnCount && FColumns[size_t(Value)].Click) {
    FSortByIndexes.push_back(Value);
    FSortByOrders.push_back(0);
  }
  FSortBy = Value;
  FilterAndSort();
  Invalidate();
}

void TDView::SetSortKeys(const TArrayOfSG& Indexes, const TArrayOfBG& Descending) {
  FSortByIndexes.clear();
  FSortByOrders.clear();
  for (size_t K = 0; K < Indexes.size(); ++K) {
    const int32_t I = Indexes[K];
    // Invalid indexes and repeated columns are skipped; keys beyond the length of Descending are
    // ascending.
    if (I < 0 || I >= FColumnCount || std::find(FSortByIndexes.begin(), FSortByIndexes.end(), I) != FSortByIndexes.end())
      continue;
    FSortByIndexes.push_back(I);
    FSortByOrders.push_back(K < Descending.size() ? Descending[K] : 0);
  }
  FilterAndSort();
  Invalidate();
}

void TDView::SortClick(int32_t DataColumn, bool Ctrl) {
  const auto It = std::find(FSortByIndexes.begin(), FSortByIndexes.end(), DataColumn);
  // Ctrl adds the column as a further ascending key or flips an existing key. A plain click makes
  // the column the only key and flips it if it was already the primary: primary column 2
  // ascending, clicked, becomes descending; then a click on column 3 leaves column 3 alone,
  // ascending.
  if (Ctrl) {
    if (It == FSortByIndexes.end()) {
      FSortByIndexes.push_back(DataColumn);
      FSortByOrders.push_back(0);
    } else {
      uint8_t& Desc = FSortByOrders[size_t(It - FSortByIndexes.begin())];
      Desc = !Desc;
    }
  } else {
    const bool WasPrimary = !FSortByIndexes.empty() && FSortByIndexes[0] == DataColumn;
    const uint8_t Desc = WasPrimary ? uint8_t(!FSortByOrders[0]) : uint8_t(0);
    FSortByIndexes.assign(1, DataColumn);
    FSortByOrders.assign(1, Desc);
  }
  // DataChanged re-sorts and lays the columns out again.
  DataChanged();
}

void TDView::ShowNonEmptyColumns() {
  RefreshRowCount();
  // Without data, every column is shown.
  if (!FOnGetData || FAllRowCount == 0) {
    for (TColumn& C : FColumns) C.Visible = true;
    return;
  }
  for (int32_t Col = 0; Col < FColumnCount; ++Col) {
    bool Visible = false;
    // A column is hidden only when every one of its cells is empty, which costs one callback per
    // cell until a non-empty one is found.
    for (int32_t R = 0; R < FAllRowCount && !Visible; ++R) Visible = !CellText(Col, R).isEmpty();
    FColumns[size_t(Col)].Visible = Visible;
  }
}

void TDView::DataChanged() {
  // The order matters: rows first, then column visibility, then the layout, because hidden columns
  // leave the width sum.
  FilterAndSort();
  ShowNonEmptyColumns();
  LayoutColumns();
  Invalidate();
}

// ---- Selection --------------------------------------------------------------------------------

void TDView::SelectRow(int32_t Index) {
  // Index is a display position. The row is flagged without clearing others, and the callback gets
  // column -1 with the display row.
  if (Index < 0 || Index >= FFilteredRowCount) return;
  FActualRow = FRowOrder[size_t(Index)];
  FSelectedRows[size_t(FActualRow)] = 1;
  if (FOnCellClick) FOnCellClick(this, -1, Index, Qt::NoModifier);
}

void TDView::SelectAll() {
  // Every row is flagged, including rows the filter hides.
  std::fill(FSelectedRows.begin(), FSelectedRows.end(), uint8_t(1));
  if (FOnCellClick) FOnCellClick(this, -1, -1, Qt::NoModifier);
  Invalidate();
}

void TDView::DeselectAll() {
  std::fill(FSelectedRows.begin(), FSelectedRows.end(), uint8_t(0));
  if (FOnCellClick) FOnCellClick(this, -1, -1, Qt::NoModifier);
  Invalidate();
}

void TDView::SelectInvert() {
  for (uint8_t& F : FSelectedRows) F = !F;
  if (FOnCellClick) FOnCellClick(this, -1, -1, Qt::NoModifier);
  Invalidate();
}

void TDView::SelectCell(int32_t Column, int32_t Row, Qt::KeyboardModifiers Shift) {
  // Without Ctrl the whole selection is cleared first.
  if (!(Shift & Qt::ControlModifier)) std::fill(FSelectedRows.begin(), FSelectedRows.end(), uint8_t(0));
  const bool ValidRow = Row >= 0 && Row < FFilteredRowCount;
  if ((Shift & Qt::ShiftModifier) && FActualRow >= 0) {
    // Shift selects from the anchor FStartShift to Row in display positions, with the anchor
    // clamped to the shown rows: anchor 2 and Row 5 select positions 2 to 5, and a Row of -1
    // starts the range at 0.
    const int32_t Anchor = std::clamp(FStartShift, 0, std::max(FFilteredRowCount - 1, 0));
    const int32_t Lo = std::min(Anchor, Row), Hi = std::max(Anchor, Row);
    for (int32_t P = std::max(Lo, 0); P <= Hi && P < FFilteredRowCount; ++P)
      FSelectedRows[size_t(FRowOrder[size_t(P)])] = 1;
  } else if (ValidRow) {
    // A click without Shift toggles the row and makes it the new anchor; after the clearing above,
    // a plain click selects just that row.
    FStartShift = Row;
    uint8_t& F = FSelectedRows[size_t(FRowOrder[size_t(Row)])];
    F = !F;
  }
  // An invalid row leaves no current row.
  FActualRow = ValidRow ? FRowOrder[size_t(Row)] : -1;
  FActualColumn = Column;
  if (FOnCellClick) FOnCellClick(this, Column, Row, Shift);
  ScrollToActual();
  Invalidate();
}

void TDView::ScrollToActual() {
  const int32_t Row = DisplayIndex(FActualRow);
  if (Row < 0) return;
  int32_t Left = 0, Right = 0;
  // With no current column the whole row width is brought into view; otherwise the current column
  // is, with a margin to its left.
  if (FActualColumn < 0 || FActualColumn >= int32_t(FColumnOrder.size())) {
    Right = ColumnLeft(int32_t(FColumnOrder.size())) - 1;
  } else {
    Left = ColumnLeft(FActualColumn) - ScrollMarginLeft;
    Right = ColumnLeft(FActualColumn + 1) - 1;
  }
  // The rectangle spans two rows from Row*FRowHeight: the data row, which is drawn one row lower
  // because of the header, and the row height above it.
  const int32_t Top = Row * FRowHeight;
  OffsetOnRect(QRect(QPoint(Left, Top), QPoint(Right, Top + 2 * FRowHeight - 1)));
}

// ---- Painting --------------------------------------------------------------------------------

void TDView::DrawView() {
  // Re-applying the zoom refreshes the draw font, row height, column layout and row area before
  // each paint.
  SetZoom(Zoom());
  if (FBitmap.Empty()) return;
  // The row count is fetched again from the owner on every paint.
  RefreshRowCount();
  const int32_t W = FBitmap.Width(), H = FBitmap.Height();
  const int32_t RH = std::max(FRowHeight, 1);
  // The scroll offsets are in zoomed pixels of the content.
  const int32_t OfsX = FOfsX, OfsY = FOfsY;
  const bool Focused = IsFocused();
  setToolTip(QString());
  const QFontMetrics Metrics(FDrawFont);

  // The pixel work comes first and the text after it in one painter, so an
  // owner drawing its cells in OnGetData has the bitmap to itself meanwhile.
  struct TTextJob {
    QRect Rect;
    QString Text;
    TColor Color;
    TAlignment Alignment;
    int32_t Width;  // of the whole text
    bool Hot;       // a shortened text here becomes the hint
  };
  struct THeaderJob {
    int32_t X, Width, Key;
    const TColumn* Column;
    TColor TextColor;
    bool Hot;
  };
  std::vector<TTextJob> Texts;
  std::vector<THeaderJob> Headers;
  std::vector<QRect> Frames;
  // System colours resolved once: each lookup goes through the palette.
  const TColor Window = ColorToRGB(clWindow), Highlight = ColorToRGB(clHighlight), Face = ColorToRGB(clBtnFace),
               FaceText = ColorToRGB(clBtnText), HotText = ColorToRGB(clHotLight), WindowText = ColorToRGB(clWindowText),
               Workspace = ColorToRGB(clAppWorkSpace);
  // Selected rows use the highlight colour only while the view has focus.
  const TColor SelectedBack = Focused ? Highlight : Face;
  // Indexed as Backs[selected][odd row].
  const TColor Backs[2][2] = {{Window, ScaleColor(Window, OddRowShade)},
                              {SelectedBack, ScaleColor(SelectedBack, OddRowShade)}};

  int32_t X = 0, P = 0;
  const int32_t Order = int32_t(FColumnOrder.size());
  // Skips the columns lying wholly left of the scroll offset; X ends at the first partly visible
  // column and is then made relative to the screen. With widths 100 and 80 and OfsX 130, X becomes
  // -30.
  for (; P < Order; ++P) {
    const TColumn& C = FColumns[size_t(FColumnOrder[size_t(P)])];
    if (!C.Visible) continue;
    if (X + C.RealWidth > OfsX) break;
    X += C.RealWidth;
  }
  X -= OfsX;
  // FirstRow is the first partly visible data row and FirstY its screen top below the header: with
  // RH 20 and OfsY 45, row 2 starts at 15, and the header painted later covers its top part.
  const int32_t FirstRow = OfsY / RH;
  const int32_t FirstY = RH - OfsY % RH;
  for (; P < Order && X < W; ++P) {
    const int32_t DataCol = FColumnOrder[size_t(P)];
    TColumn& C = FColumns[size_t(DataCol)];
    if (!C.Visible) continue;
    const int32_t CW = C.RealWidth;
    C.MaxWidth = MinColumnWidth;
    for (int32_t Y = FirstY, R = FirstRow; Y < H; Y += RH, ++R) {
      // Past the last shown row, the rest of the column is filled with the workspace colour.
      if (R >= FFilteredRowCount) {
        FBitmap.Bar(X, Y, X + CW - 1, H - 1, Workspace, ef16);
        break;
      }
      const int32_t DataRow = FRowOrder[size_t(R)];
      const bool Selected = FSelectedRows[size_t(DataRow)] != 0;
      // The cell background stops 1 pixel short on the right and bottom, where the grid lines go.
      FBitmap.Bar(X, Y, X + CW - 2, Y + RH - 2, Backs[Selected][R % 2], ef16);
      TColor TextColor = WindowText;
      if (Selected) TextColor = Focused ? Window : FaceText;
      else if (R == HotRow) TextColor = HotText;
      // Every visible cell is fetched, owner-drawn ones too, with its interior as the rectangle so
      // an owner can paint there.
      const QString Text = CellText(DataCol, DataRow, QRect(QPoint(X + 1, Y + 1), QPoint(X + CW - 2, Y + RH - 2)));
      const int32_t TextWidth = Text.isEmpty() ? 0 : Metrics.horizontalAdvance(Text);
      // Texts are queued for the painter pass; owner-drawn columns and columns 3 pixels wide or
      // narrower get none.
      if (!C.OwnDraw && CW > MinColumnWidth && !Text.isEmpty())
        Texts.push_back({QRect(QPoint(X + 3, Y + 1), QPoint(X + CW - 3, Y + RH - 3)), Text, TextColor, C.Alignment,
                         TextWidth, R == HotRow && P == HotColumn});
      // MaxWidth is the widest painted text plus 6 pixels; double-clicking a header border sizes
      // the column to it.
      C.MaxWidth = std::max(C.MaxWidth, TextWidth + 6);
      FBitmap.Bar(X, Y + RH - 1, X + CW - 1, Y + RH - 1, Face, ef16);
      FBitmap.Bar(X + CW - 1, Y, X + CW - 1, Y + RH - 1, Face, ef16);
      // Focus frames are queued so they are drawn over the text.
      if (Focused && DataRow == FActualRow) Frames.push_back(QRect(QPoint(X, Y), QPoint(X + CW - 2, Y + RH - 2)));
    }
    // The header, fixed on top of the rows.
    const bool HotHeader = HotTrack() && Where != vaNone && IY < 0 && HotColumn == P && C.Click;
    // A header lights up only under hot tracking, with the mouse on the header row over a sortable
    // column.
    const TColor Base = HotHeader ? Highlight : Face;
    const TColor L = LighterColor(Base), D = DarkerColor(Base);
    FBitmap.Bar(X, 0, X + CW - 1, RH - 1, Base, ef16);
    FBitmap.GenerateRGBEx(X + 1, 1, X + CW - 2, RH - 2, gfFade2x, {L, D, L, D}, ef16, 0, {});
    const auto Key = std::find(FSortByIndexes.begin(), FSortByIndexes.end(), DataCol);
    const int32_t KeyIndex = Key == FSortByIndexes.end() ? -1 : int32_t(Key - FSortByIndexes.begin());
    // The hint flag does not require a sortable column, so any header can show a shortened caption
    // as its tooltip.
    Headers.push_back({X, CW, KeyIndex, &C, HotHeader ? Window : FaceText, HotTrack() && IY < 0 && HotColumn == P});
    TColor C1, C2;
    // Sort-key columns take one pair of depth colours; other sortable and non-sortable columns
    // take the same other pair, in opposite orders.
    if (KeyIndex >= 0) {
      C1 = DepthColor[0];
      C2 = DepthColor[2];
    } else if (C.Click) {
      C1 = DepthColor[3];
      C2 = DepthColor[1];
    } else {
      C1 = DepthColor[1];
      C2 = DepthColor[3];
    }
    FBitmap.Border(X, 0, X + CW - 1, RH - 1, C1, C2, 1, ef16);
    X += CW;
  }
  // The area right of the last column is filled with the workspace colour.
  if (X < W) FBitmap.Bar(std::max(X, 0), 0, W - 1, H - 1, Workspace, ef16);

  {
    // The painter lives in its own block so it is finished before the pixel frames below are drawn
    // on the bitmap.
    QPainter Canvas(&FBitmap.Image());
    Canvas.setBackgroundMode(Qt::TransparentMode);
    Canvas.setFont(FDrawFont);
    // Cell texts are data: an "&" in them is shown, never taken as an accelerator.
    const int32_t Ascent = Metrics.ascent();
    TColor Pen = clNone;
    for (const TTextJob& J : Texts) {
      // The pen changes only when the colour differs from the previous text's.
      if (J.Color != Pen) {
        Pen = J.Color;
        Canvas.setPen(ToQ(Pen));
      }
      const QString* T = &J.Text;
      int32_t Width = J.Width;
      QString Short;
      // A text wider than its cell is shortened; in the hot cell the full text becomes the
      // tooltip.
      if (Width > J.Rect.width()) {
        Short = ShortenText(Canvas, J.Text, J.Rect.width());
        Width = Metrics.horizontalAdvance(Short);
        T = &Short;
        if (J.Hot) setToolTip(J.Text);
      }
      int32_t Left = J.Rect.left();
      // right() is inclusive, hence the +1 for right alignment.
      if (J.Alignment == taRightJustify) Left = J.Rect.right() - Width + 1;
      else if (J.Alignment == taCenter) Left += (J.Rect.width() - Width) / 2;
      // The baseline sits one ascent below the cell's top.
      Canvas.drawText(QPoint(Left, J.Rect.top() + Ascent), *T);
    }
    const QFont Marks = MarkFont(FDrawFont);
    for (const THeaderJob& J : Headers) {
      QRect Box(QPoint(J.X + 3, 1), QPoint(J.X + J.Width - 3, RH - 3));
      // Columns too narrow for any caption are skipped.
      if (Box.width() <= 0) continue;
      Canvas.setClipRect(Box);
      if (J.Key >= 0) {
        // The mark is ▼ for descending and ▲ for ascending; keys after the first add their number,
        // so the third key shows "▲3".
        QString Mark = FSortByOrders[size_t(J.Key)] ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2");
        if (J.Key > 0) Mark += IntToText(J.Key + 1, ofIO);
        Canvas.setFont(Marks);
        Canvas.setPen(ToQ(J.TextColor));
        const QRect Drawn = Canvas.boundingRect(Box, Qt::AlignLeft | Qt::AlignVCenter, Mark);
        Canvas.drawText(Box, Qt::AlignLeft | Qt::AlignVCenter, Mark);
        // The caption starts 2 pixels right of the mark.
        Box.setLeft(Drawn.right() + 1 + 2);
        Canvas.setFont(FDrawFont);
      }
      Canvas.setClipRect(Box);
      Canvas.setPen(ToQ(J.TextColor));
      // For a hot header, the caption becomes the tooltip when DrawTextInRect returns true.
      if (DrawTextInRect(Canvas, Box, J.Column->Alignment, tlCenter, J.Column->Caption, false, ShadowSize(Canvas)) &&
          J.Hot)
        setToolTip(J.Column->Caption);
    }
  }
  // The focus frames are drawn last, over the text.
  for (const QRect& F : Frames) FBitmap.Rec(F.left(), F.top(), F.right(), F.bottom(), DepthColor[0], ef12);
  if (Focused) FBitmap.Border(0, 0, W - 1, H - 1, clHighlight, clHighlight, 2, ef08);
  LWhere = Where;
}

// ---- Mouse ------------------------------------------------------------------------------------

TViewAction TDView::ViewHitTest(int32_t X, int32_t Y, int32_t& Column, int32_t& Row) const {
  Column = Row = -1;
  // Only the content area is hit-tested; the scroll bars give vaNone.
  if (MouseArea(X, Y) != mwScroll) return vaNone;
  const int32_t Px = X + FOfsX;
  int32_t Right = 0;
  const int32_t Order = int32_t(FColumnOrder.size());
  for (int32_t P = 0; P < Order; ++P) {
    const TColumn& C = FColumns[size_t(FColumnOrder[size_t(P)])];
    if (!C.Visible) continue;
    Right += C.RealWidth;
    // Column is the display position whose right edge lies past the content x; beyond the last
    // column it stays -1.
    if (Right > Px) {
      Column = P;
      break;
    }
  }
  // On the header row, being within BorderGrip of a right edge means resize; the last matching
  // edge wins. An edge at 100 catches x from 95 to 103.
  if (Y < FRowHeight) {
    TViewAction Result = vaColumnClick;
    Right = 0;
    for (int32_t P = 0; P < Order; ++P) {
      const TColumn& C = FColumns[size_t(FColumnOrder[size_t(P)])];
      if (!C.Visible) continue;
      Right += C.RealWidth;
      if (std::abs(Right - 1 - Px) <= BorderGrip) {
        Result = vaColumnResize;
        Column = P;
      }
    }
    return Result;
  }
  // The row index skips the header row: with RH 20, OfsY 45 and Y 30, the result is 55/20 = 2.
  const int32_t R = (Y + FOfsY - FRowHeight) / std::max(FRowHeight, 1);
  if (R >= 0 && R < FFilteredRowCount) {
    Row = R;
    return vaRow;
  }
  return vaNone;
}

void TDView::HandleMove(int32_t X, int32_t Y) {
  // ColumnMoveX is the press x minus the column's width, so the column's right edge follows the
  // mouse; the width never goes below the minimum.
  if (ColumnMove >= 0) {
    TColumn& C = FColumns[size_t(ColumnMove)];
    C.Width = std::max(X - ColumnMoveX, MinColumnWidth);
    LayoutColumns();
    Invalidate();
    return;
  }
  // While a header is dragged, the hot state stays frozen.
  if (DragColumn >= 0) return;
  const TViewAction OldWhere = Where;
  const int32_t OldHotRow = HotRow, OldHotColumn = HotColumn;
  Where = ViewHitTest(X, Y, IX, IY);
  HotColumn = (Where == vaRow || Where == vaColumnClick || Where == vaColumnResize) ? IX : -1;
  // The hot row follows the mouse only under hot tracking.
  if (HotTrack()) HotRow = IY;
  setCursor(Where == vaColumnResize ? Qt::SplitHCursor : FAreaCursor);
  // Repaints only when the hit state changed.
  if (Where != OldWhere || HotRow != OldHotRow || HotColumn != OldHotColumn) Invalidate();
}

void TDView::mousePressEvent(QMouseEvent* Event) {
  const int32_t X = Event->position().toPoint().x(), Y = Event->position().toPoint().y();
  const Qt::MouseButton Button = Event->button();
  // The scroll bars and the middle button belong to the image; so does the
  // content for nothing else: the view's own clicks replace its hand scrolling.
  if (MouseArea(X, Y) != mwScroll || (Button != Qt::LeftButton && Button != Qt::RightButton)) {
    TDImage::mousePressEvent(Event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  if (Button == Qt::LeftButton) MouseL = true; else MouseR = true;
  BDown = true;
  const Qt::KeyboardModifiers Shift = Event->modifiers();
  // The hot state is refreshed before the press is hit-tested.
  HandleMove(X, Y);
  Where = ViewHitTest(X, Y, IX, IY);
  if (Where == vaRow) {
    // A right click on a selected row keeps the selection; any other row click selects through
    // SelectCell.
    const bool KeepSelection = Button == Qt::RightButton && FSelectedRows[size_t(FRowOrder[size_t(IY)])] != 0;
    if (!KeepSelection) SelectCell(IX, IY, Shift);
  } else if (Where == vaColumnClick && Button == Qt::LeftButton) {
    // A header press is held until release, which decides between a sort click and a column move.
    DragColumn = IX;
    DragFrom = X;
  } else if (Where == vaColumnResize && Button == Qt::LeftButton && IX >= 0) {
    // ColumnMove holds the data column, and ColumnMoveW its width so Escape can restore it.
    ColumnMove = FColumnOrder[size_t(IX)];
    const TColumn& C = FColumns[size_t(ColumnMove)];
    ColumnMoveW = C.Width;
    ColumnMoveX = X - C.RealWidth;
  } else if (Where == vaNone && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier))) {
    DeselectAll();
  }
  Event->accept();
}

void TDView::mouseMoveEvent(QMouseEvent* Event) {
  // While a scroll-bar part is in use, the image handles the whole drag.
  if (IsScrollBarPart(MouseAction)) {
    TDImage::mouseMoveEvent(Event);
    return;
  }
  const QPoint P = Event->position().toPoint();
  HandleMove(P.x(), P.y());
  // The bars' hot parts still light up as the mouse passes.
  if (!BDown) TDImage::mouseMoveEvent(Event);
}

void TDView::mouseReleaseEvent(QMouseEvent* Event) {
  // Releases the view did not start go to the image.
  if (IsScrollBarPart(MouseAction) || !BDown) {
    TDImage::mouseReleaseEvent(Event);
    return;
  }
  const int32_t X = Event->position().toPoint().x(), Y = Event->position().toPoint().y();
  if (Event->button() == Qt::LeftButton) {
    MouseL = false;
    if (DragColumn >= 0) {
      const int32_t From = DragColumn;
      DragColumn = -1;
      int32_t Col, Row;
      const TViewAction Hit = ViewHitTest(X, Y, Col, Row);
      const bool Header = Hit == vaColumnClick || Hit == vaColumnResize;
      // A header press that moved less than ClickSlack is a sort click, with Ctrl adding a key; a
      // longer drag that ends on another header moves the column there.
      if (std::abs(X - DragFrom) < ClickSlack) {
        const int32_t DataCol = FColumnOrder[size_t(From)];
        if (FColumns[size_t(DataCol)].Click) SortClick(DataCol, Event->modifiers() & Qt::ControlModifier);
      } else if (Header && Col >= 0 && Col != From) {
        MoveColumn(From, Col);
      }
    }
    // A left release also ends any column resize.
    ColumnMove = -1;
  } else {
    MouseR = false;
  }
  // BDown stays set while the other button is still held.
  BDown = MouseL || MouseR;
  HandleMove(X, Y);
  Event->accept();
}

void TDView::mouseDoubleClickEvent(QMouseEvent* Event) {
  const int32_t X = Event->position().toPoint().x(), Y = Event->position().toPoint().y();
  int32_t Col, Row;
  const TViewAction Hit = ViewHitTest(X, Y, Col, Row);
  // Double-clicking a border sizes the column to the widest text from the last paint.
  if (Hit == vaColumnResize && Col >= 0 && Event->button() == Qt::LeftButton) {
    TColumn& C = FColumns[size_t(FColumnOrder[size_t(Col)])];
    C.Width = C.MaxWidth;
    LayoutColumns();
    Invalidate();
    Event->accept();
    return;
  }
  // Double-clicking a row runs OnDblClick with Where set to a row.
  if (Hit == vaRow && FOnDblClick && Event->button() == Qt::LeftButton) {
    Where = vaRow;
    FOnDblClick(this);
    Event->accept();
    return;
  }
  TDImage::mouseDoubleClickEvent(Event);
}

void TDView::leaveEvent(QEvent* Event) {
  // Repaints only if something was hot, then clears the hot state.
  if (Where != vaNone || HotRow >= 0 || HotColumn >= 0) Invalidate();
  Where = vaNone;
  HotRow = HotColumn = -1;
  TDImage::leaveEvent(Event);
}

void TDView::resizeEvent(QResizeEvent* Event) {
  TDImage::resizeEvent(Event);
  // Columns of width 0 share the control's width.
  LayoutColumns();
}

// ---- Keyboard ----------------------------------------------------------------------------------

bool TDView::event(QEvent* Event) {
  // While a column is being resized, Escape is ours and not the dialog's.
  if (Event->type() == QEvent::ShortcutOverride && ColumnMove >= 0 &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    // Accepting the override makes Qt deliver Escape to keyPressEvent instead of a dialog's
    // shortcut.
    Event->accept();
    return true;
  }
  return TDImage::event(Event);
}

// The number of rows that fit below the header, at least 1.
int32_t TDView::PageRows() const { return std::max((NowMaxHeight() - FRowHeight) / std::max(FRowHeight, 1), 1); }

void TDView::keyPressEvent(QKeyEvent* Event) {
  // The keypad modifier is removed so keypad arrows act like the main ones.
  const Qt::KeyboardModifiers Mods = Event->modifiers() & ~Qt::KeypadModifier;
  const int Key = Event->key();
  // Scroll Lock counts as held from its press to its release.
  if (Key == Qt::Key_ScrollLock) FScrollLockHeld = true;
  if (Mods == Qt::ControlModifier && (Key == Qt::Key_A || Key == Qt::Key_C || Key == Qt::Key_F)) {
    if (Key == Qt::Key_A) SelectAll();
    else if (Key == Qt::Key_C) CopySelection();
    else Find();
    Event->accept();
    return;
  }
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FOnDblClick) {
        // Enter acts like a double click on the current row.
        Where = vaRow;
        FOnDblClick(this);
      }
      break;
    case Qt::Key_Escape:
      // Escape resets the incremental search, and during a resize it restores the width saved at
      // the press.
      FSearchText.clear();
      if (ColumnMove >= 0) {
        FColumns[size_t(ColumnMove)].Width = ColumnMoveW;
        ColumnMove = -1;
        LayoutColumns();
        Invalidate();
        Event->accept();
        return;
      }
      break;
    case Qt::Key_Space:
      // Space toggles the current row, or extends to it with Shift.
      SelectCell(-1, DisplayIndex(FActualRow), Mods);
      Event->accept();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int32_t Page = PageRows();
      // While Scroll Lock is held, the keys scroll the view instead of moving the current row.
      if (FScrollLockHeld) {
        const int32_t RH = FRowHeight;
        if (Key == Qt::Key_PageUp) ScrollTo(FOfsX, FOfsY - Page * RH);
        else if (Key == Qt::Key_PageDown) ScrollTo(FOfsX, FOfsY + Page * RH);
        else if (Key == Qt::Key_Up) ScrollTo(FOfsX, FOfsY - RH);
        else if (Key == Qt::Key_Down) ScrollTo(FOfsX, FOfsY + RH);
        else if (Key == Qt::Key_Home) ScrollHome();
        else ScrollEnd();
      } else if (FFilteredRowCount > 0) {
        const int32_t Cur = DisplayIndex(FActualRow);
        const int32_t Last = FFilteredRowCount - 1;
        int32_t Target = -1;
        // With no current row (Cur -1), Down, Up and Home go to position 0 and PageDown to Page-1
        // or the last row; Up on the first row and Down on the last do nothing.
        if (Key == Qt::Key_PageUp) Target = std::max(Cur - Page, 0);
        else if (Key == Qt::Key_PageDown) Target = std::min(Cur + Page, Last);
        else if (Key == Qt::Key_Home) Target = 0;
        else if (Key == Qt::Key_End) Target = Last;
        else if (Key == Qt::Key_Up) Target = Cur > 0 ? Cur - 1 : (Cur < 0 ? 0 : -1);
        else Target = Cur < Last ? Cur + 1 : -1;
        // The modifiers pass through, so Shift extends the selection and Ctrl keeps it.
        if (Target >= 0) SelectCell(-1, Target, Mods);
      }
      Event->accept();
      return;
    }
    default: {
      const QString Text = Event->text();
      // A single printable character typed without Ctrl or Alt feeds the incremental search.
      if (!(Mods & (Qt::ControlModifier | Qt::AltModifier)) && Text.size() == 1 && Text.at(0).isPrint()) {
        IncrementalSearch(Text.at(0));
        Event->accept();
        return;
      }
      break;
    }
  }
  TDImage::keyPressEvent(Event);
}

void TDView::keyReleaseEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_ScrollLock) FScrollLockHeld = false;
  TDImage::keyReleaseEvent(Event);
}

bool TDView::SearchFrom(const QString& Prefix, bool FirstLetterOnly) {
  const int32_t N = FFilteredRowCount;
  // FActualColumn is a display position, mapped here to its data column.
  const int32_t Col = FColumnOrder[size_t(FActualColumn)];
  const int32_t Start = DisplayIndex(FActualRow);
  // Starts at the row after the current one and wraps, checking each shown row once with the
  // current row last; with no current row it starts at position 0.
  for (int32_t K = 1; K <= N; ++K) {
    const int32_t P = (Start + K) % N;
    const QString Text = CellText(Col, FRowOrder[size_t(P)]);
    bool Match;
    if (FirstLetterOnly) {
      // Only the letters a–z are compared without case.
      const QChar A = Text.isEmpty() ? QChar() : Text.at(0), B = Prefix.at(0);
      const auto Fold = [](QChar C) {
        return C.unicode() >= u'a' && C.unicode() <= u'z' ? QChar(char16_t(C.unicode() - 32)) : C;
      };
      Match = !Text.isEmpty() && Fold(A) == Fold(B);
    } else {
      // Prefix matching ignores case by comparing the upper-case forms of both strings.
      Match = Text.toUpper().startsWith(Prefix.toUpper());
    }
    if (Match) {
      SelectCell(FActualColumn, P, Qt::NoModifier);
      return true;
    }
  }
  return false;
}

void TDView::IncrementalSearch(QChar C) {
  // Searching needs data, shown rows and a current column.
  if (!FOnGetData || FFilteredRowCount <= 0 || FActualColumn < 0 || FActualColumn >= int32_t(FColumnOrder.size()))
    return;
  // Repeating the same key cycles through rows by first letter. A new key extends the prefix; if
  // nothing matches, the prefix restarts with just that character, without searching again.
  if (C == FLastKey) {
    SearchFrom(QString(C), true);
  } else {
    FSearchText += C;
    if (!SearchFrom(FSearchText, false)) FSearchText = QString(C);
  }
  FLastKey = C;
}

// ---- Clipboard, find, settings -----------------------------------------------------------------

void TDView::CopySelection() {
  if (!FOnGetData) return;
  QString Result;
  // Copies selected rows in their shown order, so selected rows the filter hides are left out;
  // visible columns go in display order, separated by tabs, and every line ends in CR LF.
  for (int32_t P = 0; P < FFilteredRowCount; ++P) {
    const int32_t Row = FRowOrder[size_t(P)];
    if (!FSelectedRows[size_t(Row)]) continue;
    QString Line;
    for (const int32_t Col : FColumnOrder) {
      if (!FColumns[size_t(Col)].Visible) continue;
      Line += CellText(Col, Row);
      Line += QLatin1Char('\t');
    }
    if (Line.endsWith(QLatin1Char('\t'))) Line.chop(1);
    Result += Line;
    Result += QLatin1String("\r\n");
  }
  // Nothing selected leaves the clipboard untouched.
  if (!Result.isEmpty()) QGuiApplication::clipboard()->setText(Result);
}

void TDView::Find() {
  TTextFilter* Filter = TextFilter();
  // Every change made in the dialog refilters and repaints the view.
  Filter->SetOnUpdate([this](TTextFilter*) { FilterChanged(); });
  ShowFindDialog(Filter);
}

void TDView::OptimalColumnsWidth() {
  RefreshRowCount();
  if (FAllRowCount > 0) {
    for (int32_t Col = 0; Col < FColumnCount; ++Col) {
      TColumn& C = FColumns[size_t(Col)];
      if (!C.Visible) continue;
      int32_t Widest = MinColumnWidth;
      for (int32_t R = 0; R < FAllRowCount; ++R) Widest = std::max(Widest, CellWidth(CellText(Col, R)));
      // Widths are measured in the zoomed font and divided by the zoom because Width is unzoomed:
      // 200 pixels at zoom 2 give 100.
      C.Width = std::max(RoundToInt(Widest / Zoom()), MinColumnWidth);
    }
  }
  LayoutColumns();
  Invalidate();
}

int32_t TDView::CellWidth(const QString& Text) {
  QFont Plain = FDrawFont;
  Plain.setBold(false);
  Plain.setItalic(false);
  // Texts are measured in a plain font, plus 16 pixels, and are at least the minimum column width.
  return std::max(QFontMetrics(Plain).horizontalAdvance(Text) + 16, MinColumnWidth);
}

void TDView::Serialize(TDIniFile& IniFile, bool Save) {
  const QString Section = ControlSectionName(this);
  // Saving empties the section first, so keys left over from more columns or sort keys disappear.
  if (Save) IniFile.EmptySection(Section);
  TDImage::Serialize(IniFile, Save);
  // The first key's names have no suffix ("SortBy"), and later keys are numbered from 1.
  const auto Suffix = [](int32_t I) { return I == 0 ? QString() : IntToText(I, ofIO); };
  int32_t Count = int32_t(FSortByIndexes.size());
  // A missing count reads as one key.
  if (!Save) Count = IniFile.ReadNum(Section, QStringLiteral("SortByCount"), int32_t(1));
  else IniFile.WriteNum(Section, QStringLiteral("SortByCount"), Count);
  // The file is outside input: key numbers beyond the columns are dropped.
  Count = std::clamp(Count, 0, std::max(FColumnCount, 0));
  if (!Save) {
    // On load the arrays are sized to the count and zeroed before the keys are read into them.
    FSortByIndexes.resize(size_t(Count), 0);
    FSortByOrders.resize(size_t(Count), 0);
  }
  for (int32_t K = 0; K < Count; ++K) {
    int32_t Index = FSortByIndexes[size_t(K)];
    bool Desc = FSortByOrders[size_t(K)] != 0;
    IniFile.RWNum(Section, QStringLiteral("SortBy") + Suffix(K), Index, Save);
    IniFile.RWBool(Section, QStringLiteral("SortBySwap") + Suffix(K), Desc, Save);
    FSortByIndexes[size_t(K)] = Index;
    FSortByOrders[size_t(K)] = Desc;
  }
  if (!Save) {
    // Keys naming no column, or a column twice, are dropped.
    TArrayOfSG Indexes;
    TArrayOfBG Orders;
    for (int32_t K = 0; K < Count; ++K) {
      const int32_t I = FSortByIndexes[size_t(K)];
      if (I < 0 || I >= FColumnCount || std::find(Indexes.begin(), Indexes.end(), I) != Indexes.end()) continue;
      Indexes.push_back(I);
      Orders.push_back(FSortByOrders[size_t(K)]);
    }
    FSortByIndexes = std::move(Indexes);
    FSortByOrders = std::move(Orders);
  }
  // On load each order entry is clamped, and a column already used is replaced by the first unused
  // one, so the order stays a permutation: {2,2,0} over 3 columns becomes {2,0,1}.
  std::vector<uint8_t> Used(size_t(FColumnCount), 0);
  for (int32_t J = 0; J < FColumnCount; ++J) {
    IniFile.RWNum(Section, QStringLiteral("Width") + IntToText(J, ofIO), FColumns[size_t(J)].Width, Save);
    int32_t Order = Save ? FColumnOrder[size_t(J)] : J;
    IniFile.RWNum(Section, QStringLiteral("Order") + IntToText(J, ofIO), Order, Save);
    if (Save) continue;
    Order = std::clamp(Order, 0, FColumnCount - 1);
    if (Used[size_t(Order)]) Order = int32_t(std::find(Used.begin(), Used.end(), 0) - Used.begin());
    Used[size_t(Order)] = 1;
    FColumnOrder[size_t(J)] = Order;
  }
  if (Save) return;
  // A width from the file is kept within what a screen can show.
  for (TColumn& C : FColumns) C.Width = std::clamp(C.Width, 0, 1 << 16);
  LayoutColumns();
  // The loaded sort keys take effect through a fresh filter and sort.
  FilterAndSort();
  Invalidate();
}
