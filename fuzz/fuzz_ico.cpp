// Fuzzes the icon reader: the directory, device-independent pictures of 1 to 32
// bits with their masks, and PNG pictures inside icons. A file either loads into
// a non-empty bitmap whose transparent colour is the icon fill, and which comes
// back unchanged through our PNG writer and reader, or leaves the bitmap empty.
#include "controls/uDBitmap.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

bool SameColours(const TDBitmap& A, const TDBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t Y = 0; Y < A.Height(); ++Y)
    for (int32_t X = 0; X < A.Width(); ++X)
      if ((A.GetPixelAddr(X, Y)->L ^ B.GetPixelAddr(X, Y)->L) & 0xFFFFFF) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TDBitmap Bmp;
  const bool Loaded = Bmp.LoadFromBytes(Bytes, QStringLiteral("ico"));
  if (Loaded == Bmp.Empty()) abort();
  if (!Loaded) return 0;
  if (!Bmp.Transparent || Bmp.TransparentColor != TDBitmap::IconFillColor) abort();
  QByteArray Written;
  TDBitmap Again;
  if (!Bmp.SaveToBytes(Written, QStringLiteral("png"), 90)) abort();
  if (!Again.LoadFromBytes(Written, QStringLiteral("png")) || !SameColours(Bmp, Again)) abort();
  if (!Again.Transparent || Again.TransparentColor != TDBitmap::IconFillColor) abort();
  return 0;
}
