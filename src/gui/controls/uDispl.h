// The settings of a segment-style digit display that a label can show instead
// of its text, and the drawing of that display. Every relevant change is
// reported through OnChange, so the owning label redraws.
#pragma once

#include "base/core/uTypes.h"

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class TDBitmap;

class TDispl {
 public:
  std::function<void()> OnChange;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // One digit cell per character; the program's forms use "88".
  QString Format() const { return FFormat; }
  void SetFormat(const QString& Value);
  // Length of a horizontal and of a vertical segment.
  uint8_t SizeX() const { return FSizeX; }
  void SetSizeX(uint8_t Value) { SetField(FSizeX, Value); }
  uint8_t SizeY() const { return FSizeY; }
  void SetSizeY(uint8_t Value) { SetField(FSizeY, Value); }
  // Gaps between the segment ends, across and down.
  uint8_t SpaceSX() const { return FSpaceSX; }
  void SetSpaceSX(uint8_t Value) { SetField(FSpaceSX, Value); }
  uint8_t SpaceSY() const { return FSpaceSY; }
  void SetSpaceSY(uint8_t Value) { SetField(FSpaceSY, Value); }
  // Thickness of a segment.
  uint8_t SizeT() const { return FSizeT; }
  void SetSizeT(uint8_t Value) { SetField(FSizeT, Value); }
  // Pixels between two digit cells.
  uint8_t Spacing() const { return FSpacing; }
  void SetSpacing(uint8_t Value) { SetField(FSpacing, Value); }
  // A preset 0..4 sets the sizes and gaps together; any other value is only stored.
  uint8_t Size() const { return FSize; }
  void SetSize(uint8_t Value);
  TColor ColorA() const { return FColorA; }  // lit segments
  void SetColorA(TColor Value) { SetField(FColorA, Value); }
  TColor ColorD() const { return FColorD; }  // unlit segments
  void SetColorD(TColor Value) { SetField(FColorD, Value); }

  // Copies every setting and notifies once.
  void Assign(const TDispl& Source);

  // Pixel size of the display for Text (at least one cell per Format character).
  QSize Measure(const QString& Text) const;
  // Draws Text with its top-left corner at (X, Y); digits, "-", and blanks
  // (anything else shows as an unlit cell), right-aligned in the cells.
  void Draw(TDBitmap& Bitmap, int32_t X, int32_t Y, const QString& Text) const;

 private:
  template <typename T>
  void SetField(T& Field, T Value) {
    if (Field == Value) return;
    Field = Value;
    if (FEnabled) Notify();
  }
  void Notify() {
    if (OnChange) OnChange();
  }
  int32_t CellCount(const QString& Text) const;

  bool FEnabled = false;
  QString FFormat;
  uint8_t FSizeX = 4;
  uint8_t FSizeY = 4;
  uint8_t FSpaceSX = 2;
  uint8_t FSpaceSY = 2;
  uint8_t FSizeT = 1;
  uint8_t FSpacing = 0;
  uint8_t FSize = 0;
  TColor FColorA = 255;
  TColor FColorD = 128;
};
