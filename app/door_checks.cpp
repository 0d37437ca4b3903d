// The door's side of the data check: the configuration file read with the door kit's own reader
// (its unknown keywords reported with their lines), the drop file the environment variable BBS
// names parsed with the kit's drop-file parsers together with the line and character set the door
// would choose for it, and whether the door may write where the game writes. Nothing here is
// mended; nothing is written.
#include "check_items.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "config.h"
#include "door.h"
#include "dropfile.h"
#include "line_open.h"
#include "session.h"

namespace game {

namespace {

namespace fs = std::filesystem;

constexpr char kDefaultConfig[] = "door.cfg";
// The files at the top of the data directory that the game writes (the bulletins included).
const char* const kWrittenFiles[] = {"player.dat",   "horse.dat",    "topthree.dat",
                                     "highscor.dat", "highscor.asc", "highscor.ans"};

std::string file_name_of(const std::string& path) {
  return fs::path(path).filename().string();
}

door::DoorConfig config_or_defaults(const std::string& path) {
  const auto text = door::read_config_text(path.empty() ? kDefaultConfig : path.c_str());
  return text ? door::parse_config(*text) : door::DoorConfig{};
}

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
  const door::Charset charset =
      door::charset_for(config.charset.value_or(ODCharset::Auto), false, false);
  return text + ", " + (charset == door::Charset::Utf8 ? "UTF-8" : "CP437") + " characters";
}

// Whether the door may write to path and to every file in names that exists there.
Finding writable(const std::string& dir, const std::vector<std::string>& names, const char* what) {
  if (!door::can_write(dir.c_str())) {
    return {Verdict::Fail, std::string("the door cannot write to ") + what};
  }
  for (const std::string& name : names) {
    const std::string path = (fs::path(dir) / name).string();
    std::error_code error;
    if (fs::exists(path, error) && !door::can_write(path.c_str())) {
      return {Verdict::Fail, "the door cannot write to " + name};
    }
  }
  return {Verdict::Ok, std::string("the door can write to ") + what + " and its files"};
}

}  // namespace

CheckItem check_config_file(const std::string& path) {
  const std::string name = path.empty() ? kDefaultConfig : path;
  CheckItem item{file_name_of(name), {}, Mend::None, {}};
  const auto text = door::read_config_text(name.c_str());
  if (!text) {
    item.finding = path.empty()
                       ? Finding{Verdict::Ok, "not there; the door kit's defaults are used"}
                       : Finding{Verdict::Fail, "cannot be read; the door would end at once"};
    return item;
  }
  const std::vector<door::UnknownKeyword> unknown = door::unknown_keywords(*text);
  if (unknown.empty()) {
    item.finding = {Verdict::Ok, "every keyword known"};
    return item;
  }
  std::string list;
  for (const door::UnknownKeyword& k : unknown) {
    list += (list.empty() ? "" : ", ") + k.keyword + " on line " + std::to_string(k.line);
  }
  item.finding = {Verdict::Warn, "unknown keywords, passed over: " + list};
  return item;
}

std::vector<CheckItem> check_drop_file(const std::string& config_path, const char* bbs) {
  if (bbs == nullptr || *bbs == '\0') {
    return {};
  }
  const door::DoorConfig config = config_or_defaults(config_path);
  ODControl control;
  door::apply_config_before_dropfile(config, control);
  door::apply_task_variable(std::getenv("TASK"), control);
  door::DropSearch search;
  search.dirs.emplace_back(bbs);
  search.node = control.od_node;
  search.custom_file_name = control.od_custom_file_name;
  const auto found = door::find_dropfile(search);
  if (!found) {
    return {{file_name_of(bbs),
             {Verdict::Fail,
              std::string("BBS names ") + bbs + ", but no drop file the door reads is there"}}};
  }
  CheckItem item{found->path.filename().string(), {}, Mend::None, {}};
  const auto info = door::read_dropfile(*found, config.custom_lines);
  if (!info) {
    item.finding = {Verdict::Fail, "cannot be read"};
    return {item};
  }
  door::apply_dropfile(*info, control);
  if (control.user_name[0] == '\0') {
    item.finding = {Verdict::Fail, "gives no caller's name; the door would refuse to start"};
    return {item};
  }
  item.finding = {Verdict::Ok, std::string(door::drop_format_name(info->format)) + " for " +
                                   control.user_name + "; the caller would be on " +
                                   line_text(config, *info, control)};
  return {item};
}

std::vector<CheckItem> check_write_access() {
  std::vector<CheckItem> items;
  items.push_back(
      {".",
       writable(".", {std::begin(kWrittenFiles), std::end(kWrittenFiles)}, "the data directory"),
       Mend::None,
       {}});
  std::error_code error;
  if (!fs::is_directory("temp", error)) {
    items.push_back({"temp/", {Verdict::Ok, "not made yet; the first day saved makes it"}});
    return items;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("temp", error)) {
    names.push_back(entry.path().filename().string());
  }
  items.push_back({"temp/", writable("temp", names, "temp/"), Mend::None, {}});
  return items;
}

}  // namespace game
