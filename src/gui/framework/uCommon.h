#pragma once
// The common menu object that carries the File, Options and Help items and reads and
// writes the global options.

#include "base/framework/uGlobalOptions.h"

class QWidget;
class TDIniFile;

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
