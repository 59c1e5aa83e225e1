// Fuzzes LoadFromFile over every picture format: the input is written to a file
// with each extension in turn and loaded, so the library decoders (PNG, JPEG,
// GIF, TIFF), Qt's BMP reader and our own readers all see it, through the same
// path a picture on disk takes. Each load either gives a non-empty bitmap or
// leaves it empty.
#include "PictureRoundTrip.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

const char* const Extensions[] = {"bmp", "jpg", "gif", "png", "ppm", "tga", "tif", "ico"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzing::SilenceQt();
  static QTemporaryDir* Dir = new QTemporaryDir();  // lives as long as the fuzzer
  for (const char* Ext : Extensions) {
    const QString Name = Dir->filePath(QStringLiteral("input.") + QLatin1String(Ext));
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly)) abort();
    if (File.write(reinterpret_cast<const char*>(Data), qint64(Size)) != qint64(Size)) abort();
    File.close();
    TDBitmap Bmp;
    const bool Loaded = Bmp.LoadFromFile(Name);
    if (Loaded == Bmp.Empty()) abort();
  }
  return 0;
}
