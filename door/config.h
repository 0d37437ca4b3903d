// The door configuration file: a pure reader from its text to a DoorConfig, the rules for finding
// the file, and the two steps that put the settings into od_control (before the drop file is read,
// and the ones that must win over the drop file afterwards). A keyword that does not appear leaves
// its setting alone, so every setting here is optional.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door.h"

namespace door {

// The line types of a custom drop file, in the order CustomFileLine keywords name them.
enum class CustomLine : std::uint8_t {
  Ignore,
  ComPort,
  FossilPort,
  ModemBPS,
  LocalMode,
  UserName,
  UserFirstName,
  UserLastName,
  Alias,
  HoursLeft,
  MinutesLeft,
  SecondsLeft,
  ANSI,
  AVATAR,
  PagePausing,
  ScreenLength,
  ScreenClearing,
  Security,
  City,
  Node,
  SysopName,
  SysopFirstName,
  SysopLastName,
  SystemName,
  RIP,
};

// Whether an inherited socket carries raw telnet (extension keyword "Telnet").
enum class TelnetMode : std::uint8_t { Auto, On, Off };

// Which of the caller's names becomes the player (extension keyword "PlayerName"), in a drop file
// that has both; a file with one name, or with the chosen line empty, gives the other.
enum class PlayerNameChoice : std::uint8_t {
  RealName,  // DOOR32.SYS line 6, DOOR.SYS line 10, CHAIN.TXT line 3 (the default)
  Alias,     // DOOR32.SYS line 7, DOOR.SYS line 36, CHAIN.TXT line 2
};

struct PagingHours {
  int start_min = 0;  // minutes after midnight
  int end_min = 0;
  bool operator==(const PagingHours&) const = default;
};

struct DoorConfig {
  std::optional<int> node;
  std::optional<std::string> bbs_dir;
  std::optional<std::string> door_dir;  // trailing separator already dropped
  std::optional<std::string> log_file_name;
  bool disable_logging = false;
  std::array<std::optional<PagingHours>, 7> paging_hours;  // by weekday, 0 = Sunday
  std::optional<int> maximum_door_time;                    // minutes
  std::optional<std::string> sysop_name;                   // applied after the drop file
  std::optional<std::string> system_name;                  // applied after the drop file
  bool swapping_disable = false;
  std::optional<std::string> swapping_dir;
  bool swapping_noems = false;
  std::optional<std::int32_t> locked_bps;
  std::optional<int> serial_port;
  std::optional<std::string> custom_file_name;
  std::vector<CustomLine> custom_lines;   // one per CustomFileLine, in order
  std::optional<int> inactivity_timeout;  // seconds; 0 keeps the kit's default
  std::optional<int> page_duration;
  std::optional<std::string> personality;
  bool no_fossil = false;
  std::optional<unsigned> port_address;
  std::optional<int> port_irq;
  std::optional<int> receive_buffer;
  std::optional<int> transmit_buffer;
  bool local_mode = false;
  bool no_fifo = false;
  std::optional<int> fifo_trigger_size;
  std::optional<std::string> disable_dtr;
  // Colour settings in file order: the od_control field and the attribute.
  std::vector<std::pair<std::uint8_t ODControl::*, std::uint8_t>> colours;
  // Extensions of this kit.
  std::optional<ODCharset> charset;
  TelnetMode telnet = TelnetMode::Auto;
  PlayerNameChoice player_name = PlayerNameChoice::RealName;
  std::optional<std::string> home_page;  // control characters already blanked

  bool operator==(const DoorConfig&) const = default;
};

// Reads the file's text; never fails (unknown keywords and malformed values are passed over).
DoorConfig parse_config(std::string_view text);

// A line of a configuration file whose keyword the reader does not know.
struct UnknownKeyword {
  int line = 0;         // from 1
  std::string keyword;  // as written
  bool operator==(const UnknownKeyword&) const = default;
};
// Every unknown keyword of the file's text with its line, in file order (the reader passes them
// over; a sysop's check reports them).
std::vector<UnknownKeyword> unknown_keywords(std::string_view text);
// The line (from 1) of the last setting of keyword, the one that wins; 0 when it is not set.
int keyword_line(std::string_view text, std::string_view keyword);

// A line whose value the reader cannot take as written, and what the door does instead.
struct ConfigProblem {
  int line = 0;         // from 1
  std::string keyword;  // as written
  std::string value;    // as written, comment and blanks cut
  std::string what;     // "is not a number: the door reads 0 and keeps its default of 200 seconds"
  bool operator==(const ConfigProblem&) const = default;
};
// Every such line of the file's text, in file order, judged by the reader's own rules: a sysop's
// check reports them (the door itself passes them over without a word).
std::vector<ConfigProblem> config_problems(std::string_view text);

// The attribute of a colour value ("bright white on blue" -> 0x1F).
std::uint8_t parse_colour(std::string_view value);

// Settings that take effect at once, before the drop file is read.
void apply_config_before_dropfile(const DoorConfig& config, ODControl& control);
// Settings that win over the drop file: paging hours of weekday (0 = Sunday), inactivity time-out,
// page duration, sysop and system names.
void apply_config_after_dropfile(const DoorConfig& config, ODControl& control, int weekday);
// The environment variable TASK, when set, gives the node number.
void apply_task_variable(const char* task, ODControl& control);

// Finding the file: the path itself, else (when the path has a backslash or colon) its bare name in
// the current directory. Returns the text, or nothing when neither can be read.
std::optional<std::string> read_config_text(const char* path);

// What the kit's reader does at session open: reads od_control.od_config_filename (or "door.cfg"),
// applies the first step and keeps the result for loaded_config(). A named file that cannot be read
// prints "<program>: Unable to access configuration file PATH (why)." on out, writes it to the log
// and ends the program with code 0.
void load_config_file(std::FILE* out);
const DoorConfig& loaded_config();

}  // namespace door
