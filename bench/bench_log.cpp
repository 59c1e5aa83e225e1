// The log with direct writing (one event line, one write at the end of the file)
// against a plain write(2) loop of the same bytes into a file of its own. The gap is
// what the log adds per line: the time stamp, the escaping, the UTF-8 conversion
// and the lock. Prints lines per second and the ratio at the end.
#include "base/settings/uLog.h"

#include <QFile>
#include <QTemporaryDir>
#include "BenchSupport.h"
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

const QString Message = QStringLiteral("Reading 131072 bytes from /home/user/.config/Torvek/ohmbridge/ohmbridge.ini");

// The event line the log writes for Message (its time stamp has the same length).
QByteArray EventLine() {
  return (QStringLiteral("2024-01-01 12:00:00.000\tD\t") + AddEscape(Message, true) + QStringLiteral("\r\n")).toUtf8();
}

void BM_LogDirect(benchmark::State& State) {
  QTemporaryDir Dir;
  {
    TLog Log(Dir.path() + QStringLiteral("/bench.log"), mlDebug, true);
    for (auto _ : State) Log.Add(Message, mlDebug);
  }
  State.SetItemsProcessed(State.iterations());
  State.SetBytesProcessed(State.iterations() * EventLine().size());
}

void BM_PlainWrite(benchmark::State& State) {
  QTemporaryDir Dir;
  const QByteArray Line = EventLine();
  const int Handle = open(QFile::encodeName(Dir.path() + QStringLiteral("/plain.log")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Handle < 0) {
    State.SkipWithError("cannot create the file");
    return;
  }
  for (auto _ : State) benchmark::DoNotOptimize(write(Handle, Line.constData(), size_t(Line.size())));
  close(Handle);
  State.SetItemsProcessed(State.iterations());
  State.SetBytesProcessed(State.iterations() * Line.size());
}

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogDirect)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv, [](const TBestTimes& Times) {
    const double Plain = BestTime(Times, "BM_PlainWrite"), Log = BestTime(Times, "BM_LogDirect");
    if (Plain <= 0 || Log <= 0) return;
    std::printf("Log with direct writing: %.0f lines/s; plain write(2) of the same bytes: %.0f lines/s; "
                "the log takes %.2fx the time of the plain loop\n",
                1 / Log, 1 / Plain, Log / Plain);
  });
}
