#include "controls/uDBitmap.h"

#include <QImage>
#include <cstring>

// Stand-in reader until the own decoders arrive: any picture Qt can read.
bool TDBitmap::LoadFromFileEx(const QString& FileName) {
  FreeImage();
  QImage Source(FileName);
  if (Source.isNull()) return false;
  Source = Source.convertToFormat(QImage::Format_RGB32);
  SetSize(Source.width(), Source.height(), clNone);
  if (Empty()) return false;
  for (int32_t Y = 0; Y < FHeight; ++Y)
    std::memcpy(GetPixelAddr(0, Y), Source.constScanLine(Y), size_t(FWidth) * 4);
  return true;
}
