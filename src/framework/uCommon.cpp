#include "framework/uCommon.h"

#include <array>

namespace {

// Index order is the option order; values are the defaults.
std::array<int32_t, GlobalOptionCount> GlobalParams = {
    1, 1, 1, 0, 1, 1, static_cast<int32_t>(0xFF00000F), 1, 14};

}  // namespace

int32_t GlobalParam(TGlobalOption Option) { return GlobalParams.at(Option); }

void SetGlobalParam(TGlobalOption Option, int32_t Value) { GlobalParams.at(Option) = Value; }

bool GetBackgroundTexture() { return GlobalParam(goWindowBackgroundTexture) != 0; }

TColor GetBackgroundColor() { return GlobalParam(goWindowBackgroundColor); }
