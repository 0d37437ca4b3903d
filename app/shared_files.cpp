// Finding the shared files. The program's own path comes from the kernel (/proc/self/exe), never
// from argv[0] or the current directory, so it is right however the BBS started tt_dos.
#include "shared_files.h"

#include <system_error>

namespace app {

std::filesystem::path program_dir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

std::vector<std::filesystem::path> shared_dir_candidates(const std::filesystem::path& program_dir) {
  if (program_dir.empty()) {
    return {};
  }
  const std::filesystem::path prefix = program_dir.parent_path();
  return {prefix / "share" / "trottarine", prefix / "share" / "games" / "trottarine", program_dir};
}

std::optional<std::filesystem::path> find_shared_dir(const std::filesystem::path& program_dir) {
  for (const std::filesystem::path& dir : shared_dir_candidates(program_dir)) {
    bool has_all = true;
    for (const char* name : kSharedFiles) {
      std::error_code error;
      has_all = has_all && std::filesystem::is_regular_file(dir / name, error);
    }
    if (has_all) {
      return dir;
    }
  }
  return std::nullopt;
}

}  // namespace app
