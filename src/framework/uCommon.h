#pragma once
// The global options every window of the program shares (background colour and texture,
// shortcuts, splash screen, update checks), their read/write procedure, and the common
// menu object that will carry the File, Options and Help items.

#include "core/uTypes.h"

#include <cstdint>

class QWidget;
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
// The ini key of an option: its identifier without "go".
QString GlobalOptionName(TGlobalOption Option);
// Start-up state: the built-in defaults and every value at its default.
void InitGlobalOptions();

bool GetBackgroundTexture();
TColor GetBackgroundColor();

// When the update check last ran; 0 when never.
extern TDateTime LastUpdate;

class TCommonMenu {
 public:
  // Section "Global Options", the run statistics and "LastUpdate" in MainIni.
  void RWCommon(bool Save);
  // Adds the common File, Options and Help items to Menu (a menu bar or a popup menu).
  void CreateCommonMenu(QWidget* Menu);
  // The Global Options dialog.
  void GlobalOptions1Click();
};

// Lives for the whole run; the lifecycle registers its RWCommon with MainIni.
extern TCommonMenu* const CommonMenu;
