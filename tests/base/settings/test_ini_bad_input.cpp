// Options files from the outside world: broken bytes, huge files, a folder or an
// unreadable file in the file's place, a damaged file, a full disk and a writer
// killed in the middle of a save. The user's settings must never be replaced by
// defaults, and nothing may crash.
#include "base/files/uFile.h"
#include "IniTestSupport.h"
#include "support/ChildProcess.h"
#include "support/RecordingLog.h"
#include "support/ScriptedDialog.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <unistd.h>

using namespace filetest;
using namespace initest;

namespace {

QStringList Entries(const QString& Folder) {
  return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString DamagedCopyName(const QString& Name) {
  return Name + ".damaged-" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

class TIniBadInput : public TIniTest {
 protected:
  // Writes Bytes into a file that no one may read, in a folder that everybody may
  // write. The unprivileged child owns the file, so that it can make it readable.
  void WriteUnreadable(const QString& Name, const QByteArray& Bytes) {
    WriteRaw(Name, Bytes);
    ASSERT_EQ(chmod(Native(Dir.path()).constData(), 0777), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(Native(Name).constData(), UnprivilegedId, UnprivilegedId), 0);
    }
    ASSERT_EQ(chmod(Native(Name).constData(), 0), 0);
  }
  // Counts the error messages shown (the file layer shows each failing call).
  size_t Errors() const {
    return size_t(std::count_if(Dialog.Shown.begin(), Dialog.Shown.end(),
                                [](const TShownMessage& M) { return M.Level == mlError; }));
  }
};

}  // namespace

TEST_F(TIniBadInput, InvalidUtf8LoadsWhatItCanAndCountsAsDamaged) {
  const QString Name = Path("utf8.ini");
  WriteRaw(Name, "[S]\nA=\xFF\xC3 ok\nB=2\n[\xE2\x82]\nC=3\n");
  TDIniFile Ini(Name);
  EXPECT_EQ(Ini.ReadString("S", "A", "-"), QString::fromUtf16(u"\uFFFD\uFFFD ok"));
  EXPECT_EQ(Ini.ReadString("S", "B", "-"), "2");
  EXPECT_TRUE(Ini.GetSectionName(1).startsWith(QChar(0xFFFD)));
  EXPECT_EQ(Ini.GetKeyValue(1, 0), "3");
  EXPECT_TRUE(Ini.Damaged());
  EXPECT_EQ(Ini.FirstBadLine(), 2);
  EXPECT_FALSE(Ini.LoadFailed());
}

TEST_F(TIniBadInput, VeryLongLinesRoundTrip) {
  const QString Name = Path("long.ini");
  const QString Section(1 << 20, QLatin1Char('s'));
  const QString Value = QString(8 << 20, QLatin1Char('v')) + QStringLiteral("=end");
  {
    TDIniFile Ini(Name);
    Ini.WriteString(Section, "K", Value);
    ASSERT_TRUE(Ini.Save());
  }
  TDIniFile Ini(Name);
  EXPECT_EQ(Ini.ReadString(Section, "K", "-"), Value);
}

// About 50 MB in 500,000 keys; the last key proves that nothing was cut off.
TEST_F(TIniBadInput, FiftyMegabyteFileLoads) {
  const QString Name = Path("big.ini");
  QByteArray Bytes = Mark + "\r\n";
  Bytes.reserve(52 << 20);
  const QByteArray Filler(92, 'x');
  for (int S = 0; S < 500; ++S) {
    if (S > 0) Bytes += "\r\n";
    Bytes += "[Section" + QByteArray::number(S) + "]\r\n";
    for (int K = 0; K < 1000; ++K) Bytes += "Key" + QByteArray::number(K) + '=' + Filler + QByteArray::number(S) + "\r\n";
  }
  ASSERT_GT(Bytes.size(), 48 << 20);
  WriteRaw(Name, Bytes);
  TDIniFile Ini(Name);
  EXPECT_EQ(Ini.SectionCount(), 500);
  EXPECT_EQ(Ini.ReadString("Section499", "Key999", "-"), QString::fromLatin1(Filler + "499"));
  EXPECT_EQ(Ini.SaveToText().toUtf8(), Bytes.mid(3)) << "written back byte for byte";
}

TEST_F(TIniBadInput, FolderInPlaceOfTheFileIsLeftAlone) {
  const QString Name = Path("options.ini");
  ASSERT_TRUE(QDir().mkdir(Name));
  {
    TDIniFile Ini(Name);
    EXPECT_EQ(Ini.ReadString("S", "K", "default"), "default");
    EXPECT_TRUE(Ini.LoadFailed());
    EXPECT_FALSE(Ini.InMemory()) << "tried again at the next access";
    for (int I = 0; I < 20; ++I) Ini.ReadNum("S", "K", int32_t(I));
    Ini.WriteString("S", "K", "new");
    EXPECT_EQ(Ini.ReadString("S", "K", "default"), "new") << "the program goes on with what it has";
    EXPECT_FALSE(Ini.Save());
    Ini.AutoSave();
    EXPECT_FALSE(Ini.FileSaved());
    EXPECT_EQ(Errors(), 1u) << "one message, not one per access";
  }  // the destructor tries to save once more
  EXPECT_EQ(ModeOf(Name) & S_IFMT, S_IFDIR);
  EXPECT_EQ(Entries(Dir.path()), QStringList{"options.ini"});
  EXPECT_TRUE(Log.Lines.contains("Not saved because it could not be read: " + Name));
}

// The folder lets anybody write, so a save could replace the file; it must not.
TEST_F(TIniBadInput, UnreadableFileIsNeverOverwrittenAndLoadsOnceReadable) {
  const QString Name = Path("options.ini");
  ASSERT_NO_FATAL_FAILURE(WriteUnreadable(Name, "[S]\r\nK=user's value\r\n"));
  const int Result = RunInChild(TChildUser::Unprivileged, [&]() -> QString {
    {
      TDIniFile Ini(Name);
      if (Ini.ReadString("S", "K", "default") != "default") return "read the unreadable file";
      Ini.WriteString("S", "K", "program default");
      if (Ini.Save() || Ini.FileSaved()) return "saved over the unreadable file";
      Ini.RWData(true);
    }
    if (ReadRaw(Name) != "<missing>") return "the file became readable";
    if (chmod(Native(Name).constData(), 0600) != 0) return "chmod failed";
    TDIniFile Ini(Name);
    Ini.WriteString("S", "Other", "1");
    if (!Ini.Save()) return "a readable file was not saved";
    return {};
  });
  if (Result == ChildSkipped) {
    GTEST_SKIP() << "cannot run as user nobody";
  }
  EXPECT_EQ(Result, 0);
  chmod(Native(Name).constData(), 0644);
  EXPECT_EQ(ReadRaw(Name), Mark + "\r\n[S]\r\nK=user's value\r\nOther=1\r\n");
}

TEST_F(TIniBadInput, UnreadableFileReportsOnceAndRetriesSilently) {
  const QString Name = Path("options.ini");
  ASSERT_NO_FATAL_FAILURE(WriteUnreadable(Name, "[S]\r\nK=stored\r\n"));
  const int Result = RunInChild(TChildUser::Unprivileged, [&]() -> QString {
    TScriptedDialog Shown;
    MessageDialogHook = &Shown;
    TDIniFile Ini(Name);
    for (int I = 0; I < 10; ++I) Ini.ReadString("S", "K", "");
    if (Shown.Shown.size() != 1) return "messages shown: " + QString::number(Shown.Shown.size());
    if (!Ini.LoadFailed()) return "no failure recorded";
    if (chmod(Native(Name).constData(), 0600) != 0) return "chmod failed";
    if (Ini.ReadString("S", "K", "") != "stored") return "not loaded once readable";
    if (Ini.LoadFailed()) return "failure not cleared";
    return {};
  });
  if (Result == ChildSkipped) {
    GTEST_SKIP() << "cannot run as user nobody";
  }
  EXPECT_EQ(Result, 0);
}

TEST_F(TIniBadInput, DamagedFileIsKeptBesideBeforeItIsReplaced) {
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    const char* Loaded;
    bool SaveByDestructor;
  };
  const TCase Cases[] = {
      {"NUL lines among good ones", QByteArray("[S]\nA=1\n\0\0\0\0\n[T]\nB=x\0y\nC=2\n", 28), "[S]|A=1||[T]|C=2|", false},
      {"zero-filled after a crash", QByteArray(4096, '\0'), "", false},
      {"saved only at exit", QByteArray("[S]\nA=1\0\n", 9), "[S]|", true},
      // Whatever the writer never writes is kept too: nothing of the user's file may
      // disappear unseen.
      {"bytes of another character set", QByteArray("[Main]\r\nU1=12\r\nName=Caf\xE9\r\n"),
       "[Main]|U1=12|Name=Caf\uFFFD|", false},
      {"invalid UTF-8 in a section name", QByteArray("[S]\nA=1\n[\xE2\x82]\nC=3\n"), "[S]|A=1||[\uFFFD\uFFFD]|C=3|", false},
      {"a line before the first section", QByteArray("garbage\n[S]\nA=1\n"), "[S]|A=1|", false},
  };
  for (const TCase& Case : Cases) {
    const QString Name = Path("options.ini");
    WriteRaw(Name, Case.Bytes);
    Dialog.Shown.clear();
    {
      TDIniFile Ini(Name);
      EXPECT_EQ(Dump(Ini), Case.Loaded) << Case.Name;
      EXPECT_TRUE(Ini.Damaged()) << Case.Name;
      Ini.WriteString("New", "K", "v");
      if (!Case.SaveByDestructor) {
        EXPECT_TRUE(Ini.Save()) << Case.Name;
        EXPECT_TRUE(Ini.Save()) << Case.Name;  // the second save makes no second copy
      }
    }
    EXPECT_EQ(ReadRaw(DamagedCopyName(Name)), Case.Bytes) << Case.Name;
    EXPECT_EQ(Entries(Dir.path()).size(), 2) << Case.Name;
    EXPECT_FALSE(ReadRaw(Name).contains('\0')) << Case.Name;
    EXPECT_TRUE(ReadRaw(Name).endsWith("[New]\r\nK=v\r\n")) << Case.Name;
    ASSERT_EQ(Dialog.Shown.size(), 1u) << Case.Name;
    EXPECT_EQ(Dialog.Shown[0].Params.first(), Name) << Case.Name;
    EXPECT_EQ(Dialog.Shown[0].Params.last(), DamagedCopyName(Name)) << Case.Name;
    EXPECT_TRUE(Log.Logged(Name + QStringLiteral(", line "))) << Case.Name << Log.Lines.join('\n').toStdString();
    Log.Clear();
    QFile::remove(DamagedCopyName(Name));
  }
}

TEST_F(TIniBadInput, BinaryGarbageWithoutNulIsKeptAndTheFirstBadLineLogged) {
  QByteArray Garbage("[S]\r\nA=1\r\n");
  uint32_t State = 12345;
  for (int I = 0; I < 4096; ++I) {
    State = State * 1103515245u + 12345u;
    Garbage += char(1 + (State >> 16) % 255);  // any byte but NUL
  }
  const QString Name = Path("options.ini");
  WriteRaw(Name, Garbage);
  {
    TDIniFile Ini(Name);
    EXPECT_EQ(Ini.ReadString("S", "A", "-"), "1");  // the first access reads the file
    EXPECT_TRUE(Ini.Damaged());
    EXPECT_EQ(Ini.FirstBadLine(), 3);
    Ini.WriteString("S", "B", "2");
    EXPECT_TRUE(Ini.Save());
  }
  EXPECT_EQ(ReadRaw(DamagedCopyName(Name)), Garbage);
  EXPECT_TRUE(Log.Logged(Name + QStringLiteral(", line 3: bytes that are no UTF-8 text")))
      << Log.Lines.join('\n').toStdString();
}

TEST_F(TIniBadInput, SecondDamagedCopyOfADayGetsANumber) {
  const QString Name = Path("options.ini");
  for (int I = 0; I < 3; ++I) {
    WriteRaw(Name, QByteArray("[S]\n\0\n", 6));
    TDIniFile Ini(Name);
    Ini.WriteString("S", "K", QString::number(I));
  }
  EXPECT_EQ(Entries(Dir.path()), (QStringList{"options.ini", QFileInfo(DamagedCopyName(Name)).fileName(),
                                               QFileInfo(DamagedCopyName(Name)).fileName() + "-1",
                                               QFileInfo(DamagedCopyName(Name)).fileName() + "-2"}));
}

// A file-size limit makes the write fail as a full disk would.
TEST_F(TIniBadInput, FailedWriteKeepsTheDataAndTheOldFile) {
  const QString Name = Path("options.ini");
  WriteRaw(Name, "[S]\r\nK=old\r\n");
  const int Result = RunInChild(TChildUser::Same, [&]() -> QString {
    if (!LimitFileSize(64 * 1024)) return "setrlimit";
    TDIniFile Ini(Name);
    const QString Big(100 * 1024, QLatin1Char('b'));
    Ini.WriteString("S", "K", Big);
    if (Ini.Save()) return "the save succeeded";
    if (Ini.FileSaved()) return "FileSaved after a failed write";
    if (Ini.ReadString("S", "K", "") != Big) return "data lost";
    Ini.WriteString("S", "K", "small");
    if (!Ini.Save()) return "a later save failed";
    return {};
  });
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(ReadRaw(Name), Mark + "\r\n[S]\r\nK=small\r\n");
  EXPECT_EQ(DeleteStaleWorkingFiles(Dir.path()), 0);
}

// A save that can not be written asks the file layer's question naming the file and the
// reason; given up, the old file stays, the log says what is lost, the timer's saves ask
// no more, and closing asks once more. Each way runs in a child, some as another user
// (root writes anywhere).
TEST_F(TIniBadInput, AFailedSaveAsksKeepsTheOldFileAndLogsWhatIsLost) {
  struct TCase {
    const char* Name;
    TChildUser User;
    QString Folder;         // holds the options file
    bool FolderIsAFile;     // a plain file stands where the folder belongs
    bool ReadOnlyFolder;
    bool ReadOnlyFile;      // told once: closing does not ask again
    uint64_t SizeLimit;     // 0: none
    const char* Reason;     // part of the question's text
  };
  const TCase Cases[] = {
      {"a full disk", TChildUser::Same, Path("full"), false, false, false, 64 * 1024, "File too large"},
      {"the folder replaced by a plain file", TChildUser::Same, Path("plain"), true, false, false, 0, "Not a directory"},
      {"a read-only folder", TChildUser::Unprivileged, Path("locked"), false, true, false, 0, "Permission denied"},
      {"the file itself read-only", TChildUser::Same, Path("rofile"), false, false, true, 0, "The file is read-only."},
  };
  ASSERT_EQ(chmod(Native(Dir.path()).constData(), 0755), 0);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const QString Name = Case.Folder + "/options.ini";
    if (Case.FolderIsAFile) {
      WriteRaw(Case.Folder, "a file, not a folder");
    } else {
      ASSERT_TRUE(QDir().mkpath(Case.Folder));
      WriteRaw(Name, "[S]\r\nK=old\r\n");
      if (geteuid() == 0 && Case.User == TChildUser::Unprivileged) {
        ASSERT_EQ(chown(Native(Case.Folder).constData(), UnprivilegedId, UnprivilegedId), 0);
        ASSERT_EQ(chown(Native(Name).constData(), UnprivilegedId, UnprivilegedId), 0);
      }
      if (Case.ReadOnlyFolder) {
        ASSERT_EQ(chmod(Native(Case.Folder).constData(), 0555), 0);
      }
      if (Case.ReadOnlyFile) {
        ASSERT_EQ(chmod(Native(Name).constData(), 0444), 0);
      }
    }
    const int Result = RunInChild(Case.User, [&]() -> QString {
      if (Case.SizeLimit && !LimitFileSize(Case.SizeLimit)) return "setrlimit";
      TRecordingLog ChildLog;
      TScriptedDialog ChildDialog;
      ChildDialog.Answer = AnswerAlways(1);  // Ignore
      MainLog = &ChildLog;
      MessageDialogHook = &ChildDialog;
      {
        TDIniFile Ini(Name);
        Ini.WriteString("S", "K", QString(100 * 1024, QLatin1Char('n')));
        if (Ini.Save()) return "the save succeeded";
        if (ChildDialog.Shown.size() != 1) return "asked " + QString::number(ChildDialog.Shown.size()) + " times";
        const TShownMessage& Question = ChildDialog.Shown[0];
        if (!Question.Retry || !Question.Filled().contains(Case.Folder) || !Question.Filled().contains(Case.Reason))
          return "the question was: " + Question.Filled();
        if (!ChildLog.Logged("Not saved: " + Name)) return "not logged: " + ChildLog.Lines.join(" | ");
        Ini.RWData(true);  // the timer's save
        if (ChildDialog.Shown.size() != 1) return "the timer's save asked again";
      }
      if (ChildDialog.Shown.size() != (Case.ReadOnlyFile ? 1u : 2u)) return "closing asked " + QString::number(ChildDialog.Shown.size() - 1) + " times";
      MainLog = nullptr;
      MessageDialogHook = nullptr;
      return {};
    });
    if (Result == ChildSkipped) continue;
    EXPECT_EQ(Result, 0);
    if (!Case.FolderIsAFile) {
      EXPECT_EQ(ReadRaw(Name), QByteArray("[S]\r\nK=old\r\n"));
    }
    EXPECT_EQ(Entries(Case.FolderIsAFile ? Dir.path() : Case.Folder).filter(WorkingFileSuffix).size(), 0);
  }
}

namespace {

// One complete state of the kill test's file, told apart by Marker: every key's
// value depends on it and so does the file's length.
QString KillTestValue(int64_t Marker, int Key) {
  return QString::number(Marker * 7919 + Key).repeated(int(Marker % 5) + 1);
}

QString KillTestSum(int64_t Marker) {
  uint64_t Sum = 0;
  for (int Key = 0; Key < 200; ++Key) Sum = Sum * 31 + uint64_t(qHash(KillTestValue(Marker, Key)));
  return QString::number(Sum);
}

void WriteKillTestState(TDIniFile& Ini, int64_t Marker) {
  for (int Key = 0; Key < 200; ++Key) Ini.WriteString("Data", "Key" + QString::number(Key), KillTestValue(Marker, Key));
  Ini.WriteNum("Check", "Marker", Marker);
  Ini.WriteString("Check", "Sum", KillTestSum(Marker));
}

// Empty when the file holds one complete state.
QString CheckKillTestFile(const QString& Name, int64_t& Marker) {
  TDIniFile Ini(Name);
  Marker = Ini.ReadNum("Check", "Marker", int64_t(-1));
  if (Ini.LoadFailed() || Ini.Damaged()) return "unreadable";
  if (Marker < 0) return "no marker";
  if (Ini.ReadString("Check", "Sum", "") != KillTestSum(Marker)) return "wrong sum";
  for (int Key = 0; Key < 200; ++Key)
    if (Ini.ReadString("Data", "Key" + QString::number(Key), "") != KillTestValue(Marker, Key))
      return "key " + QString::number(Key) + " of another state";
  return {};
}

}  // namespace

// A writer changes the values and saves, again and again, and is killed at random
// moments spread over a few save times.
TEST_F(TIniBadInput, KilledSaveLeavesTheOldOrTheNewFile) {
  const QString Name = Path("options.ini");
  const auto Start = std::chrono::steady_clock::now();
  {
    TDIniFile Ini(Name);
    for (int64_t Marker = 0; Marker < 4; ++Marker) {
      WriteKillTestState(Ini, Marker);
      ASSERT_TRUE(Ini.Save());
    }
  }
  const auto SaveTime =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start) / 4;
  TRandomKiller Killer(std::max(std::chrono::microseconds(2000), 3 * SaveTime), 20240612);
  int64_t Before = 3, After = 0;
  int Changes = 0;
  for (int Run = 0; Run < 250; ++Run) {
    ASSERT_TRUE(Killer.Kill([&](TWriterSignals& Writer) {
      TDIniFile Ini(Name);
      int64_t Marker = Ini.ReadNum("Check", "Marker", int64_t(0));
      Writer.Ready();
      for (;;) {
        WriteKillTestState(Ini, ++Marker);
        Ini.Save();
      }
    })) << "run " << Run;
    const QString Failure = CheckKillTestFile(Name, After);
    ASSERT_TRUE(Failure.isEmpty()) << "run " << Run << ": " << Failure.toStdString();
    ASSERT_GE(After, Before);
    Changes += After != Before;
    Before = After;
  }
  EXPECT_GT(Changes, 10) << "the kills must land both before and after completed saves";
  EXPECT_LE(DeleteStaleWorkingFiles(Dir.path()), 1);
  EXPECT_EQ(Entries(Dir.path()), QStringList{"options.ini"});
}
