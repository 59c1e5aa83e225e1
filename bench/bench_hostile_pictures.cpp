// How long each hostile picture file takes to load or to be refused, and how much memory
// that costs: each file is loaded in a process of its own, whose wall time and peak
// resident memory are reported. The goal is under 0.5 s and 300 MB for every file.
#include "graphics/uDBitmap.h"
#include "support/HostilePictures.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct THostileFile {
  const char* Name;
  const char* Extension;
  QByteArray Bytes;
};

QByteArray TgaRunLengthClaim(uint16_t Width, uint16_t Height) {
  QByteArray B(18, '\0');
  B[2] = 10;  // run-length true colour
  B[12] = char(Width), B[13] = char(Width >> 8), B[14] = char(Height), B[15] = char(Height >> 8);
  B[16] = 32;
  return B + QByteArray("\xFF\x01\x02\x03\x04", 5);
}

std::vector<THostileFile> HostileFiles() {
  return {
      {"jpeg of ~300 bytes claiming 16384 x 16384", "jpg", hostile::JpegClaiming(16384, 16384)},
      {"tiff of 8 KB whose strips share 64 bytes, 16384 x 16384", "tif", hostile::TiffOfSharedStrips(16384, 16384, 16)},
      {"tiff of shared strips, 8192 x 8192", "tif", hostile::TiffOfSharedStrips(8192, 8192, 8)},
      {"tga run-length claim of 65535 x 65535", "tga", TgaRunLengthClaim(65535, 65535)},
      {"ppm claiming 100000 x 100000", "ppm", QByteArray("P6\n100000 100000\n255\n\x01\x02\x03")},
  };
}

// Loads in a child; the parent reads the child's wall time and peak memory.
void Measure(const THostileFile& File) {
  const auto Start = std::chrono::steady_clock::now();
  const pid_t Child = fork();
  if (Child == 0) {
    TDBitmap Bitmap;
    const bool Loaded = Bitmap.LoadFromBytes(File.Bytes, QString::fromLatin1(File.Extension));
    _exit(Loaded ? 0 : 1);
  }
  int Status = 0;
  rusage Usage{};
  wait4(Child, &Status, 0, &Usage);
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  std::printf("%-60s %7.3f s %8.1f MB  %s\n", File.Name, Seconds, double(Usage.ru_maxrss) / 1024.0,
              WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? "loaded" : "refused");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication App(argc, argv);
  std::printf("%-60s %9s %11s\n", "file", "time", "peak memory");
  for (const THostileFile& File : HostileFiles()) Measure(File);
  return 0;
}
