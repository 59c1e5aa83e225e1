// The preferred number series of resistors (E3 to E192) and the values they give over a
// range of resistances.
#pragma once

#include "base/core/uTypes.h"

#include <cstdint>
#include <vector>

enum class TESeries : uint8_t { E3, E6, E12, E24, E48, E96, E192 };

constexpr int32_t ESeriesCount = 7;

// Values per decade: 3, 6, ... 192.
int32_t ESeriesSize(TESeries Series);
// Significant digits of the table: 2 up to E24, 3 from E48 on.
int32_t ESeriesDigits(TESeries Series);
// The decade's values as integers of ESeriesDigits digits (E24: 10, 11, ... 91), ascending.
// They are the standard's values, irregular ones included (E24 2.7 where 10^(5/24) rounds to
// 2.6; E192 9.20 where the formula gives 9.19), not the rounded formula.
const int16_t* ESeriesTable(TESeries Series);

// "E3" … "E192".
QString ESeriesName(TESeries Series);
// Reads "E24", "e24" or "24"; false for anything else, Series then unchanged.
bool ESeriesFromName(const QString& Name, TESeries& Series);

// Every value of the series from Min to Max in ohms, ascending. The ends count with a
// relative slack of 1e-9, so that a range read from "1M" includes the table's 1 MΩ whatever
// the last bit of either. Empty when Min > Max or either is not a positive finite number.
std::vector<Extended> ESeriesValues(TESeries Series, Extended Min, Extended Max);
