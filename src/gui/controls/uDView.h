// The framework's virtual grid. It keeps no cell text at all: the owner tells
// the row count and each cell's text through events whenever the view paints,
// sorts, filters, searches or copies. The view keeps only the columns, the
// display order of columns and rows, the selection and the sort keys, so a
// list of a million rows costs a few index arrays.
//
// Built on the image view: its scrolling, zoom, scroll bars and wheel work
// unchanged, the grid being the scrolled content and the header fixed on top.
#pragma once

#include "graphics/uColor.h"
#include "gui/controls/uDImage.h"

#include <QFont>
#include <QString>
#include <memory>
#include <vector>

class TTextFilter;

enum TViewAction : uint8_t { vaNone, vaRow, vaColumnClick, vaColumnResize };

struct TColumn {
  QString Caption;
  int32_t Width = 64;      // at zoom 1; 0 = the control's width shared by all columns
  int32_t MaxWidth = 3;    // widest cell text of the last paint + 6: the double-click width
  int32_t RealWidth = 0;   // on screen, zoom applied
  TAlignment Alignment = taLeftJustify;
  bool Click = true;       // sortable by its header
  bool Visible = true;     // some row has text in it
  bool OwnDraw = false;    // the owner draws the cell in OnGetData
};

using TColumns = std::vector<TColumn>;
using TArrayOfSG = std::vector<int32_t>;
using TArrayOfBG = std::vector<uint8_t>;

// One column of AddColumns.
struct TColumnInit {
  QString Caption;
  int32_t Width;
  TAlignment Alignment;
};

class TDView : public TDImage {
  Q_OBJECT

 public:
  using TOnGetRowCount = std::function<int32_t(QObject* Sender)>;
  // ColIndex and RowIndex are the owner's own (data) indices. Rect is the cell on
  // the view's bitmap while painting, else empty.
  using TOnGetData =
      std::function<void(QObject* Sender, QString& Data, int32_t ColIndex, int32_t RowIndex, const QRect& Rect)>;
  using TLVColumnClickEvent = std::function<void(QObject* Sender, const TColumn& Column)>;
  // RowIndex is a display position (−1: every row changed).
  using TOnCellClick =
      std::function<void(QObject* Sender, int32_t ColumnIndex, int32_t RowIndex, Qt::KeyboardModifiers Shift)>;
  using TNotify = std::function<void(QObject* Sender)>;

  explicit TDView(QWidget* AOwner = nullptr);
  ~TDView() override;

  // ---- Columns ----------------------------------------------------------------
  int32_t ColumnCount() const { return FColumnCount; }
  void SetColumnCount(int32_t Value);
  const TColumns& Columns() const { return FColumns; }
  TColumns& Columns() { return FColumns; }
  // Display position → data column.
  const TArrayOfSG& ColumnOrder() const { return FColumnOrder; }
  void SetColumn(int32_t Index, const QString& Caption, int32_t Width, TAlignment Alignment, bool Sortable,
                 bool OwnDraw);
  void AddColumn(const QString& Caption, int32_t Width, TAlignment Alignment, bool Sortable, bool OwnDraw);
  void AddColumns(const std::vector<TColumnInit>& Columns);
  void SetAllSortable(bool Sortable);
  // The column at a display position is taken out and put in at another.
  void MoveColumn(int32_t From, int32_t To);

  // ---- Rows ---------------------------------------------------------------------
  int32_t RowCount() const { return FAllRowCount; }
  void SetRowCount(int32_t Value);
  // The rows shown (passing the filter).
  int32_t FilteredRowCount() const { return FFilteredRowCount; }
  // Display position → data row; the first FilteredRowCount entries are shown.
  // An owner that sorts in OnColumnClick rearranges these itself.
  TArrayOfSG& RowOrder() { return FRowOrder; }
  const TArrayOfSG& RowOrder() const { return FRowOrder; }
  int32_t RowHeight() const { return FRowHeight; }
  // Data index of the current row, −1 for none.
  int32_t ActualRow() const { return FActualRow; }
  void SetActualRow(int32_t Value);
  int32_t ActualColumn() const { return FActualColumn; }
  int32_t SelCount() const;
  // Per data row.
  const TArrayOfBG& SelectedRows() const { return FSelectedRows; }
  // The display position of a data row, −1 when it is not shown.
  int32_t DisplayIndex(int32_t DataRow) const;

  // ---- Sorting --------------------------------------------------------------------
  const TArrayOfSG& SortByIndexes() const { return FSortByIndexes; }
  const TArrayOfBG& SortByOrders() const { return FSortByOrders; }
  int32_t SortBy() const { return FSortBy; }
  // A column outside the columns or not sortable means no sorting.
  void SetSortBy(int32_t Value);
  // Several keys at once, most significant first (Descending per key); keys
  // naming no column are dropped. Re-sorts and repaints.
  void SetSortKeys(const TArrayOfSG& Indexes, const TArrayOfBG& Descending);

  // ---- Operations -------------------------------------------------------------------
  // The owner's data changed: re-filter, re-sort, hide empty columns, repaint.
  void DataChanged();
  void SelectRow(int32_t Index);
  void SelectAll();
  void DeselectAll();
  void SelectInvert();
  void OptimalColumnsWidth();
  int32_t CellWidth(const QString& Text);
  // The control height that shows the header and every row.
  int32_t IdealHeight() const;
  void CopySelection();
  void Serialize(TDIniFile& IniFile, bool Save);
  void SetZoom(double Value) override;
  void LayoutColumns();
  // Created on first use; owned.
  TTextFilter* TextFilter();
  // Opens the modeless find dialog on the view's filter (Ctrl+F).
  void Find();

  // ---- Events ----------------------------------------------------------------------------
  void SetOnGetRowCount(TOnGetRowCount Value) { FOnGetRowCount = std::move(Value); }
  void SetOnGetData(TOnGetData Value) { FOnGetData = std::move(Value); }
  void SetOnColumnClick(TLVColumnClickEvent Value) { FOnColumnClick = std::move(Value); }
  void SetOnCellClick(TOnCellClick Value) { FOnCellClick = std::move(Value); }
  // Enter and double clicks on a row.
  void SetOnDblClick(TNotify Value) { FOnDblClick = std::move(Value); }

  // ---- Public state -------------------------------------------------------------------------
  TViewAction Where = vaNone, LWhere = vaNone;
  int32_t IX = -1, IY = -1;  // display column and row under the mouse

  // The painter and the hit test, open for tests.
  void DrawView();
  TViewAction ViewHitTest(int32_t X, int32_t Y, int32_t& Column, int32_t& Row) const;
  const QFont& DrawFont() const { return FDrawFont; }
  // Display row and column painted hot.
  int32_t HotRowIndex() const { return HotRow; }
  int32_t HotColumnIndex() const { return HotColumn; }
  bool Resizing() const { return ColumnMove >= 0; }

 protected:
  bool event(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  QString CellText(int32_t Col, int32_t Row, const QRect& Rect = QRect());
  int32_t RefreshRowCount();
  void UpdateRowArea();
  void FilterAndSort();
  void SortShown();
  void ShowNonEmptyColumns();
  void FilterChanged();
  void SelectCell(int32_t Column, int32_t Row, Qt::KeyboardModifiers Shift);
  void ScrollToActual();
  void HandleMove(int32_t X, int32_t Y);
  void SortClick(int32_t DataColumn, bool Ctrl);
  void IncrementalSearch(QChar C);
  bool SearchFrom(const QString& Prefix, bool FirstLetterOnly);
  int32_t ColumnLeft(int32_t DisplayColumn) const;
  int32_t PageRows() const;

  int32_t ColumnMove = -1;   // data column being resized
  int32_t ColumnMoveX = 0;   // mouse x − width at the start of the resize
  int32_t ColumnMoveW = 0;   // width at the start (Escape restores it)
  QChar FLastKey;
  QString FSearchText;
  bool BDown = false;
  TOnGetRowCount FOnGetRowCount;
  TOnGetData FOnGetData;
  TLVColumnClickEvent FOnColumnClick;
  int32_t DragColumn = -1;   // display position of a header being dragged
  int32_t DragFrom = 0;
  int32_t FRowHeight = 0;
  int32_t HotRow = -1, HotColumn = -1;
  int32_t FStartShift = 0;
  int32_t FColumnCount = 0;
  int32_t FAllRowCount = 0;
  int32_t FFilteredRowCount = 0;
  int32_t FActualRow = -1;
  int32_t FActualColumn = -1;
  TColumns FColumns;
  TArrayOfSG FColumnOrder;
  TArrayOfSG FRowOrder;
  TArrayOfBG FSelectedRows;
  TArrayOfSG FSortByIndexes;
  TArrayOfBG FSortByOrders;
  int32_t FSortBy = -1;
  TOnCellClick FOnCellClick;
  TNotify FOnDblClick;
  std::unique_ptr<TTextFilter> FTextFilter;
  QFont FDrawFont;
  bool FScrollLockHeld = false;
};
