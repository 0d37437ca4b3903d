// The one way every data file is opened: held by this process alone for one operation, waiting up to
// 20 seconds for another node to let go; and the one way a failed file operation ends the session.
#pragma once

#include <cstdio>

// Opens pszFileName in pszMode ("rb", "rb+", "wb", "ab", "wt", ...) exclusively; stores the OS handle in
// *phHandle. Returns nullptr on a bad mode, a missing file for "r", or another holder past 20 seconds.
std::FILE* ExclusiveFileOpen(const char* pszFileName, const char* pszMode, int* phHandle);
void ExclusiveFileClose(std::FILE* pfFile, int hHandle);  // closes the stream and releases the lock

// Reports a failed step (1 save, 2 append, 3 write, 4 read, 5 open, 6 seek), waits five seconds or for a
// key and ends the session with FError as the exit code. Returns only when the session is already ending.
void FileError(int FError, const char* PathInfo, const char* FunctionName);
