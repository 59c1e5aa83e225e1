// Small picture files that claim far more than they hold, built byte by byte. The
// picture tests check that each is refused; the hostile-picture benchmark times them.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace hostile {

// A baseline JPEG of a few hundred bytes whose frame header claims Width × Height.
inline QByteArray JpegClaiming(uint16_t Width, uint16_t Height) {
  QImage Image(8, 8, QImage::Format_RGB32);
  Image.fill(qRgb(90, 140, 200));
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "JPEG", 10);
  // The start-of-frame segment: marker, length, precision, then height and width.
  for (qsizetype I = 0; I + 8 < Bytes.size(); ++I) {
    if (uint8_t(Bytes[I]) != 0xFF || (uint8_t(Bytes[I + 1]) != 0xC0 && uint8_t(Bytes[I + 1]) != 0xC2)) continue;
    Bytes[I + 5] = char(Height >> 8), Bytes[I + 6] = char(Height);
    Bytes[I + 7] = char(Width >> 8), Bytes[I + 8] = char(Width);
    break;
  }
  return Bytes;
}

// An uncompressed 8-bit grey TIFF of Width × Height whose strips (RowsPerStrip rows
// each) all point at the same 64 bytes at the end of the file.
inline QByteArray TiffOfSharedStrips(uint32_t Width, uint32_t Height, uint32_t RowsPerStrip) {
  const uint32_t Strips = (Height + RowsPerStrip - 1) / RowsPerStrip;
  const uint32_t Entries = 9, IfdEnd = 8 + 2 + Entries * 12 + 4;
  const uint32_t OffsetsAt = IfdEnd, CountsAt = OffsetsAt + 4 * Strips, DataAt = CountsAt + 4 * Strips;
  QByteArray B;
  auto U16 = [&](uint32_t V) { B.append(char(V)).append(char(V >> 8)); };
  auto U32 = [&](uint32_t V) { U16(V & 0xFFFF), U16(V >> 16); };
  auto Entry = [&](uint32_t Tag, uint32_t Type, uint32_t Count, uint32_t Value) {
    U16(Tag), U16(Type), U32(Count);
    if (Type == 3 && Count == 1)
      U16(Value), U16(0);
    else
      U32(Value);
  };
  B.append("II");
  U16(42), U32(8), U16(Entries);
  Entry(256, 4, 1, Width);
  Entry(257, 4, 1, Height);
  Entry(258, 3, 1, 8);
  Entry(259, 3, 1, 1);
  Entry(262, 3, 1, 1);
  Entry(273, 4, Strips, OffsetsAt);
  Entry(277, 3, 1, 1);
  Entry(278, 4, 1, RowsPerStrip);
  Entry(279, 4, Strips, CountsAt);
  U32(0);
  for (uint32_t I = 0; I < Strips; ++I) U32(DataAt);
  for (uint32_t I = 0; I < Strips; ++I) U32(RowsPerStrip * Width);
  B.append(QByteArray(64, '\x55'));
  return B;
}

}  // namespace hostile
