// Fuzzes the BMP reader: our own rows for uncompressed 4-, 8- and 24-bit files,
// Qt's reader for every other kind. A file either loads into a non-empty bitmap
// that comes back with the same colours through our BMP writer and reader, or
// leaves the bitmap empty.
#include "PictureRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzing::SilenceQt();
  TDBitmap Bmp, Again;
  fuzzing::RoundTrip(Data, Size, QStringLiteral("bmp"), QStringLiteral("bmp"), Bmp, Again);
  return 0;
}
