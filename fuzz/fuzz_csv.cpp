// Fuzzes the CSV reader through the buffered file. The first byte chooses the
// column count (0 to 3) and whether remarks are data; the rest is the file. Checked
// on every input: a fixed count always gives that many fields, the line count
// grows by one per data line, reading ends, and every line's fields written back
// quoted and joined by ";" split into the same fields again.
#include "base/files/uCSVFile.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One file for the whole run, rewritten for each input: creating a file per input
// would cost more than reading it. It lives in memory where it can: on ext4 a file cut
// to nothing and written again is flushed to the disk when it is closed, which made the
// disk, not the reader, the measure of the run (under 900 inputs a second).
struct TInputFile {
  QString Name;
  int Handle = -1;
  TInputFile() {
    char Memory[] = "/dev/shm/ohm-fuzz-csv-XXXXXX";
    char Disk[] = "/tmp/ohm-fuzz-csv-XXXXXX";
    char* Pattern = Memory;
    Handle = mkstemp(Pattern);
    if (Handle < 0) Handle = mkstemp(Pattern = Disk);
    if (Handle < 0) abort();
    Name = QFile::decodeName(Pattern);
  }
  ~TInputFile() {
    close(Handle);
    unlink(QFile::encodeName(Name).constData());
  }
  void Fill(const uint8_t* Data, size_t Size) {
    // Written first and then cut to its size: never cut to nothing, which on a disk
    // asks for the flush at closing.
    if (pwrite(Handle, Data, Size, 0) != ssize_t(Size) || ftruncate(Handle, off_t(Size)) != 0) abort();
  }
};

QString Quoted(const TArrayOfString& Fields) {
  QStringList Written;
  for (QString Field : Fields) Written << u'"' + Field.replace(u'"', QStringLiteral("\"\"")) + u'"';
  return Written.join(u';');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TInputFile Input;
  if (Size == 0) return 0;
  const int32_t ColumnCount = Data[0] & 3;
  Input.Fill(Data + 1, Size - 1);

  TCSVFile Csv(ColumnCount);
  Csv.AcceptRemark = (Data[0] & 4) != 0;
  if (!Csv.Open(Input.Name)) abort();
  TArrayOfString Again;
  for (int32_t Lines = 0; !Csv.Eof(); ++Lines) {
    if (Lines > int32_t(Size)) abort();  // every call consumes at least one line
    const int32_t Before = Csv.LineIndex();
    const TArrayOfString Fields = Csv.ReadLine();
    if (ColumnCount > 0 && Fields.size() != ColumnCount) abort();
    if (Csv.LineIndex() != Before && Csv.LineIndex() != Before + 1) abort();
    if (Fields.isEmpty()) continue;  // only remarks were left
    SplitCSVLine(Quoted(Fields), ColumnCount, Again);
    if (Again != Fields) abort();
  }
  Csv.Close();
  return 0;
}
