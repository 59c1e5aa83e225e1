// What the picture-reader fuzz targets share: a file either loads into a non-empty bitmap
// that comes back with the same colours through our writer and reader, or leaves the
// bitmap empty. Anything else aborts, which the fuzzer reports.
#pragma once

#include "graphics/uDBitmap.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace fuzzing {

inline void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Qt's readers complain on stderr about every broken file; that would drown the fuzzer's output.
inline void SilenceQt() {
  static const bool Silenced = (qInstallMessageHandler(Quiet), true);
  (void)Silenced;
}

inline bool SameColours(const TDBitmap& A, const TDBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t Y = 0; Y < A.Height(); ++Y)
    for (int32_t X = 0; X < A.Width(); ++X)
      if ((A.GetPixelAddr(X, Y)->L ^ B.GetPixelAddr(X, Y)->L) & 0xFFFFFF) return false;
  return true;
}

// Reads the input as a ReadExt file into Bmp; when it loads, writes it as a WriteExt file and
// reads that back into Again. Gives whether the input loaded.
inline bool RoundTrip(const uint8_t* Data, size_t Size, const QString& ReadExt, const QString& WriteExt,
                      TDBitmap& Bmp, TDBitmap& Again) {
  const QByteArray Bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const bool Loaded = Bmp.LoadFromBytes(Bytes, ReadExt);
  if (Loaded == Bmp.Empty()) abort();
  if (!Loaded) return false;
  QByteArray Written;
  if (!Bmp.SaveToBytes(Written, WriteExt, 90)) abort();
  if (!Again.LoadFromBytes(Written, WriteExt) || !SameColours(Bmp, Again)) abort();
  return true;
}

}  // namespace fuzzing
