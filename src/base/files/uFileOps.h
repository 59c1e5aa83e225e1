// Copy, move, delete, folders and file times on names.
#pragma once

#include "base/core/uTypes.h"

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
