// Fuzzes the PPM reader: the header through the tokenizer, decimal ("P3") and
// binary ("P6") samples. A file either loads into a non-empty bitmap that comes
// back with the same colours through our PPM writer and reader, or leaves the
// bitmap empty.
#include "PictureRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzing::SilenceQt();
  TDBitmap Bmp, Again;
  fuzzing::RoundTrip(Data, Size, QStringLiteral("ppm"), QStringLiteral("ppm"), Bmp, Again);
  return 0;
}
