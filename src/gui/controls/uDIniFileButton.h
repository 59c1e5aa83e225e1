// Keeps a TDButton's Down state in the options file.
#pragma once

#include "base/settings/uDIniFile.h"

class TDButton;

// The key is ControlNameToIdent of the button's name.
void RWButton(TDIniFile& Ini, const QString& Section, TDButton* Button, bool Save);
