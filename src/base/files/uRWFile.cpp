#include "base/files/uRWFile.h"

bool TRWFile::Open(const QString& FileName) {
  SetFileName(FileName);
  return true;
}

void TRWFile::SetFileName(const QString& Value) {
  if (Value == FFileName) return;
  FFileName = Value;
  Reload();
}

void TRWFile::Reload() { RWData(false); }
