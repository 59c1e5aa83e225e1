// Copy, move, delete, file times and the whole-file routines.
#include "core/uServices.h"
#include "dialogs/uMsg.h"
#include "framework/uFiles.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int64_t CompareBlock = 131072;
constexpr uint32_t MaxBlock = 1u << 30;
constexpr double UnixEpochDays = 25569.0;  // 1970-01-01 as days since 1899-12-30

QByteArray Native(const QString& Name) { return QFile::encodeName(Name); }

QString Quoted(const QString& Name) { return QLatin1Char('"') + Name + QLatin1Char('"'); }

// Setting the "archive" attribute makes the file writable by its owner again.
void SetArchive(const QString& Name) {
  struct stat St;
  const QByteArray N = Native(Name);
  if (stat(N.constData(), &St) == 0 && S_ISREG(St.st_mode) && (St.st_mode & S_IWUSR) == 0)
    chmod(N.constData(), (St.st_mode & 07777) | S_IWUSR);
}

bool CopyBytes(int From, int To) {
  bool Kernel = true;
  char Buffer[65536];
  for (;;) {
    if (Kernel) {
      const ssize_t N = copy_file_range(From, nullptr, To, nullptr, 1 << 30, 0);
      if (N > 0) continue;
      if (N == 0) return true;
      if (errno == EINTR) continue;
      // Across file systems or where the kernel can not copy, the bytes go through us.
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
      Kernel = false;
      continue;
    }
    const ssize_t N = read(From, Buffer, sizeof Buffer);
    if (N == 0) return true;
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t Done = 0; Done < N;) {
      const ssize_t W = write(To, Buffer + Done, size_t(N - Done));
      if (W < 0 && errno == EINTR) continue;
      if (W <= 0) {
        if (W == 0) errno = ENOSPC;
        return false;
      }
      Done += W;
    }
  }
}

// One attempt; the result is the error code (0 = copied). The copy keeps the
// source's permissions and modification time, and a file is never copied onto itself.
int CopyOnce(const QString& Source, const QString& Dest, bool FailIfExists) {
  const int From = open(Native(Source).constData(), O_RDONLY | O_CLOEXEC);
  if (From == -1) return errno;
  struct stat Src;
  int Error = fstat(From, &Src) != 0 ? errno : S_ISDIR(Src.st_mode) ? EISDIR : 0;
  int To = -1;
  if (Error == 0) {
    To = open(Native(Dest).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (FailIfExists ? O_EXCL : 0),
              Src.st_mode & 0777);
    if (To == -1) Error = errno;
  }
  struct stat Dst;
  if (Error == 0 && fstat(To, &Dst) == 0 && Dst.st_dev == Src.st_dev && Dst.st_ino == Src.st_ino) Error = EINVAL;
  if (Error == 0 && ftruncate(To, 0) != 0) Error = errno;
  if (Error == 0 && !CopyBytes(From, To)) Error = errno;
  if (Error == 0) {
    fchmod(To, Src.st_mode & 0777);
    const struct timespec Times[2] = {{0, UTIME_OMIT}, Src.st_mtim};
    futimens(To, Times);
  }
  if (To != -1 && close(To) != 0 && Error == 0 && errno != EINTR) Error = errno;
  close(From);
  return Error;
}

bool ReadWhole(TFile& File, QByteArray& Bytes) {
  Bytes.resize(File.FileSize());
  for (int64_t Done = 0; Done < Bytes.size();) {
    const auto Count = uint32_t(std::min<int64_t>(Bytes.size() - Done, MaxBlock));
    if (!File.BlockRead(Bytes.data() + Done, Count)) return false;
    Done += Count;
  }
  return true;
}

bool ReadFileBytes(const QString& Name, uint32_t Flags, QByteArray& Bytes, TFileCharset* Charset) {
  TFile File;
  if (!File.Open(Name, fmReadOnly, Flags | FILE_FLAG_SEQUENTIAL_SCAN)) return false;
  const bool Ok = ReadWhole(File, Bytes);
  if (Charset) *Charset = File.Charset();
  File.Close(false, false);
  return Ok;
}

// The file's bytes as Flags let TFile see them (with or without the mark).
bool SameBytes(const QString& Name, const QByteArray& Bytes, uint32_t Flags) {
  if (!FileExistsEx(Name)) return false;
  TFile File;
  if (!File.Open(Name, fmReadOnly, Flags | FILE_FLAG_SEQUENTIAL_SCAN)) return false;
  bool Same = File.FileSize() == Bytes.size();
  QByteArray Block;
  for (int64_t Done = 0; Same && Done < Bytes.size(); Done += CompareBlock) {
    Block.resize(std::min<int64_t>(CompareBlock, Bytes.size() - Done));
    Same = File.BlockRead(Block.data(), uint32_t(Block.size())) &&
           std::memcmp(Block.constData(), Bytes.constData() + Done, size_t(Block.size())) == 0;
  }
  File.Close(false, false);
  return Same;
}
}  // namespace

bool DeleteFileEx(const QString& Name) {
  if (MainLogEnabled(mlDebug)) MainLogAdd(QStringLiteral("Delete file ") + Quoted(Name), mlDebug);
  if (unlink(Native(Name).constData()) == 0) return true;
  IOError(Name, uint32_t(errno));
  return false;
}

bool CopyFileEx(const QString& Source, const QString& Dest, bool FailIfExists) {
  if (MainLogEnabled(mlDebug))
    MainLogAdd(QStringLiteral("Copy file ") + Quoted(Source) + QStringLiteral(" to ") + Quoted(Dest), mlDebug);
  SetArchive(Dest);
  for (;;) {
    const int Error = CopyOnce(Source, Dest, FailIfExists);
    if (Error == 0) return true;
    if (!ErrorRetry(ErrorCodeToStr(uint32_t(Error)) + QStringLiteral("\nDuring copying file \n") + Source +
                    QStringLiteral("\nto\n") + Dest))
      return false;
  }
}

// A move to another file system becomes a copy and a delete.
bool RenameFileEx(const QString& Source, const QString& Dest) {
  for (;;) {
    int Error = rename(Native(Source).constData(), Native(Dest).constData()) == 0 ? 0 : errno;
    if (Error == EXDEV) {
      Error = CopyOnce(Source, Dest, false);
      if (Error == 0 && unlink(Native(Source).constData()) != 0) Error = errno;
    }
    if (Error == 0) return true;
    if (!ErrorRetry(ErrorCodeToStr(uint32_t(Error)) + QLatin1Char('\n') + Source + QLatin1Char('\n') + Dest))
      return false;
  }
}

int64_t GetFileModified(const QString& Name) {
  struct stat St;
  if (stat(Native(Name).constData(), &St) != 0) {
    IOError(Name, uint32_t(errno));
    return 0;
  }
  return int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
}

TDateTime FileTimeToDateTime(int64_t FileTime) {
  const time_t Seconds = time_t(FileTime / 1000000000);
  struct tm Local;
  if (!localtime_r(&Seconds, &Local)) return 0;
  const double LocalSeconds = double(Seconds + Local.tm_gmtoff) + double(FileTime % 1000000000) / 1e9;
  return UnixEpochDays + LocalSeconds / 86400.0;
}

// --- Whole files -------------------------------------------------------------------

bool ReadStringFromFile(const QString& Name, QString& Text) {
  QByteArray Bytes;
  TFileCharset Charset = fcAnsi;
  if (!ReadFileBytes(Name, 0, Bytes, &Charset)) return false;
  if (Charset == fcUTF16LE) {
    Text = QString(Bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(Bytes.constData(), Text.size(), Text.data());
  } else {
    Text = QString::fromUtf8(Bytes);  // UTF-8 with a mark, and ANSI, which is the locale's UTF-8
  }
  return true;
}

bool WriteStringToFile(const QString& Name, const QString& Text, bool Append, TFileCharset Charset) {
  if (Charset != fcAnsi && Charset != fcUTF8) {
    ShowWarning(QStringLiteral("Unsupported charset."));
    return false;
  }
  const QByteArray Bytes = Text.toUtf8();
  // Equal text under a different mark is a different file.
  if (!Append && SameBytes(Name, CharsetPrefix[Charset] + Bytes, FILE_FLAG_NO_PREFIX)) return true;
  TFile File;
  File.SetCharset(Charset);
  if (!File.Open(Name, Append ? fmAppend : fmRewrite, FILE_FLAG_SEQUENTIAL_SCAN)) return false;
  const bool Written = File.WriteNoConversion(Bytes);
  return File.Close() && Written;
}

bool SameFileContent(const QString& Name, const QByteArray& Bytes) { return SameBytes(Name, Bytes, 0); }

bool ReadBufferFromFile(const QString& Name, QByteArray& Buffer) {
  return ReadFileBytes(Name, FILE_FLAG_NO_PREFIX, Buffer, nullptr);
}

bool WriteBufferToFile(const QString& Name, const QByteArray& Buffer) {
  TFile File;
  if (!File.Open(Name, fmRewrite, FILE_FLAG_NO_PREFIX | FILE_FLAG_SEQUENTIAL_SCAN)) return false;
  const bool Written = File.WriteNoConversion(Buffer) && File.Truncate();
  return File.Close() && Written;
}
