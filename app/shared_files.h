// The door's shared files as installed: the sample door.cfg, online.hlp, install-xtrn.ini and the
// starter horse names. An installed tt_dos finds them from its own location, so a DESTDIR install,
// a moved prefix and the unpacked release tarball all work without the source tree.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace app {

// The files a shared directory must hold, as setup copies or reads them.
inline constexpr const char* kSharedFiles[] = {"door.cfg", "online.hlp", "install-xtrn.ini",
                                               "horse_names.txt"};

// The directory of the running program, from /proc/self/exe; empty when that cannot be read.
std::filesystem::path program_dir();

// Where the shared files may lie, in the order they are tried: ../share/trottarine (make install),
// ../share/games/trottarine (the Debian package) and the program's own directory (the tarball).
std::vector<std::filesystem::path> shared_dir_candidates(const std::filesystem::path& program_dir);

// The first candidate that holds every shared file, or nothing.
std::optional<std::filesystem::path> find_shared_dir(const std::filesystem::path& program_dir);

}  // namespace app
