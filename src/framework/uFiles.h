// Where the program keeps its files, and the small file helpers the framework
// shares: path texts with environment substitution, folder listing, copy, move and
// delete with the retry question, whole-file reads and writes that leave identical
// files untouched, file-dialog filters and the index sorts.
#pragma once

#include "core/uTypes.h"
#include "files/uFile.h"

#include <functional>
#include <vector>

struct TStringPair {
  QString Name;
  QString Value;
};
using TKeys = std::vector<TStringPair>;
using TFileNames = std::vector<QString>;

// Process-wide folders (each ends with "/") and file names, set by InitPaths.
extern QString WorkDir;
extern QString ExeFileName;
extern QString ExeDir;
extern QString GraphDir;
extern QString SoundsDir;
extern QString DataDir;
extern QString SysDir;
extern QString WinDir;
extern QString ProgramFilesDir;
extern QString TempBaseDir;
extern QString TempDir;  // private to this user; empty when no such folder could be made
extern QString AppDataBaseDir;
extern QString AppDataDir;
extern bool AppDataDirExisted;  // false on the first start of this user
extern QString MainIniFileName;
extern QString MainLogFileName;
extern QString DocumentsDir;  // filled by the shortcut unit at its start
// The process environment as read by ReadEnvironment, in environment order.
extern TKeys EnvironmentVariables;

// What the folder choice depends on; InitPaths gathers it from the process, tests
// give their own.
struct TPathSources {
  QString WorkDir;
  QString ExeFileName;
  QString InternalName;
  QString CompanyName;
  QString Home;
  QString XdgConfigHome;
  QString XdgRuntimeDir;
  QString TmpDir;
  uint32_t Uid = 0;
};

struct TPaths {
  QString WorkDir, ExeFileName, ExeDir, GraphDir, SoundsDir, DataDir, SysDir, WinDir, ProgramFilesDir;
  QString TempBaseDir, TempDir, AppDataBaseDir, AppDataDir;
  bool AppDataDirExisted = false;
  QString MainIniFileName, MainLogFileName;
};

TPathSources CurrentPathSources();
// Chooses the folders and creates the private temporary folder and the per-user
// folder. The options file beside the program makes the installation portable.
TPaths ResolvePaths(const TPathSources& Sources);
// Reads the environment and sets every folder variable; callable again after the
// environment changed.
void InitPaths();
void ReadEnvironment();

// Path texts.
void CorrectDir(QString& Dir);
QString ExpandEnvironment(const QString& Text);
QString PathToEnvironment(const QString& Path);
QString ShortDir(const QString& Path);
QString ShortDirAndEnv(const QString& Path);
QString ExpandDir(const QString& Path);
QString DelFileExt(const QString& Name);
QString AddAfterName(const QString& Name, const QString& Suffix);
bool UpDir(QString& Path);
QString ExistingDir(const QString& Path);
QString ShortToLongPath(const QString& Path);
bool SameFileName(const QString& A, const QString& B);
QStringList SplitCommandLine(const QString& Text, int32_t Count);
bool FileExistsEx(const QString& Name);
bool DirectoryExistsEx(const QString& Name);

// Appends the entries of Path (hidden ones left out) to FileNames from index Count
// on; folders end with "/" when SubDirs or ShowDirs. Errors are reported.
void ReadDirectory(TFileNames& FileNames, int32_t& Count, const QString& Path, bool Sorted, bool SubDirs, bool ShowDirs,
                   bool ShowFiles, const QStringList& Extensions);

// File operations: failures are reported (and asked about where the operation can
// be repeated); the result says whether it succeeded.
bool CreateDir(const QString& Dir);
bool CreateDirEx(const QString& Dir);
bool DeleteFileEx(const QString& Name);
bool CopyFileEx(const QString& Source, const QString& Dest, bool FailIfExists);
bool RenameFileEx(const QString& Source, const QString& Dest);
// Nanoseconds since 1970-01-01 UTC; 0 when the time can not be read (reported).
int64_t GetFileModified(const QString& Name);
TDateTime FileTimeToDateTime(int64_t FileTime);  // local date and time

// Whole files.
bool ReadStringFromFile(const QString& Name, QString& Text);
// Leaves the file untouched (also its time) when it already holds this text.
bool WriteStringToFile(const QString& Name, const QString& Text, bool Append, TFileCharset Charset);
bool SameFileContent(const QString& Name, const QByteArray& Bytes);
bool ReadBufferFromFile(const QString& Name, QByteArray& Buffer);
bool WriteBufferToFile(const QString& Name, const QByteArray& Buffer);

// File-dialog filters: "Description (*.a;*.b)|*.a;*.b".
QString FilterLine(const QString& Description, const QStringList& Masks);
QString AllFilesFilter();
QString SoundWaveFilter();
QString GetFileFilter(const QStringList& Extensions, const QStringList& Descriptions);

// Index sorts, in place. Compare returns negative, zero or positive.
using TIndexCompare = std::function<int32_t(uint32_t, uint32_t)>;
void SortIndices(uint32_t* Indices, int32_t Count, const TIndexCompare& Compare, bool Reverse);
void SortStrings(uint32_t* Indices, const QString* Strings, int32_t Count, bool Reverse);
void SortKeys(bool Stable, bool Reverse, uint32_t* Indices, int32_t Count, uint32_t* Keys);
