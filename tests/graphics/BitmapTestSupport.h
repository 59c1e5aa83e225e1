// Pixel checks shared by the bitmap tests: colours compared as hex text, so that a
// failure shows which channel is off.
#pragma once

#include "graphics/uDBitmap.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>

inline std::string Hex(uint32_t V) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%06X", V);
  return Buf;
}
#define EXPECT_COLOR(Actual, Expected) EXPECT_EQ(Hex(uint32_t(Actual)), Hex(uint32_t(Expected)))

// The colour of one pixel, red in the lowest byte whatever the bitmap's byte order.
inline TColor At(const TDBitmap& B, int32_t X, int32_t Y) { return B.PixelToColor(B.GetPixelAddr(X, Y)->L); }
