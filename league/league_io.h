// The league's file layer. Every write replaces a file whole: the bytes go to a scratch file made
// unnamed (O_TMPFILE) or created exclusively, are synced to the disk and renamed into place, and
// the directory is synced, so a process killed at any moment leaves the old file or the new one.
// Nothing here follows a symbolic link: a link at a file's name or at its scratch name is replaced
// or refused, never written through. Each step meets the door's file-fault seam, as DataFile's do,
// so tests can fail or kill any of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace league {

// A regular file opened for reading without following a link, and its size when opened. Closed
// when it goes.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  // Opens path; holds nothing (and *why says so) for a link, a directory, a device or a failure.
  static ReadOnlyFile open(const std::filesystem::path& path, std::string* why);
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// When a new file reaches the disk: at once (synced before its rename, and its directory after),
// or with the next sync_file_system of its file system, for a run that writes many files and
// syncs them all before it records that they are there.
enum class Sync : unsigned char { Now, Later };

// A whole file built piece by piece and put in place by finish(); dropped unless finished.
class NewFile {
 public:
  // mode: the new file's permissions, as they are (the umask aside).
  explicit NewFile(std::filesystem::path path, unsigned mode = 0644, Sync sync = Sync::Now);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();
  bool write(std::string_view bytes);  // appends; false once any step failed
  bool finish();                       // syncs, renames into place and syncs the directory
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::string scratch_;
  int fd_ = -1;
  bool is_unnamed_ = false;
  Sync sync_;
  std::uint64_t written_ = 0;
  std::string error_;
};

// Replaces path with bytes (see above); false with *error saying why.
bool write_file(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                unsigned mode = 0644, Sync sync = Sync::Now);
// The whole file, at most max_bytes of it, read without following a link; nullopt when it is not
// there, not a regular file, larger or unreadable.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);
// Appends one line with O_APPEND, so lines of two runs never interleave; false when it cannot.
bool append_line(const std::filesystem::path& path, std::string_view line);
bool remove_path(const std::filesystem::path& path);  // true when it is gone (or was never there)
// Renames from to to within one file system; false when it cannot.
bool rename_path(const std::filesystem::path& from, const std::filesystem::path& to,
                 Sync sync = Sync::Now);
// Puts everything written to the file system that holds path on the disk (syncfs).
bool sync_file_system(const std::filesystem::path& path);
bool make_directory(const std::filesystem::path& path);  // and its parents; true when it is there

}  // namespace league
