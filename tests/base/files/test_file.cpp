#include "base/files/uFile.h"
#include "FileTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>

using namespace filetest;

namespace {
class TFileBasics : public TFileTest {
 protected:
  // Every raw line of the file as TFile reads it.
  std::vector<QByteArray> RawLines(const QString& Name, TFileCharset Charset, uint32_t Flags = 0) {
    TFile F;
    F.SetDefaultCharset(Charset);
    std::vector<QByteArray> Lines;
    if (!F.Open(Name, fmReadOnly, Flags)) return {QByteArray("<open failed>")};
    QByteArray Line;
    while (F.ReadlnNoConversion(Line)) Lines.push_back(Line);
    EXPECT_TRUE(F.Eof());
    F.Close();
    return Lines;
  }
};

// The straightforward reading of the line rules, to compare against.
std::vector<QByteArray> ReferenceLines(const QByteArray& Data, bool Units) {
  std::vector<QByteArray> Lines;
  const qsizetype Step = Units ? 2 : 1;
  QByteArray Line;
  bool Pending = false;  // bytes after the last LF make one more line
  qsizetype I = 0;
  for (; I + Step <= Data.size(); I += Step) {
    Pending = true;
    const int Unit = Units ? (uint8_t(Data[I]) | uint8_t(Data[I + 1]) << 8) : uint8_t(Data[I]);
    if (Unit == 10) {
      Lines.push_back(Line);
      Line.clear();
      Pending = false;
    } else if (Unit != 13) {
      Line.append(Data.mid(I, Step));
    }
  }
  if (I < Data.size()) {
    Line.append(Data.mid(I));
    Pending = true;
  }
  if (Pending) Lines.push_back(Line);
  return Lines;
}
}  // namespace

TEST_F(TFileBasics, MarkDetection) {
  const QByteArray Mark8("\xEF\xBB\xBF");
  struct Case {
    const char* Name;
    QByteArray Bytes;
    uint32_t Flags;
    TFileCharset Expected;
    int64_t Size;
    QByteArray FirstLine;
  } Cases[] = {
      {"utf8 mark is skipped", Mark8 + "abc\r\ndef", 0, fcUTF8, 8, "abc"},
      {"one byte, no mark", "A", 0, fcAnsi, 1, "A"},
      {"two bytes of the utf8 mark are data", "\xEF\xBB", 0, fcAnsi, 2, "\xEF\xBB"},
      {"utf8 mark alone", "\xEF\xBB\xBF", 0, fcUTF8, 0, "<none>"},
      {"utf16le mark alone", "\xFF\xFE", 0, fcUTF16LE, 0, "<none>"},
      {"utf32le is taken as utf16le", QByteArray("\xFF\xFE\0\0A\0\n\0", 8), 0, fcUTF16LE, 6, QByteArray("\0\0A\0", 4)},
      {"utf16be", QByteArray("\xFE\xFF\0A", 4), 0, fcUTF16BE, 2, QByteArray("\0A", 2)},
      {"bocu1b is never chosen", "\xFB\xEE\x28\xFFz", 0, fcBOCU1, 2, "\xFFz"},
      {"gb18030", "\x84\x31\x95\x33x", 0, fcGB18030, 1, "x"},
      {"utf7", "+/v8-", 0, fcUTF7a, 1, "-"},
      {"utf32be", QByteArray("\0\0\xFE\xFFq", 5), 0, fcUTF32BE, 1, "q"},
      {"no-prefix flag keeps the mark as data", Mark8 + "abc", FILE_FLAG_NO_PREFIX, fcUTF8, 6, Mark8 + "abc"},
      {"no-buffering flag skips detection", Mark8 + "abc", FILE_FLAG_NO_BUFFERING, fcUTF8, 6, Mark8 + "abc"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteRaw(Path("m"), C.Bytes);
    TFile F;
    ASSERT_TRUE(F.Open(Path("m"), fmReadOnly, C.Flags));
    EXPECT_EQ(F.Charset(), C.Expected);
    EXPECT_EQ(F.FileSize(), C.Size);
    EXPECT_EQ(F.FilePos(), 0);
    QByteArray Line;
    EXPECT_EQ(F.ReadlnNoConversion(Line), C.FirstLine != "<none>");
    if (C.FirstLine != "<none>") {
      EXPECT_EQ(Line, C.FirstLine);
    }
    F.Close();
  }
}

TEST_F(TFileBasics, FileWithoutMarkTakesTheDefaultCharset) {
  WriteRaw(Path("d"), "plain");
  TFile F;
  F.SetCharset(fcUTF16LE);
  F.SetDefaultCharset(fcUTF8);
  ASSERT_TRUE(F.Open(Path("d"), fmReadOnly, 0));
  EXPECT_EQ(F.Charset(), fcUTF8);
}

TEST_F(TFileBasics, LineRules) {
  struct Case {
    const char* Name;
    QByteArray Bytes;
    TFileCharset Charset;
    std::vector<QByteArray> Lines;
  } Cases[] = {
      {"CR is dropped anywhere", "A\rB\nC", fcAnsi, {"AB", "C"}},
      {"empty file has no line", "", fcAnsi, {}},
      {"final LF ends the last line", "x\n", fcAnsi, {"x"}},
      {"empty lines", "\n\n", fcAnsi, {"", ""}},
      {"CR LF", "a\r\n b\r\n", fcAnsi, {"a", " b"}},
      {"CR CR LF", "\r\r\n", fcAnsi, {""}},
      {"last line without LF", "no newline", fcAnsi, {"no newline"}},
      {"utf16 LF", QByteArray("A\0\n\0B\0\n\0", 8), fcUTF16LE, {QByteArray("A\0", 2), QByteArray("B\0", 2)}},
      {"utf16 CR LF gives the same lines",
       QByteArray("A\0\r\0\n\0B\0\r\0\n\0", 12),
       fcUTF16LE,
       {QByteArray("A\0", 2), QByteArray("B\0", 2)}},
      {"utf16 CR inside a line", QByteArray("A\0\r\0B\0", 6), fcUTF16LE, {QByteArray("A\0B\0", 4)}},
      {"utf16 unit 0x0A0D is no line end",
       QByteArray("\x0D\x0A"
                  "A\0",
                  4),
       fcUTF16LE,
       {QByteArray("\x0D\x0A"
                   "A\0",
                   4)}},
      {"utf16 lone last byte is kept", QByteArray("A\0B", 3), fcUTF16LE, {QByteArray("A\0B", 3)}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteRaw(Path("l"), C.Bytes);
    EXPECT_EQ(RawLines(Path("l"), C.Charset), C.Lines);
  }
}

// Random lines of every length around the 128 KiB buffer edges, compared with
// the straightforward splitter.
TEST_F(TFileBasics, LinesAcrossBufferEdgesMatchTheReference) {
  std::mt19937 Random(7);
  for (const bool Units : {false, true}) {
    SCOPED_TRACE(Units ? "utf16" : "bytes");
    QByteArray Data;
    const char Alphabet[] = "abc\r\n\n";
    while (Data.size() < 400000) {
      const int Kind = int(Random() % 20);
      const qsizetype Length = Kind == 0 ? qsizetype(Random() % 140000) : qsizetype(Random() % 90);
      for (qsizetype I = 0; I < Length; ++I) {
        Data.append(Alphabet[Random() % 6]);
        if (Units) Data.append(char(Random() % 4 == 0 ? 1 : 0));
      }
    }
    Data.append(Units ? QByteArray("z", 1) : QByteArray("tail"));
    WriteRaw(Path("big"), Data);
    EXPECT_EQ(RawLines(Path("big"), Units ? fcUTF16LE : fcAnsi), ReferenceLines(Data, Units));
  }
}

TEST_F(TFileBasics, TextDecoding) {
  struct Case {
    const char* Name;
    QByteArray Bytes;
    QString Line;
    QByteArray ByteLine;
  } Cases[] = {
      {"utf8 with mark", "\xEF\xBB\xBF\xCE\xA9m\r\n", QString::fromUtf8("\xCE\xA9m"), "\xCE\xA9m"},
      {"ansi is the locale's utf8", "\xCE\xA9", QString::fromUtf8("\xCE\xA9"), "\xCE\xA9"},
      {"invalid ansi bytes become replacement characters", "\xFFz", QStringLiteral(u"\uFFFDz"), "\xFFz"},
      {"utf16le", QByteArray("\xFF\xFE\xA9\x03m\0\n\0", 8), QString::fromUtf8("\xCE\xA9m"), "\xCE\xA9m"},
      {"invalid utf8 becomes replacement characters", "\xEF\xBB\xBF\xFFz", QStringLiteral(u"\uFFFDz"), "\xEF\xBF\xBDz"},
      {"utf8 keeps a zero-width no-break space", "\xEF\xBB\xBF\xEF\xBB\xBFx", QStringLiteral(u"\uFEFFx"),
       "\xEF\xBB\xBFx"},
      {"utf16le keeps a zero-width no-break space", QByteArray("\xFF\xFE\xFF\xFEx\0", 6), QStringLiteral(u"\uFEFFx"),
       "\xEF\xBB\xBFx"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteRaw(Path("t"), C.Bytes);
    TFile F;
    ASSERT_TRUE(F.Open(Path("t"), fmReadOnly, 0));
    QString Line;
    EXPECT_TRUE(F.Readln(Line));
    EXPECT_EQ(Line, C.Line);
    F.SeekBegin();
    QByteArray ByteLine;
    EXPECT_TRUE(F.Readln(ByteLine));
    EXPECT_EQ(ByteLine, C.ByteLine);
  }
}

TEST_F(TFileBasics, WritingMarksAndEncodings) {
  struct Case {
    const char* Name;
    TFileCharset Charset;
    uint32_t Flags;
    QByteArray Expected;
  } Cases[] = {
      {"utf8 gets its mark", fcUTF8, 0, "\xEF\xBB\xBF\xCE\xA9\r\n"},
      {"ansi has no mark", fcAnsi, 0, "\xCE\xA9\r\n"},
      {"utf16le", fcUTF16LE, 0, QByteArray("\xFF\xFE\xA9\x03\r\0\n\0", 8)},
      {"no-prefix flag", fcUTF8, FILE_FLAG_NO_PREFIX, "\xCE\xA9\r\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFile F;
    F.SetCharset(C.Charset);
    ASSERT_TRUE(F.Open(Path(QStringLiteral("w") + QString::fromLatin1(C.Name)), fmRewrite, C.Flags));
    EXPECT_TRUE(F.Writeln(QString::fromUtf8("\xCE\xA9")));
    EXPECT_TRUE(F.Close());
    EXPECT_EQ(ReadRaw(Path(QStringLiteral("w") + QString::fromLatin1(C.Name))), C.Expected);
  }
}

TEST_F(TFileBasics, ByteStringsAreWrittenAsAnsiText) {
  TFile F;
  F.SetCharset(fcUTF16LE);
  ASSERT_TRUE(F.Open(Path("b"), fmRewrite, FILE_FLAG_NO_PREFIX));
  EXPECT_TRUE(F.Write(QByteArray("\xCE\xA9")));
  EXPECT_TRUE(F.Write(QByteArray()));
  EXPECT_TRUE(F.Close());
  EXPECT_EQ(ReadRaw(Path("b")), QByteArray("\xA9\x03", 2));
}

TEST_F(TFileBasics, Appending) {
  struct Case {
    const char* Name;
    QByteArray Before;  // "<none>": no file
    QByteArray After;
  } Cases[] = {
      {"non-empty file: no mark, continues at the end", "abc", "abcxy"},
      {"empty file gets the mark", "", "\xEF\xBB\xBFxy"},
      {"new file gets the mark", "<none>", "\xEF\xBB\xBFxy"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QFile::remove(Path("a"));
    if (C.Before != "<none>") WriteRaw(Path("a"), C.Before);
    TFile F;
    ASSERT_TRUE(F.Open(Path("a"), fmAppend, 0));
    EXPECT_TRUE(F.Write(QStringLiteral("xy")));
    EXPECT_TRUE(F.Close());
    EXPECT_EQ(ReadRaw(Path("a")), C.After);
  }
}

// A write into the middle of a file must leave the bytes after it alone.
TEST_F(TFileBasics, WritingInsideAFileKeepsTheRest) {
  for (const bool Protection : {false, true}) {
    SCOPED_TRACE(Protection ? "protected" : "direct");
    WriteRaw(Path("rw"), "0123456789\nnext");
    TFile F;
    F.SetProtection(Protection);
    ASSERT_TRUE(F.Open(Path("rw"), fmReadAndWrite, 0));
    ASSERT_TRUE(F.Seek(2));
    EXPECT_TRUE(F.WriteNoConversion(QByteArray("ab")));
    F.SeekBegin();
    QByteArray Line;
    EXPECT_TRUE(F.Readln(Line));
    EXPECT_EQ(Line, "01ab456789");
    EXPECT_TRUE(F.Readln(Line));
    EXPECT_EQ(Line, "next");
    EXPECT_TRUE(F.Close());
    EXPECT_EQ(ReadRaw(Path("rw")), "01ab456789\nnext");
  }
}

TEST_F(TFileBasics, FillWriteAndTruncate) {
  TFile F;
  ASSERT_TRUE(F.Open(Path("z"), fmRewrite, FILE_FLAG_NO_PREFIX));
  EXPECT_TRUE(F.FillWrite(300000));
  EXPECT_EQ(F.FileSize(), 300000);
  ASSERT_TRUE(F.Seek(100));
  EXPECT_TRUE(F.Truncate());
  EXPECT_EQ(F.FileSize(), 100);
  EXPECT_TRUE(F.Close());
  EXPECT_EQ(ReadRaw(Path("z")), QByteArray(100, '\0'));
}

TEST_F(TFileBasics, ShortReadWarnsAndFails) {
  WriteRaw(Path("s"), "12345");
  TFile F;
  ASSERT_TRUE(F.Open(Path("s"), fmReadOnly, FILE_FLAG_NO_PREFIX));
  char Buffer[10];
  EXPECT_FALSE(F.BlockRead(Buffer, 10));
  EXPECT_EQ(F.FilePos(), 5);
  EXPECT_TRUE(Dialog.Showed(QStringLiteral("Reading only 5 bytes/10 bytes from ") + Path("s")));
}

TEST_F(TFileBasics, CountersAndDebugLines) {
  WriteRaw(Path("c"), "0123456789");
  const uint32_t Reads = ReadCount, Writes = WriteCount;
  const int64_t Read = ReadBytes, Written = WriteBytes;
  {
    TFile F;
    ASSERT_TRUE(F.Open(Path("c"), fmReadOnly, FILE_FLAG_NO_PREFIX));
    char Buffer[10];
    EXPECT_TRUE(F.BlockRead(Buffer, 10));
    F.Close();
  }
  EXPECT_EQ(ReadCount - Reads, 1u);
  EXPECT_EQ(ReadBytes - Read, 10);
  {
    TFile F;
    F.SetProtection(false);
    ASSERT_TRUE(F.Open(Path("c"), fmRewrite, 0));
    F.Close();
  }
  EXPECT_EQ(WriteCount - Writes, 1u);
  EXPECT_EQ(WriteBytes - Written, 3);
  const QStringList Expected = {QStringLiteral("Opening for Read Only ") + Path("c"),
                                QStringLiteral("Reading 10 bytes from ") + Path("c"),
                                QStringLiteral("Closing ") + Path("c"),
                                QStringLiteral("Opening for Rewrite ") + Path("c"),
                                QStringLiteral("Writing 3 bytes to ") + Path("c"),
                                QStringLiteral("Closing ") + Path("c")};
  EXPECT_EQ(Log.Lines, Expected);
}

TEST_F(TFileBasics, ProtectedRewriteFillsAWorkingFileBesideTheRealOne) {
  WriteRaw(Path("p.txt"), "old");
  TFile F;
  ASSERT_TRUE(F.Open(Path("p.txt"), fmRewrite, 0));
  EXPECT_EQ(F.TempFileName(), Path(".p.txt.~tmp"));
  EXPECT_TRUE(F.Write(QStringLiteral("new")));
  EXPECT_TRUE(F.FlushFileBuffers());
  EXPECT_EQ(ReadRaw(Path("p.txt")), "old");
  EXPECT_TRUE(Exists(Path(".p.txt.~tmp")));
  EXPECT_TRUE(F.Close());
  EXPECT_EQ(ReadRaw(Path("p.txt")), "\xEF\xBB\xBFnew");
  EXPECT_FALSE(Exists(Path(".p.txt.~tmp")));
}

TEST_F(TFileBasics, WithoutProtectionTheRealFileIsWritten) {
  WriteRaw(Path("u.txt"), "old");
  TFile F;
  F.SetProtection(false);
  ASSERT_TRUE(F.Open(Path("u.txt"), fmRewrite, FILE_FLAG_NO_PREFIX));
  EXPECT_EQ(F.TempFileName(), Path("u.txt"));
  EXPECT_EQ(ReadRaw(Path("u.txt")), "");
  F.Close();
}

TEST_F(TFileBasics, CloseTwiceWarns) {
  WriteRaw(Path("c2"), "x");
  TFile F;
  ASSERT_TRUE(F.Open(Path("c2"), fmReadOnly, 0));
  EXPECT_TRUE(F.Close());
  EXPECT_FALSE(F.Close());
  ASSERT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_EQ(Dialog.Shown[0].Text, QStringLiteral("Cannot again close file %1."));
  EXPECT_EQ(Dialog.Shown[0].Params, QStringList{Path("c2")});
}

TEST_F(TFileBasics, DestroyingAnOpenFileLeavesTheRealFileUntouched) {
  WriteRaw(Path("f.txt"), "old");
  {
    TFile F;
    ASSERT_TRUE(F.Open(Path("f.txt"), fmRewrite, 0));
    F.Write(QStringLiteral("half-written"));
  }
  ASSERT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_EQ(Dialog.Shown[0].Text, QStringLiteral("Forcing close of file %1."));
  EXPECT_EQ(Dialog.Shown[0].Params, QStringList{Path(".f.txt.~tmp")});
  EXPECT_EQ(ReadRaw(Path("f.txt")), "old");
  EXPECT_FALSE(Exists(Path(".f.txt.~tmp")));
}

TEST_F(TFileBasics, OpeningAnOpenFileClosesTheFirstOne) {
  TFile F;
  ASSERT_TRUE(F.Open(Path("one"), fmRewrite, FILE_FLAG_NO_PREFIX));
  F.Write(QStringLiteral("1"));
  ASSERT_TRUE(F.Open(Path("two"), fmRewrite, FILE_FLAG_NO_PREFIX));
  ASSERT_EQ(Dialog.Shown.size(), 1u);
  EXPECT_EQ(Dialog.Shown[0].Text, QStringLiteral("Forcing close file %1."));
  EXPECT_EQ(Dialog.Shown[0].Params, QStringList{Path("two")});
  EXPECT_EQ(ReadRaw(Path("one")), "1");
  F.Close();
}

TEST_F(TFileBasics, UnsupportedCharsetWarns) {
  WriteRaw(Path("be"), QByteArray("\xFE\xFF\0A", 4));
  TFile F;
  ASSERT_TRUE(F.Open(Path("be"), fmReadOnly, 0));
  QString Line = QStringLiteral("stale");
  EXPECT_FALSE(F.Readln(Line));
  EXPECT_TRUE(Line.isEmpty());
  F.Close();
  F.SetCharset(fcUTF32LE);
  ASSERT_TRUE(F.Open(Path("w32"), fmRewrite, FILE_FLAG_NO_PREFIX));
  EXPECT_FALSE(F.Write(QStringLiteral("x")));
  F.Close();
  ASSERT_EQ(Dialog.Shown.size(), 2u);
  for (const TShownMessage& M : Dialog.Shown) EXPECT_EQ(M.Text, QStringLiteral("Unsupported charset in file %1"));
  EXPECT_EQ(Dialog.Shown[0].Params, QStringList{Path("be")});
}

TEST_F(TFileBasics, RetryRepeatsTheFailedCall) {
  int Asked = 0;
  Dialog.Answer = [&](const TShownMessage& M) {
    ++Asked;
    EXPECT_TRUE(M.Retry) << M.Text.toStdString();
    EXPECT_EQ(M.Params, QStringList{Path("late")});
    WriteRaw(Path("late"), "here now");
    return 0;  // Retry
  };
  TFile F;
  EXPECT_TRUE(F.Open(Path("late"), fmReadOnly, 0));
  EXPECT_EQ(Asked, 1);
  F.Close();
}

namespace {
// Lowers this process's file size limit while it lives: writing past it fails
// with EFBIG, as on a full disk (the signal that comes with it is ignored).
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) : FOldSignal(signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    const rlimit Low{Bytes, FOld.rlim_max};
    setrlimit(RLIMIT_FSIZE, &Low);
  }
  ~TFileSizeLimit() {
    Lift();
    signal(SIGXFSZ, FOldSignal);
  }
  void Lift() { setrlimit(RLIMIT_FSIZE, &FOld); }

 private:
  sighandler_t FOldSignal;
  rlimit FOld{};
};
}  // namespace

// The disk fills up in the middle of a call and Retry is answered once space is
// back: the call is repeated from the same place and succeeds, and the file ends
// up as if nothing had happened.
TEST_F(TFileBasics, RetryAfterAFullDiskCompletesTheCall) {
  const QByteArray Block(100 * 1024, 'x');
  const struct {
    const char* Name;
    std::function<bool(TFile&)> Call;
    QByteArray Expected;
    uint32_t Transfers;  // block writes counted
  } Cases[] = {
      {"block write", [&](TFile& F) { return F.BlockWrite(Block.constData(), uint32_t(Block.size())); }, Block, 1},
      {"buffer saved at close", [&](TFile& F) { return F.WriteNoConversion(Block); }, Block, 1},
      {"truncate beyond the end", [&](TFile& F) { return F.Seek(Block.size()) && F.Truncate(); },
       QByteArray(Block.size(), '\0'), 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFileSizeLimit Limit(64 * 1024);
    Dialog.Shown.clear();
    Dialog.Answer = [&](const TShownMessage&) {
      Limit.Lift();
      return 0;  // Retry
    };
    const uint32_t Writes = WriteCount;
    TFile F;
    ASSERT_TRUE(F.Open(Path("full"), fmRewrite, FILE_FLAG_NO_PREFIX));
    EXPECT_TRUE(C.Call(F));
    EXPECT_EQ(F.FileSize(), Block.size());
    EXPECT_TRUE(F.Close());
    EXPECT_EQ(ReadRaw(Path("full")), C.Expected);
    EXPECT_EQ(WriteCount - Writes, C.Transfers);
    ASSERT_EQ(Dialog.Shown.size(), 1u);
    EXPECT_EQ(Dialog.Shown[0].Text, ErrorCodeToStr(EFBIG) + QStringLiteral("\n%1"));
    EXPECT_EQ(Dialog.Shown[0].Params, QStringList{Path(".full.~tmp")});
  }
}

TEST_F(TFileBasics, MissingFileWithoutDialogFailsAtOnce) {
  MessageDialogHook = nullptr;
  TFile F;
  EXPECT_FALSE(F.Open(Path("missing"), fmReadOnly, 0));
  EXPECT_FALSE(F.Opened());
  EXPECT_TRUE(Log.Lines.last().startsWith(QStringLiteral("Error Code 2")));
}

TEST_F(TFileBasics, FolderCanNotBeOpenedAsAFile) {
  QDir().mkpath(Path("folder"));
  for (const TFileMode Mode : {fmReadOnly, fmRewrite, fmAppend}) {
    for (const bool Protection : {false, true}) {
      TFile F;
      F.SetProtection(Protection);
      EXPECT_FALSE(F.Open(Path("folder"), Mode, 0)) << int(Mode) << Protection;
    }
  }
  EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
}

TEST_F(TFileBasics, ByteRangeLocksExcludeOtherHandles) {
  WriteRaw(Path("lock"), "0123456789");
  TFile A, B;
  A.SetProtection(false);
  B.SetProtection(false);
  ASSERT_TRUE(A.Open(Path("lock"), fmReadAndWrite, 0));
  ASSERT_TRUE(B.Open(Path("lock"), fmReadAndWrite, 0));
  EXPECT_TRUE(A.Lock(0, 10));
  EXPECT_FALSE(B.Lock(5, 10));
  EXPECT_TRUE(B.Lock(10, 5));
  EXPECT_TRUE(A.UnLock(0, 10));
  EXPECT_TRUE(B.Lock(5, 5));
}

TEST_F(TFileBasics, DeleteAfterClose) {
  for (const bool Protection : {false, true}) {
    WriteRaw(Path("del"), "keep?");
    TFile F;
    F.SetProtection(Protection);
    F.SetDeleteAfterClose(true);
    ASSERT_TRUE(F.Open(Path("del"), fmRewrite, 0));
    F.Write(QStringLiteral("x"));
    F.Close();
    // Protected: the real file is left alone and only the working copy goes.
    EXPECT_EQ(Exists(Path("del")), Protection);
    EXPECT_FALSE(Exists(Path(".del.~tmp")));
  }
}
