// Fuzzes the TGA reader: plain and run-length encoded true-colour pictures. A
// file either loads into a non-empty bitmap that comes back with the same
// colours through our TGA writer and reader, or leaves the bitmap empty.
#include "PictureRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzing::SilenceQt();
  TDBitmap Bmp, Again;
  fuzzing::RoundTrip(Data, Size, QStringLiteral("tga"), QStringLiteral("tga"), Bmp, Again);
  return 0;
}
