// The divider explorer: every voltage divider or regulator feedback divider that a set of
// resistor values can make, each arm one resistor or two in series or in parallel, rated
// against the caller's limits; it counts the accepted variants exactly and lists the best N.
//
// A variant is an upper arm (R1) and a lower arm (R2), each a shape and its parts: one value
// a; or two values a <= b in series; or two values a <= b in parallel. a = b is allowed (two
// resistors of one value). Variants differ when a shape or a part differs, even where the
// resistances coincide: 2.2k + 2.2k in series and a single 4.4k would be two variants.
//
// Circuits:
//  - divider: Vout = Vin * R2L / (R1 + R2L), R2L = R2 || load (no load: R2L = R2);
//  - feedback: Vout = Vref * (1 + R1 / R2) + Iadj * R1. R2 is the resistor across Vref and
//    R1 the one across Vout - Vref: for a regulator whose feedback pin sits Vref above ground
//    R1 runs from the output to the pin (Iadj then flows into the pin); for an LM317-style
//    one, with Vref between the output and the adjust pin, R1 runs from the pin to ground
//    (Iadj flows out of the pin). "Upper" below means R1, "lower" R2.
// Error: (Vout - wanted) / wanted in %, with the load where one is given. Current: through R1
// (for the divider with a load, the current drawn from the input). Output resistance: R1 || R2.
// Tolerance band: the errors with every resistor at +t or -t; series and parallel arms scale
// with their parts, so the extremes are R1 (1 ± t) with R2 (1 ∓ t); the load has none.
// Power: every resistor's, without and with the load (the feedback divider has one case).
#pragma once

#include "base/calc/uESeries.h"
#include "base/core/uTypes.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

enum class TCircuit : uint8_t { Divider, Feedback };

// In the fixed final order of the list: a single before a series before a parallel arm.
enum class TArmShape : uint8_t { Single, Series, Parallel };
constexpr uint8_t ShapeBit(TArmShape Shape) { return uint8_t(1u << static_cast<uint8_t>(Shape)); }
constexpr uint8_t AllShapes = 7;

enum class TRankBy : uint8_t { Error, Parts, Current };

// The question. Every field has the default the issue's users expect; an ∞ limit is none.
struct TExplorerQuery {
  TCircuit Circuit = TCircuit::Divider;
  Extended Vin = 12;   // V, divider input (for a wanted ratio: 1, and Vout the ratio)
  Extended Vout = 6;   // V, the wanted output of either circuit
  Extended Load = std::numeric_limits<Extended>::infinity();  // Ω, divider only
  Extended Vref = 1.25L;  // V, feedback reference
  Extended Iadj = 0;      // A, feedback adjust-pin current out of the pin into R2

  // Values: the series over RangeMin..RangeMax, or the stock list; then minus Exclude
  // (a value within 1e-9 relative of an excluded one is dropped).
  TESeries Series = TESeries::E24;
  Extended RangeMin = 10;
  Extended RangeMax = 1e6L;
  bool UseStock = false;
  std::vector<Extended> Stock;
  std::vector<Extended> Exclude;

  uint8_t UpperShapes = AllShapes;  // ShapeBit() set
  uint8_t LowerShapes = AllShapes;

  Extended MaxError = 1;          // %
  Extended Tolerance = 0;         // % of every resistor
  bool BandWithinError = false;   // the whole tolerance band must stay within MaxError
  Extended MaxPower = std::numeric_limits<Extended>::infinity();  // W per resistor
  Extended MinCurrent = 0;        // A
  Extended MaxCurrent = std::numeric_limits<Extended>::infinity();
  Extended MinTotal = 0;          // Ω, R1 + R2
  Extended MaxTotal = std::numeric_limits<Extended>::infinity();
  Extended MaxRout = std::numeric_limits<Extended>::infinity();  // Ω

  TRankBy Rank = TRankBy::Error;
  int32_t Top = 20;  // 0 … ExplorerMaxTop
};

struct TExplorerArm {
  TArmShape Shape = TArmShape::Single;
  Extended A = 0;  // Ω, the smaller part
  Extended B = 0;  // Ω, the larger part; 0 for a single
  Extended R = 0;  // Ω, the arm
  int32_t Parts() const { return Shape == TArmShape::Single ? 1 : 2; }
};

// One listed variant. Case 0 is without the load, case 1 with it (equal without a load).
struct TExplorerVariant {
  TExplorerArm Upper, Lower;
  Extended Output[2] = {};    // V
  Extended Error = 0;         // %, with the load
  Extended BandLow = 0;       // %, lowest error within the tolerance band
  Extended BandHigh = 0;      // %, highest
  Extended Current = 0;       // A, through R1
  Extended Power[2][4] = {};  // W: upper A, upper B, lower A, lower B (0 where no part)
  Extended TotalPower[2] = {};
  Extended OutputResistance = 0;  // Ω
  int32_t Parts = 0;
};

enum class TExplorerStatus : uint8_t {
  Done,
  Invalid,   // the query is wrong; Message says which field
  Refused,   // it would run too long; Message says which limit
  Stopped,   // the caller asked it to stop; Count and Best are empty
};

struct TExplorerResult {
  TExplorerStatus Status = TExplorerStatus::Done;
  QString Message;
  int64_t Count = 0;  // accepted variants
  std::vector<TExplorerVariant> Best;  // at most Top, best first
  int32_t ValueCount = 0;              // resistor values after exclusion
  int64_t ArmValueCount = 0;           // arm values built (singles and pairs of all shapes used)
};

// The longest list a query may ask for.
constexpr int32_t ExplorerMaxTop = 10'000;

// The refusal limits, fixed so that a refused query is refused on every machine.
// Arm values of all shapes used (E192 over 1 Ω … 10 MΩ with every shape: 1.8 million).
constexpr int64_t ExplorerMaxArmValues = 5'000'000;
// Variants that must be rated one by one because no interval holds them: only with a power
// limit on a divider, for lower arms whose worst resistor may or may not exceed it.
constexpr int64_t ExplorerMaxRatedOneByOne = 100'000'000;

// A search on a worker thread: another thread may ask it to stop and read how far it got.
// The search looks at Stop every few hundred upper arms, so a stop takes effect within
// milliseconds; Progress runs from 0 to 1000 over the whole search (both passes, when
// a power limit needs the estimate first).
struct TExplorerControl {
  std::atomic<bool> Stop{false};
  std::atomic<int32_t> Progress{0};
};

// The fast search. Never raises; a wrong or too large query comes back with its status, a
// stopped one with TExplorerStatus::Stopped.
TExplorerResult ExploreDividers(const TExplorerQuery& Query, TExplorerControl* Control = nullptr);

// The same answer from a straightforward loop over every variant, for tests and benchmarks.
// With UpperStep > 1 only every UpperStep-th upper arm is tried (a sample for timing);
// Count and Best then describe the sample only.
TExplorerResult ExploreDividersPlain(const TExplorerQuery& Query, int64_t UpperStep = 1);

// The resistor values a query uses, ascending and distinct; Problem gets the reason when
// the list is empty or the range is wrong.
std::vector<Extended> ExplorerValues(const TExplorerQuery& Query, QString& Problem);

// A stock list: one value per line in engineering notation ("4k7", "10k", "0R47", "1M"),
// "#" starts a comment, blank lines are skipped. Values come back ascending and distinct.
// A line that is no positive finite resistance is skipped and reported in Errors as
// "Line N: ..." (N counted from 1); returns whether there was none.
bool ReadStockList(const QString& Text, std::vector<Extended>& Values, QStringList& Errors);

// The usual power rating of a chip resistor package ("0201" … "2512"), in W; false for an
// unknown name, Watts then unchanged.
bool PackagePower(const QString& Package, Extended& Watts);

// "1", "S" or "P" for the shape of an arm; "S-P" style codes join the two arms.
QString ArmShapeCode(TArmShape Shape);
// The arm's parts in engineering notation: "4.7 kΩ", "4.7 kΩ + 10 kΩ", "4.7 kΩ || 10 kΩ".
QString ArmText(const TExplorerArm& Arm);
