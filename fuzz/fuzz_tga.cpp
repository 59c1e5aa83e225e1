// Fuzzes the TGA reader: plain and run-length encoded true-colour pictures. A
// file either loads into a non-empty bitmap that comes back with the same
// colours through our TGA writer and reader, or leaves the bitmap empty.
#include "controls/uDBitmap.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool SameColours(const TDBitmap& A, const TDBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t Y = 0; Y < A.Height(); ++Y)
    for (int32_t X = 0; X < A.Width(); ++X)
      if ((A.GetPixelAddr(X, Y)->L ^ B.GetPixelAddr(X, Y)->L) & 0xFFFFFF) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Silenced = (qInstallMessageHandler(Quiet), true);
  (void)Silenced;
  const QByteArray Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TDBitmap Bmp;
  const bool Loaded = Bmp.LoadFromBytes(Bytes, QStringLiteral("tga"));
  if (Loaded == Bmp.Empty()) abort();
  if (!Loaded) return 0;
  QByteArray Written;
  TDBitmap Again;
  if (!Bmp.SaveToBytes(Written, QStringLiteral("tga"), 90)) abort();
  if (!Again.LoadFromBytes(Written, QStringLiteral("tga")) || !SameColours(Bmp, Again)) abort();
  return 0;
}
