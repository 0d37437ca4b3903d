// Staged files: created new (never over another file), written whole and closed, and synced all at
// once through one sync of their file system, so that the disk takes them together rather than
// one sync at a time; a staged file gets the permissions and owner of the file it is to replace
// only where they differ from what a new file gets here. Nothing staged is dropped
// once the caller's change is committed: a process killed after that leaves it for
// finish_staged_files to put in place.
#include "store/staged_files.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "store/shared_file.h"

namespace game {

namespace {

namespace fs = std::filesystem;

using door::DataFile;
using door::FileFault;

// Creates path new for writing; a file of that name left by a killed run is replaced.
DataFile create_staged(const std::string& path, FileFault* fault) {
  DataFile file =
      DataFile::open(path.c_str(), door::FileAccess::Write, door::FileCreate::OnlyNew, fault);
  if (*fault == FileFault::Exists) {
    door::remove_file(path.c_str());
    file = DataFile::open(path.c_str(), door::FileAccess::Write, door::FileCreate::OnlyNew, fault);
  }
  return file;
}

std::string path_in(const std::string& dir, const std::string& name) {
  std::string path = dir;
  path += '/';
  path += name;
  return path;
}

std::vector<std::string> staged_names(const char* staging) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(staging, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

void remove_staging(const std::string& staging) {
  for (const std::string& name : staged_names(staging.c_str())) {
    door::remove_file(path_in(staging, name).c_str());
  }
  std::error_code error;
  fs::remove(staging, error);
}

}  // namespace

StagedFiles::StagedFiles(std::string dir, std::string staging)
    : dir_(std::move(dir)), staging_(std::move(staging)) {}

StagedFiles::~StagedFiles() {
  if (!is_committed_) {
    drop();
  }
}

void StagedFiles::drop() {
  last_.close();
  if (is_made_) {
    remove_staging(staging_);
    is_made_ = false;
  }
}

bool StagedFiles::fail(const std::string& path, FileFault fault) {
  fault_ = fault == FileFault::None ? FileFault::Other : fault;
  failed_path_ = path;
  return false;
}

bool StagedFiles::stage(const std::string& name, const void* bytes, std::size_t size,
                        const HeldFile& replaced) {
  if (!is_made_) {
    if (const FileFault fault = door::make_directory(staging_.c_str()); fault != FileFault::None) {
      return fail(staging_, fault);
    }
    is_made_ = true;
  }
  const std::string path = path_in(staging_, name);
  FileFault fault = FileFault::None;
  DataFile file = create_staged(path, &fault);
  if (!file) {
    return fail(path, fault);
  }
  ++staged_;
  if ((fault = file.write_at(0, bytes, size)) != FileFault::None) {
    return fail(path, fault);
  }
  DataFile::Mode want;
  if (!has_fresh_mode_) {
    has_fresh_mode_ = file.mode(&fresh_mode_);
  }
  if (has_fresh_mode_ && replaced.mode(&want)) {
    file.take_mode(want, fresh_mode_);
  }
  last_ = std::move(file);
  return true;
}

bool StagedFiles::sync() {
  if (!last_) {
    return true;
  }
  // The sync of the file system takes the staging directory along.
  const FileFault fault = last_.sync_file_system();
  last_.close();
  return fault == FileFault::None || fail(staging_, fault);
}

void StagedFiles::mark_committed() {
  is_committed_ = true;
}

bool StagedFiles::put_in_place(const std::string& name) {
  const std::string to = path_in(dir_, name);
  const FileFault fault = door::rename_file(path_in(staging_, name).c_str(), to.c_str());
  return fault == FileFault::None || fail(to, fault);
}

bool StagedFiles::finish() {
  if (!is_made_) {
    return true;
  }
  const FileFault fault = door::sync_directory((dir_ + "/").c_str());
  if (fault != FileFault::None) {
    return fail(dir_, fault);
  }
  remove_staging(staging_);
  is_made_ = false;
  return true;
}

bool has_staged_files(const char* staging) {
  std::error_code error;
  return fs::exists(staging, error);
}

void finish_staged_files(const char* staging, const char* dir, bool committed) {
  if (committed) {
    for (const std::string& name : staged_names(staging)) {
      door::rename_file(path_in(staging, name).c_str(), path_in(dir, name).c_str());
    }
    door::sync_directory((std::string(dir) + "/").c_str());
  }
  remove_staging(staging);
}

}  // namespace game
