// Fuzzes LoadFromFile over every picture format: the input is written to a file
// with each extension in turn and loaded, so the library decoders (PNG, JPEG,
// GIF, TIFF), Qt's BMP reader and our own readers all see it, through the same
// path a picture on disk takes. Each load either gives a non-empty bitmap or
// leaves it empty.
#include "controls/uDBitmap.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const char* const Extensions[] = {"bmp", "jpg", "gif", "png", "ppm", "tga", "tif", "ico"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static QTemporaryDir* Dir = [] {
    qInstallMessageHandler(Quiet);
    return new QTemporaryDir();  // lives as long as the fuzzer
  }();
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
