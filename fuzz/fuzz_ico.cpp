// Fuzzes the icon reader: the directory, device-independent pictures of 1 to 32
// bits with their masks, and PNG pictures inside icons. A file either loads into
// a non-empty bitmap whose transparent colour is the icon fill, and which comes
// back unchanged through our PNG writer and reader, or leaves the bitmap empty.
#include "PictureRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TDBitmap Bmp, Again;
  if (!fuzzing::RoundTrip(Data, Size, QStringLiteral("ico"), QStringLiteral("png"), Bmp, Again)) return 0;
  if (!Bmp.Transparent || Bmp.TransparentColor != TDBitmap::IconFillColor) abort();
  if (!Again.Transparent || Again.TransparentColor != TDBitmap::IconFillColor) abort();
  return 0;
}
