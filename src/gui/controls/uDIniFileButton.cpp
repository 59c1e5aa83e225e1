#include "gui/controls/uDIniFileButton.h"

#include "gui/controls/uDButton.h"

void RWButton(TDIniFile& Ini, const QString& Section, TDButton* Button, bool Save) {
  bool Down = Button->Down();
  Ini.RWBool(Section, ControlNameToIdent(Button->objectName()), Down, Save);
  if (!Save) Button->SetDown(Down);
}
