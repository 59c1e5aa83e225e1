// An object bound to one file: it reads the whole file when it gets a name and
// writes the whole file when asked. The options file is the one such object.
#pragma once

#include "base/core/uData.h"

#include <QString>

class TRWFile : public TObject {
 public:
  // A virtual RWData cannot reach a descendant from a base constructor, so the
  // descendant's own constructor calls Open(FileName) to read the file.
  TRWFile() = default;
  ~TRWFile() override = default;
  TRWFile(const TRWFile&) = delete;
  TRWFile& operator=(const TRWFile&) = delete;

  // Reads the whole file into the object (Save false) or writes the object to it.
  virtual void RWData(bool Save) = 0;

  // Sets FileName, which reads the file when the name is new; always true.
  bool Open(const QString& FileName);
  const QString& FileName() const { return FFileName; }
  // Names are compared exactly: a name that differs only in letter case is a
  // different file here and is read.
  void SetFileName(const QString& Value);
  void Reload();

 protected:
  QString FFileName;
};
