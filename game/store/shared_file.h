// The one way every data file is opened: held by this process alone for one operation, waiting up
// to 20 seconds for another node to let go; and the one way a failed file operation ends the
// session.
#pragma once

#include <cstddef>
#include <cstdio>

namespace game {

// Opens pszFileName in pszMode ("rb", "rb+", "wb", "ab", "wt", ...) exclusively; stores the OS
// handle in *phHandle. Returns nullptr on a bad mode, a missing file for "r", or another holder
// past 20 seconds.
std::FILE* ExclusiveFileOpen(const char* pszFileName, const char* pszMode, int* phHandle);
void ExclusiveFileClose(std::FILE* pfFile, int hHandle);  // closes the stream and releases the lock

// Reports a failed step (1 save, 2 append, 3 write, 4 read, 5 open, 6 seek), waits five seconds or
// for a key and ends the session with FError as the exit code. Returns only when the session is
// already ending.
void FileError(int FError, const char* PathInfo, const char* FunctionName);

// Creates path for reading and writing, held like ExclusiveFileOpen, only if it does not exist yet;
// nullptr when it exists (another node made it first) or cannot be created.
std::FILE* exclusive_file_create_new(const char* path, int* phHandle);

// Result of replace_whole_file.
enum class SaveResult { Saved, OpenFailed, WriteFailed };

// Replaces the whole contents of path with size bytes, holding path exclusively meanwhile. The new
// contents go to a scratch file that is then renamed over path, so a process killed at any moment
// leaves either the old or the new contents, never an empty or half-written file.
SaveResult replace_whole_file(const char* path, const void* data, std::size_t size);
// The same for a caller that already holds path through ExclusiveFileOpen (a locked
// read-modify-write).
SaveResult replace_held_file(const char* path, const void* data, std::size_t size);

}  // namespace game
