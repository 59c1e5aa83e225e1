// Shared scalar types and enumerations used across every layer.
#pragma once

#include <QString>
#include <QStringList>
#include <cfloat>
#include <cstdint>
#include <vector>

// All computation runs in the x87 80-bit format; results depend on it to the last bit.
using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "Extended must be the 80-bit x87 format (64-bit mantissa)");

using TDateTime = double;  // days since 1899-12-30, fraction = time of day
using TColor = int32_t;    // red in the lowest byte; top byte set = system colour
using TVector = std::vector<Extended>;

enum TMessageLevel : uint8_t {
  mlConfirmation, mlDebug, mlInformation, mlWarning, mlError, mlFatalError, mlNone
};

// Display names of the levels: "Confirmation" … "Fatal Error", "None".
extern const QString MessageLevelStr[mlNone + 1];

// How text is read: ifIO reads "." and "," (files); ifDisplay the user's locale separators
// and date/time formats.
enum TInputFormat : uint8_t { ifIO, ifDisplay };

enum TDlgBtn : uint8_t {
  mbOK, mbYes, mbYesToAll, mbRetry, mbIgnore, mbAbort, mbDelete, mbDeleteAll, mbNo, mbNoToAll, mbCancel
};

// A set of answer buttons, stored as 16 bits like the dialog keeps it.
class TDlgButtons {
 public:
  constexpr TDlgButtons() = default;
  constexpr TDlgButtons(std::initializer_list<TDlgBtn> Buttons) {
    for (TDlgBtn B : Buttons) FBits |= Bit(B);
  }
  constexpr bool Contains(TDlgBtn B) const { return (FBits & Bit(B)) != 0; }
  constexpr void Include(TDlgBtn B) { FBits |= Bit(B); }
  constexpr void Exclude(TDlgBtn B) { FBits &= static_cast<uint16_t>(~Bit(B)); }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr uint16_t Bits() const { return FBits; }
  constexpr bool operator==(const TDlgButtons&) const = default;

 private:
  static constexpr uint16_t Bit(TDlgBtn B) { return static_cast<uint16_t>(1u << B); }
  uint16_t FBits = 0;
};
