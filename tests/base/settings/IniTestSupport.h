// Shared by the options-file tests: a fresh folder with a recording log and
// message dialog (from the file tests), and a one-line picture of an ini's data.
#pragma once

#include "base/files/FileTestSupport.h"
#include "base/settings/uDIniFile.h"

#include <QByteArray>
#include <QString>

namespace initest {

// The UTF-8 mark every saved options file starts with.
inline const QByteArray Mark("\xEF\xBB\xBF");

// The data as it would be saved, one "|" per line end: "[A]|k=v||[B]|x=|".
inline QString Dump(TDIniFile& Ini) {
  QString Text = Ini.SaveToText();
  if (Text.startsWith(QLatin1String("\r\n"))) Text.remove(0, 2);
  return Text.replace(QLatin1String("\r\n"), QLatin1String("|"));
}

// An ini over Text without any file behind it.
inline QString ParsedDump(const QString& Text) {
  TDIniFile Ini{QString()};
  Ini.LoadFromText(Text);
  return Dump(Ini);
}

class TIniTest : public filetest::TFileTest {};

}  // namespace initest
