#include "gui/framework/uCommon.h"

#include "base/framework/uGlobalOptions.h"

// --- TCommonMenu ---------------------------------------------------------------------

namespace {
TCommonMenu CommonMenuObject;
}  // namespace

TCommonMenu* const CommonMenu = &CommonMenuObject;

void TCommonMenu::RWCommon(bool Save) {
  if (MainIni) RWGlobalOptions(*MainIni, Save);
}

// The File, Options and Help items come with the menu look; until then the menu
// stays as the form made it.
void TCommonMenu::CreateCommonMenu(QWidget* /*Menu*/) {}

// The options dialog comes later; until then the options are edited in the file.
void TCommonMenu::GlobalOptions1Click() {}
