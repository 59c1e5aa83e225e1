// Line reading of a ~50 MB text file through TFile against the plain ways of
// reading lines: stdio getline, and read(2) into a 128 KiB buffer with memchr
// (the same buffer size TFile uses). Prints the ratios at the end.
#include "base/files/uFile.h"

#include <QByteArray>
#include <QString>
#include "BenchSupport.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace {
constexpr size_t BufferSize = 131072;

// Text lines of 0 to 120 characters ending with CR LF, like the program's own files.
const std::string& TextFile() {
  static const std::string Name = [] {
    char Template[] = "/tmp/ohm-bench-file-XXXXXX";
    const int Handle = mkstemp(Template);
    if (Handle == -1) std::abort();
    std::mt19937 Random(1);
    std::string Chunk;
    size_t Total = 0;
    while (Total < 50u * 1024 * 1024) {
      Chunk.clear();
      while (Chunk.size() < 1 << 20) {
        const size_t Length = Random() % 121;
        for (size_t I = 0; I < Length; ++I) Chunk += char('a' + Random() % 26);
        Chunk += "\r\n";
      }
      if (write(Handle, Chunk.data(), Chunk.size()) != ssize_t(Chunk.size())) std::abort();
      Total += Chunk.size();
    }
    close(Handle);
    return std::string(Template);
  }();
  return Name;
}

void BM_TFileReadlnBytes(benchmark::State& State) {
  const QString Name = QString::fromStdString(TextFile());
  for (auto _ : State) {
    TFile File;
    File.Open(Name, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN);
    QByteArray Line;
    int64_t Lines = 0;
    while (File.Readln(Line)) ++Lines;
    File.Close();
    benchmark::DoNotOptimize(Lines);
  }
}

void BM_TFileReadlnString(benchmark::State& State) {
  const QString Name = QString::fromStdString(TextFile());
  for (auto _ : State) {
    TFile File;
    File.SetDefaultCharset(fcUTF8);
    File.Open(Name, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN);
    QString Line;
    int64_t Lines = 0;
    while (File.Readln(Line)) ++Lines;
    File.Close();
    benchmark::DoNotOptimize(Lines);
  }
}

// Also drops CR, as TFile does, so that both produce the same lines.
void BM_StdioGetline(benchmark::State& State) {
  for (auto _ : State) {
    FILE* File = std::fopen(TextFile().c_str(), "rb");
    char* Line = nullptr;
    size_t Capacity = 0;
    int64_t Lines = 0;
    for (ssize_t Length; (Length = getline(&Line, &Capacity, File)) >= 0;) {
      if (Length > 0 && Line[Length - 1] == '\n') --Length;
      if (Length > 0 && Line[Length - 1] == '\r') --Length;
      benchmark::DoNotOptimize(Line[0]);
      ++Lines;
    }
    std::free(Line);
    std::fclose(File);
    benchmark::DoNotOptimize(Lines);
  }
}

void BM_ReadMemchr(benchmark::State& State) {
  std::vector<char> Buffer(BufferSize);
  for (auto _ : State) {
    const int Handle = open(TextFile().c_str(), O_RDONLY);
    std::string Line;
    int64_t Lines = 0;
    for (ssize_t Got; (Got = read(Handle, Buffer.data(), Buffer.size())) > 0;) {
      const char* At = Buffer.data();
      const char* End = At + Got;
      while (const char* LF = static_cast<const char*>(std::memchr(At, '\n', size_t(End - At)))) {
        Line.append(At, size_t(LF - At));
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        ++Lines;
        Line.clear();
        At = LF + 1;
      }
      Line.append(At, size_t(End - At));
    }
    close(Handle);
    benchmark::DoNotOptimize(Lines);
  }
}

BENCHMARK(BM_StdioGetline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMemchr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TFileReadlnBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TFileReadlnString)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TextFile();  // written before any timing starts
  const int Result = RunBenchmarks(argc, argv, [](const TBestTimes& Times) {
    std::printf("\nTime ratios (lower is better for TFile):\n");
    for (const char* Ours : {"BM_TFileReadlnBytes", "BM_TFileReadlnString"})
      for (const char* Plain : {"BM_StdioGetline", "BM_ReadMemchr"}) {
        const double A = BestTime(Times, Ours), B = BestTime(Times, Plain);
        if (A > 0 && B > 0) std::printf("%-22s / %-16s = %.2f\n", Ours, Plain, A / B);
      }
  });
  unlink(TextFile().c_str());
  return Result;
}
