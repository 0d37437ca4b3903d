// tt_dos setup. Besides the four files a door needs, it writes empty bulletins and logrotate rules
// for the directory's own log. Every file is built in memory first and each is created with O_EXCL,
// so an existing file is never replaced, not even one that appears while setup runs; if any write
// fails, the files and directories this run made are removed again, so a refusal or a failure
// leaves things as they were. The horse names are drawn into a fresh stable with the game's own
// generator.
#include "door_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "config.h"
#include "shared_files.h"
#include "store/records.h"
#include "store/starter_stable.h"

namespace app {
namespace fs = std::filesystem;
using game::HorseData;

namespace {

// Synchronet keeps at most this many characters of a program's command line.
constexpr std::size_t kSynchronetCommandMax = 63;

struct PlannedFile {
  const char* name;
  std::string bytes;
};

constexpr char kLogrotateFile[] = "trottarine.logrotate";
// A shipped file is never near this large; a longer one is cut.
constexpr std::size_t kMostSharedFileBytes = std::size_t{16} << 20;

std::string fresh_stable(const std::string& names_text, std::size_t* horses) {
  std::string bytes;
  const std::vector<std::string> names = game::horse_names(names_text);
  for (const std::string& name : names) {
    const HorseData horse = game::starter_horse(name);
    bytes.append(reinterpret_cast<const char*>(&horse), sizeof horse);
  }
  *horses = names.size();
  return bytes;
}

// The log file door.cfg names (LogFileName), or the door's default.
std::string log_name(const std::string& door_cfg) {
  const door::DoorConfig config = door::parse_config(door_cfg);
  return config.log_file_name.value_or("door.log");
}

// The files with their contents; false and a message when a shared file cannot be read.
bool plan_files(const fs::path& dir, const SetupSources& sources, std::vector<PlannedFile>* files,
                std::size_t* horses, std::string* problem) {
  std::vector<std::string> text;
  for (const char* name : kSharedFiles) {
    auto read = door::read_plain_file((sources.shared_dir / name).string(), kMostSharedFileBytes);
    if (!read) {
      *problem = "cannot read " + (sources.shared_dir / name).string();
      return false;
    }
    text.push_back(std::move(*read));
  }
  *files = {{"door.cfg", text[0]},
            {"online.hlp", text[1]},
            {"install-xtrn.ini", point_at_programs(text[2], sources.program_dir)},
            {"horse.dat", fresh_stable(text[3], horses)},
            // Empty bulletins, so that a BBS showing them at logon shows nothing, instead of an
            // error, until the first caller's session writes them.
            {"highscor.asc", ""},
            {"highscor.ans", ""},
            {kLogrotateFile, logrotate_rules(dir, log_name(text[0]))}};
  if (*horses == 0) {
    *problem = "no horse names in " + (sources.shared_dir / "horse_names.txt").string();
    return false;
  }
  return true;
}

// Creates path, which must not exist yet, holding bytes. False (errno set) on any failure;
// *created tells whether a file of ours was left behind to remove.
bool write_new_file(const fs::path& path, const std::string& bytes, bool* created) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  *created = fd >= 0;
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const int saved = n == 0 ? EIO : errno;
      ::close(fd);
      errno = saved;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0;
}

// True when none of the files is in dir yet; otherwise names each one that is.
bool none_exists(const fs::path& dir, const std::vector<PlannedFile>& files, std::FILE* err) {
  bool none = true;
  std::error_code error;
  for (const PlannedFile& file : files) {
    if (fs::exists(fs::symlink_status(dir / file.name, error))) {
      std::fprintf(err, "tt_dos setup: %s already exists.\n", (dir / file.name).c_str());
      none = false;
    }
  }
  if (!none) {
    std::fprintf(err,
                 "tt_dos setup: nothing was changed; move those files away first, or name "
                 "another directory.\n");
  }
  return none;
}

// The directories create_directories would make for dir, deepest first.
std::vector<fs::path> missing_dirs(const fs::path& dir) {
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = dir; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) {
      break;
    }
  }
  return missing;
}

// Says so when a command line setup wrote would not survive Synchronet's limits.
void warn_about_commands(const std::string& ini, std::FILE* err) {
  std::istringstream lines(ini);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (line.rfind("cmd", 0) != 0 || eq == std::string::npos) {
      continue;
    }
    const std::string command = line.substr(line.find_first_not_of(" \t", eq + 1));
    if (command.size() > kSynchronetCommandMax) {
      std::fprintf(err,
                   "tt_dos setup: install-xtrn.ini: \"%s\" is longer than the %zu characters "
                   "Synchronet keeps; shorten it before you install it there.\n",
                   command.c_str(), kSynchronetCommandMax);
    }
  }
}

void undo(const std::vector<fs::path>& written, const std::vector<fs::path>& made_dirs) {
  std::error_code error;
  for (const fs::path& path : written) {
    fs::remove(path, error);
  }
  for (const fs::path& dir : made_dirs) {
    fs::remove(dir, error);  // only ever empty: it held nothing but this run's files
  }
}

// As that user, so that the files the first session makes are the BBS's too, and with the path
// this tt_dos was run from: a BBS user's PATH (and root's) seldom holds /usr/games.
void say_next_steps(const fs::path& dir, const fs::path& tt_dos, std::FILE* out) {
  std::fprintf(out,
               "Next, as root:\n"
               "  chown -R <bbs user>: %s\n"
               "  cd %s && runuser -u <bbs user> -- %s local      # try it as the BBS user\n"
               "  cp %s/%s /etc/logrotate.d/trottarine-%s\n"
               "Then set up your BBS as the sysop's guide (sysop.md) shows, pointed at this "
               "directory.\n",
               dir.c_str(), dir.c_str(), tt_dos.c_str(), dir.c_str(), kLogrotateFile,
               dir.filename().c_str());
}

}  // namespace

std::string logrotate_rules(const fs::path& dir, const std::string& log_file) {
  const fs::path log = fs::path(log_file).is_absolute() ? fs::path(log_file) : dir / log_file;
  return "# logrotate rules for the Trottarine door in " + dir.string() +
         ", written by tt_dos setup.\n"
         "# Copy this file to /etc/logrotate.d/. Every node opens the log for each line and closes "
         "it\n"
         "# again, so a rotated log needs no signal: the next line starts a new file.\n" +
         log.string() +
         " {\n"
         "\tweekly\n"
         "\trotate 8\n"
         "\tcompress\n"
         "\tdelaycompress\n"
         "\tmissingok\n"
         "\tnotifempty\n"
         "\tnocreate\n"
         "\t# Needed when the door directory is writable by its group: rotate as the BBS user.\n"
         "\t#su <bbs user> <bbs group>\n"
         "}\n";
}

std::string point_at_programs(std::string text, const fs::path& program_dir) {
  for (const char* program : {"tt_dos", "make_bulletin"}) {
    const std::string relative = std::string("./") + program;
    const std::string absolute = (program_dir / program).string();
    for (std::size_t at = text.find(relative); at != std::string::npos;
         at = text.find(relative, at + absolute.size())) {
      text.replace(at, relative.size(), absolute);
    }
  }
  return text;
}

int run_setup(const fs::path& dir_given, const SetupSources& sources, std::FILE* out,
              std::FILE* err) {
  std::error_code error;
  const fs::path dir = fs::absolute(dir_given, error).lexically_normal();
  std::vector<PlannedFile> files;
  std::size_t horses = 0;
  std::string problem;
  if (!plan_files(dir, sources, &files, &horses, &problem)) {
    std::fprintf(err, "tt_dos setup: %s; nothing was changed.\n", problem.c_str());
    return 1;
  }
  if (fs::exists(dir, error) && !fs::is_directory(dir, error)) {
    std::fprintf(err, "tt_dos setup: %s is not a directory; nothing was changed.\n", dir.c_str());
    return 1;
  }
  if (!none_exists(dir, files, err)) {
    return 1;
  }
  const std::vector<fs::path> made_dirs = missing_dirs(dir);
  std::vector<fs::path> written;
  bool is_done = fs::create_directories(dir, error) || !error;
  problem = is_done ? "" : "cannot make " + dir.string() + ": " + error.message();
  for (std::size_t k = 0; is_done && k < files.size(); ++k) {
    bool created = false;
    is_done = write_new_file(dir / files[k].name, files[k].bytes, &created);
    if (created) {
      written.push_back(dir / files[k].name);
    }
    if (!is_done) {
      problem = "cannot write " + (dir / files[k].name).string() + ": " + std::strerror(errno);
    }
  }
  if (!is_done) {
    undo(written, made_dirs);
    std::fprintf(err, "tt_dos setup: %s; nothing was changed.\n", problem.c_str());
    return 1;
  }
  for (const fs::path& path : written) {
    std::fprintf(out, "Wrote %s\n", path.c_str());
  }
  std::fprintf(out, "The new stable holds %zu horses.\n", horses);
  warn_about_commands(files[2].bytes, err);
  say_next_steps(dir, sources.program_dir / "tt_dos", out);
  return 0;
}

}  // namespace app
