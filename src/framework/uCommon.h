#pragma once
// The global options every window of the program shares (background colour and texture,
// shortcuts, splash screen, update checks) and their read/write procedure.

#include "core/uTypes.h"

#include <cstdint>

class TDIniFile;

enum TGlobalOption : uint8_t {
  goStartMenuIcon,
  goDesktopIcon,
  goQuickLaunchIcon,
  goRunAfterStartUp,
  goShowSplashScreenWhenApplicationStarts,
  goWindowBackgroundTexture,
  goWindowBackgroundColor,
  goAutomaticallyCheckForUpdate,
  goCheckForUpdateDaysPeriod
};
constexpr int32_t GlobalOptionCount = 9;

// Current value of a global option (the default until the options are loaded).
int32_t GlobalParam(TGlobalOption Option);
void SetGlobalParam(TGlobalOption Option, int32_t Value);

bool GetBackgroundTexture();
TColor GetBackgroundColor();
