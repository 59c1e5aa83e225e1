// Reads delimited text files line by line into arrays of fields: tab, comma and
// semicolon all separate, a double quote protects separators, lines starting
// with "#" are remarks. The encoding comes from the file's byte-order mark
// through the buffered file; the reader only reads.
#pragma once

#include "base/files/uFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>

using TArrayOfString = QStringList;

// Splits one line as ReadLine does. ColumnCount 0 gives as many fields as the
// line has; otherwise Fields gets exactly ColumnCount entries (further fields are
// dropped, missing ones empty). Fields keeps its capacity between calls.
void SplitCSVLine(const QString& Line, int32_t ColumnCount, TArrayOfString& Fields);

class TCSVFile {
 public:
  explicit TCSVFile(int32_t ColumnCount);
  ~TCSVFile();
  TCSVFile(const TCSVFile&) = delete;
  TCSVFile& operator=(const TCSVFile&) = delete;

  // Read-only with the sequential-scan hint; a file that can not be opened is
  // reported by the file layer (Retry/Ignore) and gives false.
  bool Open(const QString& FileName);
  // True when nothing was open.
  bool Close();
  // True when no file is open or everything was read. (The C library owns the
  // name EOF as a macro.)
  bool Eof() const;
  // The next data line split into fields; empty lines and remarks are skipped. At
  // the end of the file (also when only remarks were left) the fields are empty.
  TArrayOfString ReadLine();

  int32_t LineIndex() const { return FLineIndex; }
  // Off: lines beginning with "#" are skipped; on: they are data.
  bool AcceptRemark = false;

 private:
  TFile FFile;
  int32_t FColumnCount;
  int32_t FLineIndex = 0;
  QString FLine;  // kept for its capacity
};
