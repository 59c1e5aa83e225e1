// The data view against Qt's own pair for large lists: QTableView over a
// QAbstractTableModel, with QSortFilterProxyModel doing the sorting and
// filtering. Both show the same 1,000,000 rows × 6 columns, every cell text
// formatted from numbers on each request (neither side caches texts). Measured:
// sorting by one text column and by two keys, filtering by a typed pattern, one
// full repaint at 1024 × 768 and scrolling by a page. Sorting compares with the
// locale's collation on both sides (the proxy is set to locale-aware sorting).
// The closing lines give CPU times, the ratio Qt / ours (above 1: ours is
// faster) and the memory the view keeps per row.
#include "base/format/uOutputFormat.h"
#include "base/text/uTextFilter.h"
#include "gui/controls/uDView.h"
#include "BenchSupport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr int32_t Rows = 1000000, Cols = 6;
constexpr int32_t ViewW = 1024, ViewH = 768;

const char* const Parts[] = {"Resistor", "Divider", "Load", "Supply", "Trimmer", "Bridge", "Sensor", "Filter"};

// Scrambled, so that sorting has work to do in every column.
uint32_t Mix(uint32_t X) {
  X ^= X >> 16;
  X *= 0x7feb352dU;
  X ^= X >> 15;
  X *= 0x846ca68bU;
  X ^= X >> 16;
  return X;
}

// The text of a cell, made anew on every call as an owner of a real list would.
QString CellText(int32_t Col, int32_t Row) {
  const uint32_t H = Mix(uint32_t(Row) * 6 + uint32_t(Col));
  switch (Col) {
    case 0: return QString::fromLatin1(Parts[H % 8]) + QLatin1Char(' ') + IntToText(int32_t(H % 1000), ofIO);
    case 1: return EngineeringText(Extended(H % 100000) * 10, QStringLiteral("\u03A9"), ofIO);
    case 2: return IntToText(int32_t(H % 10000000), ofDisplay);
    case 3: return FloatToText(Extended(H % 100000) / 1000, ofIO);
    case 4: return IntToText(Row, ofIO);
    default: return QString::fromLatin1(Parts[H % 3]);
  }
}

class TModel : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : Rows; }
  int columnCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : Cols; }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (Role != Qt::DisplayRole || !Index.isValid()) return {};
    return CellText(Index.column(), Index.row());
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Role != Qt::DisplayRole) return {};
    return Orientation == Qt::Horizontal ? QVariant(QStringLiteral("Column %1").arg(Section)) : QVariant();
  }
};

int64_t ResidentKiB() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmRSS:", 0) == 0) return std::stoll(Line.substr(6));
  return 0;
}

struct TOurs {
  TDView View;
  int64_t RowArrayKiB = 0, GrowthKiB = 0;
  TOurs() {
    View.resize(ViewW, ViewH);
    for (int32_t C = 0; C < Cols; ++C)
      View.AddColumn(QStringLiteral("Column %1").arg(C), 160, C == 0 || C == 5 ? taLeftJustify : taRightJustify,
                     true, false);
    View.SetOnGetRowCount([](QObject*) { return Rows; });
    View.SetOnGetData([](QObject*, QString& Data, int32_t Col, int32_t Row, const QRect&) { Data = CellText(Col, Row); });
    const int64_t Before = ResidentKiB();
    View.SetRowCount(Rows);
    View.DataChanged();
    View.show();
    View.grab();
    GrowthKiB = ResidentKiB() - Before;
    RowArrayKiB = int64_t(View.RowOrder().capacity() * sizeof(int32_t) + View.SelectedRows().capacity()) / 1024;
    View.TextFilter()->SetOnUpdate([this](TTextFilter*) { View.DataChanged(); });
  }
};

struct TQt {
  TModel Model;
  QSortFilterProxyModel Proxy;
  QTableView Table;
  int64_t GrowthKiB = 0;
  TQt() {
    const int64_t Before = ResidentKiB();
    Proxy.setSourceModel(&Model);
    Proxy.setSortLocaleAware(true);
    Proxy.setFilterKeyColumn(-1);
    Proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    Proxy.setDynamicSortFilter(false);
    Table.setModel(&Proxy);
    Table.resize(ViewW, ViewH);
    for (int32_t C = 0; C < Cols; ++C) Table.setColumnWidth(C, 160);
    // Fixed row heights: measuring a million rows is not what is compared.
    Table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table.verticalHeader()->hide();
    Table.show();
    Table.grab();
    GrowthKiB = ResidentKiB() - Before;
  }
};

// Made on first use and never freed: widgets must not outlive the application
// object, and a static's destructor would run after it.
TOurs& Ours() {
  static TOurs* O = new TOurs;
  return *O;
}
TQt& QtPair() {
  static TQt* Q = new TQt;
  return *Q;
}

void BM_ViewSortText(benchmark::State& State) {
  TDView& V = Ours().View;
  for (auto _ : State) V.SetSortBy(0);
  V.SetSortBy(-1);
}
void BM_QtSortText(benchmark::State& State) {
  TQt& Q = QtPair();
  for (auto _ : State) {
    State.PauseTiming();
    Q.Proxy.sort(-1);
    State.ResumeTiming();
    Q.Proxy.sort(0, Qt::AscendingOrder);
  }
  Q.Proxy.sort(-1);
}

void BM_ViewSortTwoKeys(benchmark::State& State) {
  TDView& V = Ours().View;
  for (auto _ : State) V.SetSortKeys({5, 1}, {0, 1});
  V.SetSortBy(-1);
}
// One key at a time, the less significant first: the proxy's sort is stable.
void BM_QtSortTwoKeys(benchmark::State& State) {
  TQt& Q = QtPair();
  for (auto _ : State) {
    State.PauseTiming();
    Q.Proxy.sort(-1);
    State.ResumeTiming();
    Q.Proxy.sort(1, Qt::DescendingOrder);
    Q.Proxy.sort(5, Qt::AscendingOrder);
  }
  Q.Proxy.sort(-1);
}

// Typing a pattern: each iteration is one keystroke's re-filter.
const QString Patterns[] = {QStringLiteral("load 12"), QStringLiteral("load 13")};

void BM_ViewFilter(benchmark::State& State) {
  TDView& V = Ours().View;
  size_t I = 0;
  for (auto _ : State) V.TextFilter()->SetPattern(Patterns[I++ % 2]);
  State.counters["shown"] = V.FilteredRowCount();
  V.TextFilter()->SetPattern(QString());
}
void BM_QtFilter(benchmark::State& State) {
  TQt& Q = QtPair();
  size_t I = 0;
  for (auto _ : State) Q.Proxy.setFilterFixedString(Patterns[I++ % 2]);
  State.counters["shown"] = Q.Proxy.rowCount();
  Q.Proxy.setFilterFixedString(QString());
}

void BM_ViewRepaint(benchmark::State& State) {
  TDView& V = Ours().View;
  for (auto _ : State) {
    V.Invalidate();
    benchmark::DoNotOptimize(V.grab());
  }
}
void BM_QtRepaint(benchmark::State& State) {
  TQt& Q = QtPair();
  for (auto _ : State) benchmark::DoNotOptimize(Q.Table.grab());
}

void BM_ViewScrollPage(benchmark::State& State) {
  TDView& V = Ours().View;
  int32_t N = 0;
  for (auto _ : State) {
    V.ScrollPageV((N++ / 1000) % 2 == 0 ? 1 : -1);
    benchmark::DoNotOptimize(V.grab());
  }
}
void BM_QtScrollPage(benchmark::State& State) {
  TQt& Q = QtPair();
  int32_t N = 0;
  for (auto _ : State) {
    Q.Table.verticalScrollBar()->triggerAction((N++ / 1000) % 2 == 0 ? QAbstractSlider::SliderPageStepAdd
                                                                      : QAbstractSlider::SliderPageStepSub);
    benchmark::DoNotOptimize(Q.Table.grab());
  }
}

BENCHMARK(BM_ViewSortText)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QtSortText)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ViewSortTwoKeys)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QtSortTwoKeys)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ViewFilter)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_QtFilter)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ViewRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewScrollPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtScrollPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  return RunBenchmarks(argc, argv, [](const TBestTimes& Times) {
    std::printf("\n%d rows x %d columns (CPU time; ratio = Qt / ours, above 1 means ours is faster):\n", Rows, Cols);
    const std::pair<const char*, const char*> Pairs[] = {{"BM_ViewSortText", "BM_QtSortText"},
                                                         {"BM_ViewSortTwoKeys", "BM_QtSortTwoKeys"},
                                                         {"BM_ViewFilter", "BM_QtFilter"},
                                                         {"BM_ViewRepaint", "BM_QtRepaint"},
                                                         {"BM_ViewScrollPage", "BM_QtScrollPage"}};
    for (const auto& [Mine, Theirs] : Pairs) {
      const double A = BestTime(Times, Mine), B = BestTime(Times, Theirs);
      if (A <= 0 || B <= 0) continue;
      std::printf("  %-20s view %10.3f ms   Qt %10.3f ms   ratio %.2f\n", Mine + 7, A * 1e3, B * 1e3, B / A);
    }
    std::printf("  memory: view row arrays %lld KiB (%.1f bytes a row), resident growth at set-up: view %lld KiB,"
                " Qt pair %lld KiB\n",
                (long long)Ours().RowArrayKiB, Ours().RowArrayKiB * 1024.0 / Rows, (long long)Ours().GrowthKiB,
                (long long)QtPair().GrowthKiB);
    std::fflush(stdout);
  });
}
