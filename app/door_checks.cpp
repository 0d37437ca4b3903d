// The door's side of the data check: the configuration file read with the door kit's own reader
// (every value it cannot take as written, with its line and what the door does instead, and the
// places it names), the drop file found where the door would look for it and parsed with the
// kit's own parsers, and whether the user the BBS runs the door as may write where the game writes.
// Run as root, that user is the owner of the door directory, and the tests run in a child process
// that became that user. Nothing here is mended; nothing is written.
#include "door_checks.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "caller_line.h"
#include "config.h"
#include "door.h"
#include "dropfile.h"

namespace app {

using namespace game;

namespace {

namespace fs = std::filesystem;

constexpr char kDefaultConfig[] = "door.cfg";
constexpr char kDefaultLog[] = "door.log";
// The files at the top of the data directory that the game writes (the bulletins included), and
// those it only reads.
const char* const kWrittenFiles[] = {"player.dat",   "horse.dat",    "topthree.dat",
                                     "highscor.dat", "highscor.asc", "highscor.ans"};
const char* const kReadFiles[] = {"door.cfg", "online.hlp"};

std::string file_name_of(const std::string& path) {
  return fs::path(path).filename().string();
}

std::string user_name_of(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// --- Access as the door's user.

struct AccessTest {
  std::string path;
  int mode;  // R_OK or W_OK
};

// Whether user may do each test, from a child process that became user; nothing when it cannot
// become that user (then the caller says so).
std::optional<std::vector<bool>> access_as(const DoorUser& user,
                                           const std::vector<AccessTest>& tests) {
  if (user.is_self) {
    std::vector<bool> results;
    results.reserve(tests.size());
    for (const AccessTest& test : tests) {
      results.push_back(access(test.path.c_str(), test.mode) == 0);
    }
    return results;
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const bool became = initgroups(user.name.c_str(), user.gid) == 0 && setgid(user.gid) == 0 &&
                        setuid(user.uid) == 0;
    std::string answers = became ? "" : "E";
    for (std::size_t k = 0; became && k < tests.size(); ++k) {
      answers += access(tests[k].path.c_str(), tests[k].mode) == 0 ? '1' : '0';
    }
    const ssize_t written = write(pipe_fds[1], answers.data(), answers.size());
    _exit(written == static_cast<ssize_t>(answers.size()) ? 0 : 1);
  }
  close(pipe_fds[1]);
  std::string answers;
  char buffer[256];
  for (ssize_t n; child > 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      break;
    }
    answers.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || answers.size() != tests.size()) {
    return std::nullopt;
  }
  std::vector<bool> results;
  results.reserve(answers.size());
  for (const char answer : answers) {
    results.push_back(answer == '1');
  }
  return results;
}

// "player.dat (owned by root, mode 644)": what a sysop needs to mend it with chown or chmod.
std::string owner_text(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return path;
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 0777));
  return path + " (owned by " + user_name_of(info.st_uid) + ", mode " + mode + ")";
}

// One line for a directory and the files in it the game writes or reads.
CheckItem access_item(const DoorUser& user, const std::string& label, const std::string& dir,
                      const std::vector<std::string>& written, const std::vector<std::string>& read,
                      const char* what) {
  const auto path_of = [&](const std::string& name) {
    return dir == "." ? name : (fs::path(dir) / name).string();
  };
  std::vector<AccessTest> tests{{dir, W_OK}};
  for (const std::string& name : written) {
    tests.push_back({path_of(name), W_OK});
  }
  for (const std::string& name : read) {
    tests.push_back({path_of(name), R_OK});
  }
  std::erase_if(tests, [&](const AccessTest& t) { return t.path != dir && !exists(t.path); });
  const std::string who = user.is_self ? "the door" : user.name;
  const auto results = access_as(user, tests);
  if (!results) {
    return {label,
            {Verdict::Warn, "cannot test as " + user.name + ", who owns the directory (" +
                                std::strerror(errno) + "); run tt_dos check as that user"}};
  }
  std::string faults;
  for (std::size_t k = 0; k < tests.size(); ++k) {
    if (!(*results)[k]) {
      faults.append(faults.empty() ? "" : ", ")
          .append(tests[k].mode == W_OK ? "write " : "read ")
          .append(owner_text(tests[k].path));
    }
  }
  if (!faults.empty()) {
    return {label,
            {Verdict::Fail, who + " cannot " + faults + "; chown -R " + user.name + ": " +
                                fs::current_path().string()}};
  }
  return {label,
          {Verdict::Ok,
           who + " can write to " + what + " and its files" +
               (user.is_self ? "" : " (tested as " + user.name + ", who owns the directory)")}};
}

// --- The configuration file's places.

std::string line_prefix(const std::string& text, const char* keyword) {
  return "line " + std::to_string(door::keyword_line(text, keyword)) + ": " + keyword + " ";
}

// A finding of the configuration file at its line, so that the report keeps the file's order.
struct LineFinding {
  int line;
  Finding finding;
};

// BBSDir and DoorDir must name a place that exists.
void check_places(const std::string& text, const door::DoorConfig& config,
                  std::vector<LineFinding>& found) {
  if (config.bbs_dir && !config.bbs_dir->empty() && !exists(*config.bbs_dir)) {
    found.push_back(
        {door::keyword_line(text, "BBSDir"),
         {Verdict::Warn, "BBSDir " + *config.bbs_dir +
                             " does not exist: the door looks for the drop file in the "
                             "directory it starts in, then in RA, QUICK, PCB and BBS"}});
  }
  std::error_code error;
  if (config.door_dir && !config.door_dir->empty() && !fs::is_directory(*config.door_dir, error)) {
    found.push_back({door::keyword_line(text, "DoorDir"),
                     {Verdict::Fail, "DoorDir " + *config.door_dir +
                                         " is not a directory: the door would stay where it starts "
                                         "and play on the files there"}});
  }
}

// The log: its directory must exist and take the file, unless logging is off.
void check_log(const std::string& text, const door::DoorConfig& config,
               std::vector<CheckItem>& items) {
  if (config.disable_logging) {
    return;
  }
  const std::string log = config.log_file_name.value_or(kDefaultLog);
  const fs::path dir = fs::absolute(log).parent_path();
  std::error_code error;
  const DoorUser user = door_user();
  std::string problem;
  if (!fs::is_directory(dir, error)) {
    problem = "its directory " + dir.string() + " does not exist";
  } else if (const auto can = access_as(user, {{exists(log) ? log : dir.string(), W_OK}});
             can && !(*can)[0]) {
    problem = (user.is_self ? std::string("the door") : user.name) + " cannot write " +
              owner_text(exists(log) ? log : dir.string());
  }
  if (!problem.empty()) {
    const std::string where =
        config.log_file_name ? " (" + line_prefix(text, "LogFileName") + log + ")" : "";
    items.push_back({file_name_of(log),
                     {Verdict::Warn, problem + where + ": the door plays, but logs nothing"}});
  }
}

// A custom drop file needs its lines described, one of them the caller's name.
void check_custom_layout(const std::string& text, const door::DoorConfig& config,
                         std::vector<LineFinding>& found) {
  if (!config.custom_file_name || config.custom_file_name->empty()) {
    return;
  }
  const auto& lines = config.custom_lines;
  const bool names_caller = std::any_of(lines.begin(), lines.end(), [](door::CustomLine line) {
    return line == door::CustomLine::UserName || line == door::CustomLine::UserFirstName ||
           line == door::CustomLine::Alias;
  });
  if (!names_caller) {
    found.push_back({door::keyword_line(text, "CustomFileName"),
                     {Verdict::Warn, "CustomFileName " + *config.custom_file_name +
                                         ": no CustomFileLine reads a UserName, UserFirstName or "
                                         "Alias, so a caller in it has no name and the door "
                                         "refuses to start"}});
  }
}

// --- The drop file.

const char* line_name(ODLine line) {
  switch (line) {
    case ODLine::Socket:
      return "an inherited socket";
    case ODLine::Serial:
      return "an inherited serial line";
    case ODLine::Local:
    case ODLine::Stdio:
      break;
  }
  return "standard input and output";
}

// The line and character set a session would open for a caller of this drop file.
std::string line_text(const door::DoorConfig& config, const door::DropInfo& info,
                      const ODControl& control) {
  std::string text = line_name(control.od_line);
  if (control.od_line == ODLine::Socket || control.od_line == ODLine::Serial) {
    text += " (handle " + std::to_string(control.od_line_handle) + ")";
  }
  if (control.od_line == ODLine::Socket) {
    text +=
        door::socket_has_telnet(config.telnet, info.bbs_id) ? " with telnet" : " without telnet";
  }
  const bool is_utf8 = door::remote_caller_gets_utf8(config.charset.value_or(ODCharset::Auto));
  return text + ", " + (is_utf8 ? "UTF-8" : "CP437") + " characters";
}

const char* name_choice_text(door::PlayerNameChoice choice) {
  return choice == door::PlayerNameChoice::Alias ? "PlayerName Alias" : "PlayerName RealName";
}

// No drop file where the door looks: a place that is not there at all is a mistake; an empty one
// is how ENiGMA½ and WWIV leave it between calls. dirs are the places named (BBSDir, BBS, ...).
CheckItem missing_drop_file(const std::vector<std::string>& dirs) {
  std::string places;
  bool any_exists = false;
  for (const std::string& dir : dirs) {
    // A place may name the drop file itself: then its directory is what must be there.
    const fs::path at = dir;
    std::error_code error;
    any_exists |= fs::is_directory(at, error) ||
                  (at.has_extension() && fs::is_directory(at.parent_path(), error));
    places.append(places.empty() ? "" : ", ").append(dir);
  }
  const std::string label = dirs.size() == 1 ? file_name_of(dirs[0]) : "drop file";
  if (!any_exists) {
    return {label,
            {Verdict::Fail, "no drop file, and " + places +
                                " does not exist: the door would find no caller and end at once"}};
  }
  return {label,
          {Verdict::Warn, "no drop file in " + places +
                              " now. ENiGMA½ deletes its drop file when the caller leaves the "
                              "door, and WWIV empties its temp directory: run tt_dos check again "
                              "while a caller is in the door to see it"}};
}

}  // namespace

DoorUser door_user() {
  DoorUser user;
  user.uid = geteuid();
  user.gid = getegid();
  struct stat info {};
  if (user.uid == 0 && stat(".", &info) == 0 && info.st_uid != 0) {
    user.uid = info.st_uid;
    user.gid = info.st_gid;
    user.is_self = false;
  }
  user.name = user_name_of(user.uid);
  return user;
}

std::vector<CheckItem> check_config_file(const std::string& path) {
  const std::string name = path.empty() ? kDefaultConfig : path;
  const std::string label = file_name_of(name);
  errno = 0;
  const auto text = door::read_config_text(name.c_str());
  if (!text) {
    const std::string why = errno != 0 ? std::strerror(errno) : "it cannot be read";
    return {path.empty()
                ? CheckItem{label, {Verdict::Ok, "not there; the door's defaults are used"}}
                : CheckItem{label,
                            {Verdict::Fail, "cannot be read (" + why +
                                                "): the door would say so and end at "
                                                "once, with exit code 0"}}};
  }
  // Every line the reader cannot take as written and every place that is not there, in file order.
  std::vector<LineFinding> found;
  for (const door::ConfigProblem& p : door::config_problems(*text)) {
    found.push_back(
        {p.line,
         {Verdict::Warn, p.keyword + (p.value.empty() ? "" : " " + p.value) + " " + p.what}});
  }
  for (const door::UnknownKeyword& k : door::unknown_keywords(*text)) {
    found.push_back(
        {k.line,
         {Verdict::Warn, k.keyword + " is not a keyword the door knows: the line is passed over"}});
  }
  const door::DoorConfig config = door::parse_config(*text);
  check_places(*text, config, found);
  check_custom_layout(*text, config, found);
  std::stable_sort(found.begin(), found.end(),
                   [](const LineFinding& a, const LineFinding& b) { return a.line < b.line; });
  std::vector<CheckItem> items;
  items.reserve(found.size() + 1);
  for (const LineFinding& f : found) {
    items.push_back(
        {label, {f.finding.verdict, "line " + std::to_string(f.line) + ": " + f.finding.reason}});
  }
  if (items.empty()) {
    items.push_back({label, {Verdict::Ok, "every keyword known, every value read as written"}});
  }
  check_log(*text, config, items);
  return items;
}

std::vector<CheckItem> check_drop_file(const std::string& config_path, const GetEnv& getenv_fn) {
  const auto text =
      door::read_config_text(config_path.empty() ? kDefaultConfig : config_path.c_str());
  const door::DoorConfig config = text ? door::parse_config(*text) : door::DoorConfig{};
  ODControl control;
  door::apply_config_before_dropfile(config, control);
  door::apply_task_variable(getenv_fn("TASK"), control);
  const door::DropSearch search = door::drop_search_for(control, getenv_fn);
  // Only where something tells the door where to look: a sysop's check at the console has no
  // caller, and the current directory alone says nothing about the BBS.
  if (search.bbs_dev_drp.empty() && search.dirs.size() <= 1) {
    return {};
  }
  const auto found = door::find_dropfile(search);
  if (!found) {
    std::vector<std::string> named = search.dirs;
    std::erase(named, std::string("."));
    if (!search.bbs_dev_drp.empty()) {
      named.insert(named.begin(), search.bbs_dev_drp);
    }
    return {missing_drop_file(named)};
  }
  CheckItem item{found->path.filename().string(), {}};
  const auto info = door::read_dropfile(*found, config.custom_lines);
  if (!info) {
    item.finding = {Verdict::Fail, "cannot be read: the door would end at once"};
    return {item};
  }
  door::apply_dropfile(*info, control, config.player_name);
  if (control.user_name[0] == '\0') {
    item.finding = {Verdict::Fail, "gives no caller's name; the door would refuse to start"};
    return {item};
  }
  item.finding = {Verdict::Ok,
                  std::string(door::drop_format_name(info->format)) + ": the caller " +
                      "plays as " + control.user_name + " (" +
                      name_choice_text(config.player_name) + "), on " +
                      line_text(config, *info, control) + ", " +
                      door::minutes_allowed_text(control.user_timelimit, control.od_maxtime)};
  return {item};
}

std::vector<CheckItem> check_write_access() {
  const DoorUser user = door_user();
  std::vector<CheckItem> items;
  struct stat info {};
  if (geteuid() == 0 && stat(".", &info) == 0 && info.st_uid == 0) {
    items.push_back({".",
                     {Verdict::Warn,
                      "the door directory belongs to root, so the test below is "
                      "root's: a BBS that runs doors as another user cannot write "
                      "here (chown -R <bbs user>: " +
                          fs::current_path().string() + ")"}});
  }
  items.push_back(access_item(user, ".", ".", {std::begin(kWrittenFiles), std::end(kWrittenFiles)},
                              {std::begin(kReadFiles), std::end(kReadFiles)},
                              "the data directory"));
  std::error_code error;
  for (const char* dir : {"temp", "backup"}) {
    if (!fs::is_directory(dir, error)) {
      if (std::string(dir) == "temp") {
        items.push_back({"temp/", {Verdict::Ok, "not made yet; the first day saved makes it"}});
      }
      continue;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
      if (!entry.is_directory(error)) {
        names.push_back(entry.path().filename().string());
      }
    }
    const std::string label = std::string(dir) + "/";
    items.push_back(access_item(user, label, dir,
                                std::string(dir) == "temp" ? names : std::vector<std::string>{}, {},
                                label.c_str()));
  }
  return items;
}

}  // namespace app
