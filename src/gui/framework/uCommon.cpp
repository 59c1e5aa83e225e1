#include "gui/framework/uCommon.h"

#include "base/framework/uGlobalOptions.h"
#include "gui/locale/uDictionary.h"

#include <QAction>
#include <QMenu>

// --- TCommonMenu ---------------------------------------------------------------------

namespace {
TCommonMenu CommonMenuObject;
}  // namespace

TCommonMenu* const CommonMenu = &CommonMenuObject;

void TCommonMenu::RWCommon(bool Save) {
  if (MainIni) RWGlobalOptions(*MainIni, Save);
}

// The language items lead the Options menu. The other File, Options and Help items
// come with the menu look; until then the menu stays as the form made it.
void TCommonMenu::CreateCommonMenu(QWidget* Menu) {
  if (!Menu) return;
  for (QAction* Item : Menu->actions())
    if (QMenu* Sub = Item->menu(); Sub && Sub->objectName() == QLatin1String("Options1")) CreateLanguageMenu(Sub);
}

// The options dialog comes later; until then the options are edited in the file.
void TCommonMenu::GlobalOptions1Click() {}
