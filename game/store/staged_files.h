// New contents for many files of one directory, put in place together at a moment of the caller's
// choosing: the horse editor's renumbering of the players' day cards. Each new file is written
// under its own name in a staging directory beside the files; sync() brings all of them and the
// staging directory to the disk with one sync of their file system before the caller's commit;
// then each is renamed over its file, and finish() syncs the directory once. What a killed
// process staged stays in the staging directory until whoever next holds what the caller held
// finishes it (finish_staged_files): forward when the caller's change was committed, else by
// dropping it.
#pragma once

#include <cstddef>
#include <string>

#include "door.h"

namespace game {

class HeldFile;

class StagedFiles {
 public:
  // Files of dir, staged in the directory staging (made when the first file is staged).
  StagedFiles(std::string dir, std::string staging);
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  ~StagedFiles();  // drops what was staged, unless the caller's change was committed

  // Stages size bytes as the new contents of dir/name, which replaced holds now: the new file
  // gets its permission bits and owner. False after a failure (fault and failed_path say where).
  bool stage(const std::string& name, const void* bytes, std::size_t size,
             const HeldFile& replaced);
  bool sync();            // every staged file and the staging directory reach the disk
  void mark_committed();  // the caller's change landed: staged files are never dropped now
  void drop();            // the caller's change did not land: what was staged goes now
  bool put_in_place(const std::string& name);  // renames a staged file over dir/name
  bool finish();  // syncs dir once every staged file is in place, and removes the staging directory

  bool is_empty() const { return staged_ == 0; }
  door::FileFault fault() const { return fault_; }
  const std::string& failed_path() const { return failed_path_; }

 private:
  bool fail(const std::string& path, door::FileFault fault);

  std::string dir_;
  std::string staging_;
  door::DataFile last_;  // the file staged last, open for the one sync of them all
  std::size_t staged_ = 0;
  bool is_made_ = false;
  bool is_committed_ = false;
  bool has_fresh_mode_ = false;
  door::DataFile::Mode fresh_mode_;  // what a file made here gets without being told otherwise
  door::FileFault fault_ = door::FileFault::None;
  std::string failed_path_;
};

bool has_staged_files(const char* staging);  // whether a killed process left the directory
// Completes what a killed process staged in staging for the files of dir: with committed every
// staged file takes its file's place, else they are dropped; the staging directory goes.
void finish_staged_files(const char* staging, const char* dir, bool committed);

}  // namespace game
