// The door configuration file. parse_config turns the text into a DoorConfig line by line: a line
// ends at CR, LF or ';' (the rest is a comment), its first word is the keyword (case ignored, only
// its first 32 characters count), the rest is the value. Later lines win. Applying it to od_control
// is separate, in two steps around the drop file, so that the reader itself stays a pure function.
#include "config.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "text_fields.h"

namespace door {
namespace {

// The message for an overlong line in config_problems spells this number out as text, so the two
// have to change together.
constexpr std::size_t kLineMax = 256;    // characters of a line that count
constexpr std::size_t kKeywordMax = 32;  // characters of a keyword that count
constexpr std::size_t kFileMax =
    1 << 20;  // a configuration file is never larger; the rest is ignored
constexpr const char* kProgramName = "tt_dos";
// Used when od_config_filename is null. Unlike a file named there, this one may be absent: the
// door then runs on an empty DoorConfig.
constexpr const char* kDefaultName = "door.cfg";

// Several table names can share one value here, as the weekday and colour settings do. A new
// keyword needs a row in kKeywords, a case in apply_line to store it and a case in value_problem
// to check it. A text setting also belongs in text_limit, whose default would otherwise give it
// the limit for paths.
enum class Keyword : std::uint8_t {
  Node,
  BBSDir,
  DoorDir,
  LogFileName,
  DisableLogging,
  PagingHours,
  MaximumDoorTime,
  SysopName,
  SystemName,
  SwappingDisable,
  SwappingDir,
  SwappingNoEMS,
  LockedBPS,
  SerialPort,
  CustomFileName,
  CustomFileLine,
  InactivityTimeout,
  PageDuration,
  Colour,
  Personality,
  NoFossil,
  PortAddress,
  PortIRQ,
  ReceiveBuffer,
  TransmitBuffer,
  LocalMode,
  NoFIFO,
  FIFOTriggerSize,
  DisableDTR,
  NoDTRDisable,
  Charset,
  Telnet,
  PlayerName,
  HomePage,
};

// The rows are filled by position, so a colour row must write a weekday of 0 to reach its last
// member. Each row with Keyword::Colour needs a field there: apply_line stores the pointer
// unchecked and apply_config_before_dropfile later writes through it.
struct KeywordEntry {
  const char* name;
  Keyword keyword;
  int weekday = 0;                            // PagingHours: 0 = Sunday
  std::uint8_t ODControl::*colour = nullptr;  // Colour: the field it sets
};

// for_each_setting searches this table from the top and takes the first name that matches, so
// names must be unique when case is ignored.
const KeywordEntry kKeywords[] = {
    {"Node", Keyword::Node},
    {"BBSDir", Keyword::BBSDir},
    {"DoorDir", Keyword::DoorDir},
    {"LogFileName", Keyword::LogFileName},
    {"DisableLogging", Keyword::DisableLogging},
    {"SundayPagingHours", Keyword::PagingHours, 0},
    {"MondayPagingHours", Keyword::PagingHours, 1},
    {"TuesdayPagingHours", Keyword::PagingHours, 2},
    {"WednesdayPagingHours", Keyword::PagingHours, 3},
    {"ThursdayPagingHours", Keyword::PagingHours, 4},
    {"FridayPagingHours", Keyword::PagingHours, 5},
    {"SaturdayPagingHours", Keyword::PagingHours, 6},
    {"MaximumDoorTime", Keyword::MaximumDoorTime},
    {"SysopName", Keyword::SysopName},
    {"SystemName", Keyword::SystemName},
    {"SwappingDisable", Keyword::SwappingDisable},
    {"SwappingDir", Keyword::SwappingDir},
    {"SwappingNoEMS", Keyword::SwappingNoEMS},
    {"LockedBPS", Keyword::LockedBPS},
    {"SerialPort", Keyword::SerialPort},
    {"CustomFileName", Keyword::CustomFileName},
    {"CustomFileLine", Keyword::CustomFileLine},
    {"InactivityTimeout", Keyword::InactivityTimeout},
    {"PageDuration", Keyword::PageDuration},
    {"ChatUserColour", Keyword::Colour, 0, &ODControl::od_chat_color2},
    {"ChatSysopColour", Keyword::Colour, 0, &ODControl::od_chat_color1},
    {"FileListTitleColour", Keyword::Colour, 0, &ODControl::od_list_title_col},
    {"FileListNameColour", Keyword::Colour, 0, &ODControl::od_list_name_col},
    {"FileListSizeColour", Keyword::Colour, 0, &ODControl::od_list_size_col},
    {"FileListDescriptionColour", Keyword::Colour, 0, &ODControl::od_list_comment_col},
    {"FileListOfflineColour", Keyword::Colour, 0, &ODControl::od_list_offline_col},
    {"Personality", Keyword::Personality},
    {"NoFossil", Keyword::NoFossil},
    {"PortAddress", Keyword::PortAddress},
    {"PortIRQ", Keyword::PortIRQ},
    {"ReceiveBuffer", Keyword::ReceiveBuffer},
    {"TransmitBuffer", Keyword::TransmitBuffer},
    {"PagePromptColour", Keyword::Colour, 0, &ODControl::od_continue_col},
    {"LocalMode", Keyword::LocalMode},
    {"PopupMenuTitleColour", Keyword::Colour, 0, &ODControl::od_menu_title_col},
    {"PopupMenuBorderColour", Keyword::Colour, 0, &ODControl::od_menu_border_col},
    {"PopupMenuTextColour", Keyword::Colour, 0, &ODControl::od_menu_text_col},
    {"PopupMenuKeyColour", Keyword::Colour, 0, &ODControl::od_menu_key_col},
    {"PopupMenuHighlightColour", Keyword::Colour, 0, &ODControl::od_menu_highlight_col},
    {"PopupMenuHighKeyColour", Keyword::Colour, 0, &ODControl::od_menu_highkey_col},
    {"NoFIFO", Keyword::NoFIFO},
    {"FIFOTriggerSize", Keyword::FIFOTriggerSize},
    {"DisableDTR", Keyword::DisableDTR},
    {"NoDTRDisable", Keyword::NoDTRDisable},
    // Extensions of this kit.
    {"Charset", Keyword::Charset},
    {"Telnet", Keyword::Telnet},
    {"PlayerName", Keyword::PlayerName},
    {"HomePage", Keyword::HomePage},
};

// The position of a name is its CustomLine value: custom_line casts the index straight to the
// enum. The order must therefore match the enumerators, and a new name inserted in the middle
// without its enumerator would shift the meaning of those after it.
constexpr const char* kCustomLineNames[] = {
    "Ignore",       "ComPort",        "FossilPort",    "ModemBPS",   "LocalMode",
    "UserName",     "UserFirstName",  "UserLastName",  "Alias",      "HoursLeft",
    "MinutesLeft",  "SecondsLeft",    "ANSI",          "AVATAR",     "PagePausing",
    "ScreenLength", "ScreenClearing", "Security",      "City",       "Node",
    "SysopName",    "SysopFirstName", "SysopLastName", "SystemName", "RIP",
};

// The value is a colour from 0 to 7, three bits. Brightness and flashing are separate bits that
// parse_colour adds, so bright yellow is 6 | 8 = 14.
struct ColourWord {
  const char* name;
  std::uint8_t value;
};
// Two names may share a value: BROWN is the same 6 as YELLOW, and GREY the same 7 as WHITE.
// colour_problem looks words up here too, so a name added to this table is accepted by the reader
// and the check alike.
constexpr ColourWord kColourWords[] = {
    {"BLACK", 0},   {"BLUE", 1},   {"GREEN", 2}, {"CYAN", 3},  {"RED", 4},
    {"MAGENTA", 5}, {"YELLOW", 6}, {"WHITE", 7}, {"BROWN", 6}, {"GREY", 7},
};

// Number settings are 16-bit (LockedBPS 32-bit) and time settings are times of day. A value
// outside its range gives nothing, and the line is then passed over like any malformed one; a
// number without digits is 0.
constexpr NumberRange k16Bit{0, 0xFFFF};
// The limit is the largest signed value, 2147483647, so that the cast to int32_t in apply_line
// cannot change the number.
constexpr NumberRange k32Bit{0, std::numeric_limits<std::int32_t>::max()};
// Hour 24 is let through for the end of the day only; time_of_day refuses 24:01 by its check on
// the total.
constexpr NumberRange kHours{0, 24};
constexpr NumberRange kMinutes{0, 59};
constexpr int kMinutesPerDay = 24 * 60;

// The range check comes before the cast, so the int holds the number exactly. Text without digits
// gives 0 and not an empty result: a caller that must tell the two apart has to look for digits
// itself, as number_problem does.
std::optional<int> number16(std::string_view value) {
  const auto number = within(first_digits(value), k16Bit);
  return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
}

// The result is -1 for a character that is not a hex digit; hex_number uses the sign both to find
// where the number starts and where it ends.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// A 16-bit hex number from the first hex digit on.
std::optional<unsigned> hex_number(std::string_view value) {
  std::int64_t result = 0;
  std::size_t pos = 0;
  // Characters before the first hex digit are skipped. When there is none, the loop stops at the
  // end of the value and the result stays 0.
  while (pos < value.size() && hex_digit(value[pos]) < 0) {
    ++pos;
  }
  for (; pos < value.size() && hex_digit(value[pos]) >= 0; ++pos) {
    // The sum is held at one above the 16-bit maximum, so a long row of digits cannot overflow and
    // still fails the range check below. For "12345", 0x1234 is followed by 0x12345, which is cut
    // to 0x10000 and refused; "3F8" gives 1016.
    result = std::min<std::int64_t>(result * 16 + hex_digit(value[pos]), k16Bit.max + 1);
  }
  const auto number = within(result, k16Bit);
  return number ? std::optional<unsigned>(static_cast<unsigned>(*number)) : std::nullopt;
}

// One time of day as hours and optional minutes, in minutes after midnight (24:00 is the end of
// the day).
std::optional<int> time_of_day(std::string_view text) {
  const auto parts = time_parts(text, 2);
  const auto hours = within(parts[0], kHours);
  const auto minutes = within(parts.size() > 1 ? parts[1] : 0, kMinutes);
  // Both parts can be in range while the time is not: 24:00 gives 1440 and passes, 24:30 gives
  // 1470 and is refused. Missing minutes count as 0, so "8" is 480.
  if (!hours || !minutes || *hours * 60 + *minutes > kMinutesPerDay) {
    return std::nullopt;
  }
  return static_cast<int>(*hours * 60 + *minutes);
}

// The value is split at its first blank, so "8:00 22:30" gives 480 and 1350. A single time is
// accepted and ends at 0, midnight. If either time is bad the whole pair is refused, which leaves
// the earlier hours of that weekday in place.
std::optional<PagingHours> paging_hours(std::string_view value) {
  const std::size_t split = value.find_first_of(" \t");
  const auto start = time_of_day(value.substr(0, split));
  const auto end = split == std::string_view::npos ? std::optional<int>(0)
                                                   : time_of_day(trim_blanks(value.substr(split)));
  if (!start || !end) {
    return std::nullopt;
  }
  return PagingHours{*start, *end};
}

// A later line replaces an earlier one only when its value could be read.
template <typename T>
void replace_if(std::optional<T>& setting, const std::optional<T>& value) {
  if (value) {
    setting = value;
  }
}

// A trailing separator is dropped unless it follows a colon or is the whole path.
std::string door_directory(std::string_view value) {
  // The size test must come first, since the look at the character before the separator needs at
  // least two characters. "C:\DOOR\" loses its last character, while "C:\" and "\" stay as they
  // are because without it they would name another place.
  if (value.size() > 1 && (value.back() == '\\' || value.back() == '/') &&
      value[value.size() - 2] != ':') {
    value.remove_suffix(1);
  }
  return std::string(value);
}

// Only the first word is compared, so a remark after the type does no harm. The index found
// becomes the enum value: "UserName" is at index 5 and gives the enumerator with value 5.
std::optional<CustomLine> custom_line(std::string_view value) {
  const std::string_view word = value.substr(0, value.find_first_of(" \t"));
  for (std::size_t i = 0; i < std::size(kCustomLineNames); ++i) {
    if (iequals(word, kCustomLineNames[i])) {
      return static_cast<CustomLine>(i);
    }
  }
  return std::nullopt;
}

// The whole value must match, not just its first word as in player_name_choice, so "UTF8 please"
// gives nothing and the line is passed over.
std::optional<ODCharset> charset(std::string_view value) {
  if (iequals(value, "UTF8") || iequals(value, "UTF-8")) {
    return ODCharset::Utf8;
  }
  if (iequals(value, "CP437") || iequals(value, "IBM437") || iequals(value, "437")) {
    return ODCharset::Cp437;
  }
  if (iequals(value, "Auto")) {
    return ODCharset::Auto;
  }
  return std::nullopt;
}

std::string limited(std::string_view value, std::size_t max_chars) {
  return std::string(value.substr(0, max_chars));
}

// Text for the callers' screens: a control character would move the cursor or clear the screen.
std::string screen_text(std::string_view value, std::size_t max_chars) {
  std::string text = limited(value, max_chars);
  for (char& c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and count as below 0x20. The
    // cast keeps accented letters and line-drawing characters from turning into blanks.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // Replacing one character by one blank keeps the length, so the limit applied above still
      // holds.
      c = ' ';
    }
  }
  return text;
}

std::optional<PlayerNameChoice> player_name_choice(std::string_view value) {
  const std::string_view word = value.substr(0, value.find_first_of(" \t"));
  if (iequals(word, "RealName")) {
    return PlayerNameChoice::RealName;
  }
  if (iequals(word, "Alias")) {
    return PlayerNameChoice::Alias;
  }
  return std::nullopt;
}

// One keyword line; a flat switch over the keyword table's cases, one short case each.
// NOLINTNEXTLINE(readability-function-size)
void apply_line(DoorConfig& config, const KeywordEntry& entry, std::string_view value) {
  switch (entry.keyword) {
    case Keyword::Node:
      replace_if(config.node, number16(value));
      break;
    case Keyword::BBSDir:
      // Text settings are stored even when the value is empty. The optional then holds "", and
      // set_text later empties the field, where a file without the line would leave it alone.
      config.bbs_dir = std::string(value);
      break;
    case Keyword::DoorDir:
      config.door_dir = door_directory(value);
      break;
    case Keyword::LogFileName:
      config.log_file_name = std::string(value);
      break;
    case Keyword::DisableLogging:
      // Switches are turned on by the keyword alone. The value is not looked at, so
      // "DisableLogging No" also disables logging, and no later line can turn the switch off
      // again.
      config.disable_logging = true;
      break;
    case Keyword::PagingHours:
      replace_if(config.paging_hours[entry.weekday], paging_hours(value));
      break;
    case Keyword::MaximumDoorTime:
      replace_if(config.maximum_door_time, number16(value));
      break;
    case Keyword::SysopName:
      // text_limit gives the same 39 for this keyword so that the sysop's check reports exactly
      // what is cut here; change both together.
      config.sysop_name = limited(value, 39);
      break;
    case Keyword::SystemName:
      config.system_name = limited(value, 39);
      break;
    case Keyword::SwappingDisable:
      config.swapping_disable = true;
      break;
    case Keyword::SwappingDir:
      config.swapping_dir = limited(value, 79);
      break;
    case Keyword::SwappingNoEMS:
      config.swapping_noems = true;
      break;
    case Keyword::LockedBPS:
      if (const auto bps = within(first_digits(value), k32Bit)) {
        config.locked_bps = static_cast<std::int32_t>(*bps);
      }
      break;
    case Keyword::SerialPort:
      replace_if(config.serial_port, number16(value));
      break;
    case Keyword::CustomFileName:
      config.custom_file_name = std::string(value);
      break;
    case Keyword::CustomFileLine:
      if (const auto type = custom_line(value)) {
        // Types are added in order, and the position in the list stands for the line of the custom
        // drop file. This is the one setting besides the colours where later lines add to earlier
        // ones, and a line type that is not known adds no place holder.
        config.custom_lines.push_back(*type);
      }
      break;
    case Keyword::InactivityTimeout:
      replace_if(config.inactivity_timeout, number16(value));
      break;
    case Keyword::PageDuration:
      replace_if(config.page_duration, number16(value));
      break;
    case Keyword::Colour:
      // The attributes are kept in file order and applied in that order, so the last line for a
      // field wins. parse_colour gives a result for any text, so a value with no colour in it
      // still sets the field, to 0x07.
      config.colours.emplace_back(entry.colour, parse_colour(value));
      break;
    case Keyword::Personality:
      config.personality = limited(value, 32);
      break;
    case Keyword::NoFossil:
      config.no_fossil = true;
      break;
    case Keyword::PortAddress:
      replace_if(config.port_address, hex_number(value));
      break;
    case Keyword::PortIRQ:
      replace_if(config.port_irq, number16(value));
      break;
    case Keyword::ReceiveBuffer:
      replace_if(config.receive_buffer, number16(value));
      break;
    case Keyword::TransmitBuffer:
      replace_if(config.transmit_buffer, number16(value));
      break;
    case Keyword::LocalMode:
      config.local_mode = true;
      break;
    case Keyword::NoFIFO:
      config.no_fifo = true;
      break;
    case Keyword::FIFOTriggerSize:
      replace_if(config.fifo_trigger_size, number16(value));
      break;
    case Keyword::DisableDTR:
      config.disable_dtr = limited(value, 39);
      break;
    case Keyword::NoDTRDisable:
      break;
    case Keyword::Charset:
      if (const auto set = charset(value)) {
        config.charset = *set;
      }
      break;
    case Keyword::Telnet:
      // Auto has to be tested first, because is_yes would read it as a no. A value that is neither
      // Auto nor a yes turns telnet off; it does not keep the earlier setting as a bad Charset
      // line does.
      config.telnet = iequals(value, "Auto") ? TelnetMode::Auto
                      : is_yes(value)        ? TelnetMode::On
                                             : TelnetMode::Off;
      break;
    case Keyword::PlayerName:
      if (const auto choice = player_name_choice(value)) {
        config.player_name = *choice;
      }
      break;
    case Keyword::HomePage:
      // The length is cut to one less than the field to leave room for the closing null.
      config.home_page = screen_text(value, sizeof ODControl::od_home_page - 1);
      break;
  }
}

// An absent setting leaves the field as the program set it. The size N comes from the array type,
// so a plain pointer will not compile here and the size passed to copy_field cannot disagree with
// the field.
template <std::size_t N>
void set_text(char (&field)[N], const std::optional<std::string>& value) {
  if (value) {
    copy_field(field, N, *value);
  }
}

template <typename T, typename U>
void set_value(T& field, const std::optional<U>& value) {
  if (value) {
    field = static_cast<T>(*value);
  }
}

// load_config_file replaces this as a whole, so nothing from an earlier file survives a second
// read. It is kept after the first step because apply_config_after_dropfile needs its settings
// again once the drop file has been read.
DoorConfig g_loaded;  // what the reader found at session open

// Walks the settings of a configuration file: calls fn(line number from 1, keyword as written, its
// table entry or nullptr when unknown, value) for every line that is not blank or a comment.
template <typename Fn>
void for_each_setting(std::string_view text, Fn fn) {
  int number = 0;
  for (std::string_view line : split_lines(text)) {
    // Counted before blank and comment lines are passed over, so that the number given to a sysop
    // is the place in the file and not the count of settings.
    ++number;
    // The line is shortened before the comment is looked for, so characters after the 256th are
    // lost whether they belong to the value or to a comment.
    line = line.substr(0, kLineMax);
    line = trim_blanks(line.substr(0, line.find(';')));
    if (line.empty()) {
      continue;
    }
    const std::string_view word = line.substr(0, line.find_first_of(" \t"));
    const std::string_view value = trim_blanks(line.substr(word.size()));
    // Only the lookup uses the shortened keyword; fn gets the word in full, so that a message can
    // quote it as the sysop wrote it.
    const std::string_view keyword = word.substr(0, kKeywordMax);
    const KeywordEntry* found = nullptr;
    for (const KeywordEntry& entry : kKeywords) {
      if (iequals(keyword, entry.name)) {
        found = &entry;
        break;
      }
    }
    fn(number, word, found, value);
  }
}

// --- What a sysop's check says of a value the reader cannot take as written.

// A number setting: no digits, a sign or other characters before them, or a value out of range.
std::string number_problem(Keyword keyword, std::string_view value, NumberRange range) {
  const std::int64_t read = first_digits(value);
  if (value.find_first_of("0123456789") == std::string_view::npos) {
    // A 0 means something different for these two settings, so the message tells what it leads to.
    // For the timeout, apply_config_after_dropfile passes over a 0 and leaves od_inactivity alone.
    if (keyword == Keyword::InactivityTimeout) {
      return "is not a number: the door reads 0, which keeps its default of 200 seconds";
    }
    if (keyword == Keyword::MaximumDoorTime) {
      return "is not a number: the door reads 0, which sets no limit of its own";
    }
    return "is not a number: the door reads 0";
  }
  if (!within(read, range)) {
    return "is above " + std::to_string(range.max) +
           ": the line is passed over and the setting keeps its earlier value";
  }
  if (value.find_first_of("0123456789") != 0) {
    return "is read as " + std::to_string(read) +
           ": only the first digits count, a sign or words before them are skipped";
  }
  return "";
}

std::string text_problem(std::string_view value, std::size_t max_chars) {
  if (value.empty()) {
    return "has no value: the setting is emptied";
  }
  if (value.size() > max_chars) {
    return "is longer than " + std::to_string(max_chars) +
           " characters: the door keeps the first " + std::to_string(max_chars);
  }
  return "";
}

// Splits the value into words just as parse_colour does and collects those it has no use for. The
// two must know the same words, or the check would complain about a value that is read well.
std::string colour_problem(std::string_view value) {
  std::string unknown;
  int names = 0;
  while (!value.empty()) {
    value = trim_blanks(value);
    const std::string_view word = value.substr(0, value.find_first_of(" \t"));
    value.remove_prefix(word.size());
    // "on", as in "bright white on blue", is read past like any word, and is what it is meant as.
    if (word.empty() || iequals(word, "BRIGHT") || iequals(word, "FLASHING") ||
        iequals(word, "ON")) {
      continue;
    }
    const bool is_colour = std::any_of(std::begin(kColourWords), std::end(kColourWords),
                                       [&](const ColourWord& c) { return iequals(word, c.name); });
    // The counter moves only for words that are colours, because the right side is not evaluated
    // otherwise. In "red on blue green" the third colour, green, is listed although its name is
    // known: an attribute has room for two.
    if (!is_colour || ++names > 2) {
      unknown.append(unknown.empty() ? "" : ", ").append(word);
    }
  }
  if (unknown.empty()) {
    return "";
  }
  return "has words that are not a colour (" + unknown +
         "): they are passed over, and the colour is read from the rest";
}

// The words accepted without remark. is_yes goes by the first letter alone, so a value such as
// "Truly" also works as a yes, and value_problem uses this list to point out that it was read
// loosely.
bool is_plain_yes_no(std::string_view value) {
  for (const char* word : {"Yes", "No", "Y", "N", "True", "False", "1", "0"}) {
    if (iequals(value, word)) {
      return true;
    }
  }
  return false;
}

// Keywords whose value is a path or a name the door keeps in a field of its own size.
std::size_t text_limit(Keyword keyword) {
  switch (keyword) {
    case Keyword::SysopName:
    case Keyword::SystemName:
    case Keyword::DisableDTR:
      return 39;
    case Keyword::Personality:
      return 32;
    case Keyword::HomePage:
      return sizeof ODControl::od_home_page - 1;
    default:
      break;
  }
  return sizeof ODControl::info_path - 1;
}

// A flat switch over the kinds of value, one short case each; "" when the value reads as written.
// NOLINTNEXTLINE(readability-function-size)
std::string value_problem(const KeywordEntry& entry, std::string_view value) {
  switch (entry.keyword) {
    case Keyword::Node:
    case Keyword::MaximumDoorTime:
    case Keyword::SerialPort:
    case Keyword::InactivityTimeout:
    case Keyword::PageDuration:
    case Keyword::PortIRQ:
    case Keyword::ReceiveBuffer:
    case Keyword::TransmitBuffer:
    case Keyword::FIFOTriggerSize:
      return number_problem(entry.keyword, value, k16Bit);
    case Keyword::LockedBPS:
      return number_problem(entry.keyword, value, k32Bit);
    case Keyword::PortAddress:
      // Overflow is the one way hex_number can fail, since a value without hex digits reads as 0.
      // That second case is therefore looked for separately below.
      if (!hex_number(value)) {
        return "is above FFFF: the line is passed over";
      }
      return std::any_of(value.begin(), value.end(), [](char c) { return hex_digit(c) >= 0; })
                 ? ""
                 : "is not a hex number: the door reads 0";
    case Keyword::BBSDir:
    case Keyword::DoorDir:
    case Keyword::LogFileName:
    case Keyword::SysopName:
    case Keyword::SystemName:
    case Keyword::SwappingDir:
    case Keyword::CustomFileName:
    case Keyword::Personality:
    case Keyword::DisableDTR:
    case Keyword::HomePage:
      return text_problem(value, text_limit(entry.keyword));
    case Keyword::DisableLogging:
    case Keyword::SwappingDisable:
    case Keyword::SwappingNoEMS:
    case Keyword::NoFossil:
    case Keyword::LocalMode:
    case Keyword::NoFIFO:
    case Keyword::NoDTRDisable:
      return value.empty() ? ""
                           : "takes no value: \"" + std::string(value) +
                                 "\" is ignored and the line switches the setting on";
    case Keyword::PagingHours:
      // Text without digits gets past this test because its times read as 0:00, so the digits are
      // looked for afterwards.
      if (!paging_hours(value)) {
        return "is not a start and an end time (hh:mm hh:mm): the line is passed over";
      }
      return value.find_first_of("0123456789") == std::string_view::npos
                 ? "has no times: the door reads 0:00 to 0:00"
                 : "";
    case Keyword::CustomFileLine:
      return custom_line(value) ? ""
                                : "is not a line type: the line is passed over, so every later "
                                  "CustomFileLine reads the file's line before the one it means";
    case Keyword::Colour:
      return colour_problem(value);
    case Keyword::Charset:
      return charset(value) ? ""
                            : "is not CP437, UTF8 or Auto: the line is passed over and the door "
                              "keeps its earlier setting (Auto: CP437 for callers)";
    case Keyword::Telnet:
      if (iequals(value, "Auto") || is_plain_yes_no(value)) {
        return "";
      }
      return std::string("is not Auto, Yes or No: the door reads it as ") +
             (is_yes(value) ? "Yes" : "No") + " (yes is a first letter 1, Y, T or G)";
    case Keyword::PlayerName:
      return player_name_choice(value) ? ""
                                       : "is not RealName or Alias: the line is passed over and "
                                         "the door keeps its earlier choice (RealName)";
  }
  return "";
}

}  // namespace

// Collects words in any order and then builds a text attribute: the foreground in bits 0 to 2,
// bright in bit 3, the background in bits 4 to 6 and flashing in bit 7. "Bright white on blue" is
// 7 | 0x08 | 1 << 4 = 0x1F, "flashing red" is 0x84, and an empty value gives 0x07, white on black.
std::uint8_t parse_colour(std::string_view value) {
  int foreground = 7;
  int background = 0;
  int names_seen = 0;
  bool bright = false;
  bool flashing = false;
  while (!value.empty()) {
    value = trim_blanks(value);
    const std::string_view word = value.substr(0, value.find_first_of(" \t"));
    // Each pass removes one word, and a rest made up of blanks is trimmed to nothing, so the loop
    // ends for every value.
    value.remove_prefix(word.size());
    if (iequals(word, "BRIGHT")) {
      bright = true;
    } else if (iequals(word, "FLASHING")) {
      flashing = true;
    }
    // The first colour name sets the foreground and the next one the background. Words that match
    // nothing, such as "on", have no effect.
    for (const ColourWord& colour : kColourWords) {
      if (iequals(word, colour.name)) {
        (names_seen++ == 0 ? foreground : background) = colour.value;
        break;
      }
    }
  }
  return static_cast<std::uint8_t>(foreground | (background & 7) << 4 | (bright ? 0x08 : 0) |
                                   (flashing ? 0x80 : 0));
}

// Never fails: unknown keywords are passed over here and listed by unknown_keywords, and values
// that cannot be read are explained by config_problems. Settings that no line names keep the
// defaults of DoorConfig.
DoorConfig parse_config(std::string_view text) {
  DoorConfig config;
  for_each_setting(text,
                   [&](int, std::string_view, const KeywordEntry* entry, std::string_view value) {
                     if (entry != nullptr) {
                       apply_line(config, *entry, value);
                     }
                   });
  return config;
}

// One entry for each such line, in file order, so a keyword misspelt twice is listed twice.
std::vector<UnknownKeyword> unknown_keywords(std::string_view text) {
  std::vector<UnknownKeyword> unknown;
  for_each_setting(
      text, [&](int line, std::string_view word, const KeywordEntry* entry, std::string_view) {
        if (entry == nullptr) {
          unknown.push_back({line, std::string(word)});
        }
      });
  return unknown;
}

// The last line with the keyword is returned, as later lines win, and 0 when there is none. The
// value is not checked, so the line found may be one that parse_config passed over.
int keyword_line(std::string_view text, std::string_view keyword) {
  int found = 0;
  for_each_setting(text,
                   [&](int line, std::string_view, const KeywordEntry* entry, std::string_view) {
                     if (entry != nullptr && iequals(entry->name, keyword)) {
                       found = line;
                     }
                   });
  return found;
}

// Works in two passes. Overlong lines are looked for in the raw text, because for_each_setting has
// already shortened a line when it hands it on; the values are then checked through that walk.
std::vector<ConfigProblem> config_problems(std::string_view text) {
  std::vector<ConfigProblem> problems;
  int number = 0;
  for (std::string_view line : split_lines(text)) {
    ++number;
    const std::string_view setting = trim_blanks(line.substr(0, line.find(';')));
    // Without a ';' the position is npos, which is above the limit too. A line whose comment
    // starts early is not reported however long the comment is, since no part of the setting is
    // lost.
    if (line.find(';') > kLineMax && setting.size() > kLineMax) {
      problems.push_back({number, std::string(setting.substr(0, setting.find_first_of(" \t"))), "",
                          "the line is longer than 256 characters: the rest of it is not read"});
    }
  }
  for_each_setting(text, [&](int line, std::string_view word, const KeywordEntry* entry,
                             std::string_view value) {
    // Unknown keywords are left to unknown_keywords, so one mistake is not reported twice.
    if (entry == nullptr) {
      return;
    }
    if (std::string what = value_problem(*entry, value); !what.empty()) {
      problems.push_back({line, std::string(word), std::string(value), std::move(what)});
    }
  });
  // The two passes each give ascending lines, so their results have to be merged. The sort is
  // stable: when one line has both problems, the message about its length stays ahead of the one
  // about its value.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
  return problems;
}

// Holds what must be known before the drop file is read, such as the node, the directories and
// whether the session is local. Settings absent from the file leave what the program itself put
// into control.
void apply_config_before_dropfile(const DoorConfig& config, ODControl& control) {
  set_value(control.od_node, config.node);
  set_text(control.info_path, config.bbs_dir);
  set_text(control.od_door_dir, config.door_dir);
  set_text(control.od_logfile_name, config.log_file_name);
  // Switches are combined with OR, so one that the program already turned on stays on when the
  // file does not mention it; plain assignment would clear it. The other switches below follow the
  // same rule.
  control.od_logfile_disable |= config.disable_logging;
  set_value(control.od_maxtime, config.maximum_door_time);
  control.od_swapping_disable |= config.swapping_disable;
  set_text(control.od_swapping_path, config.swapping_dir);
  control.od_swapping_noems |= config.swapping_noems;
  set_value(control.od_locked_bps, config.locked_bps);
  set_value(control.od_serial_port, config.serial_port);
  set_text(control.od_custom_file_name, config.custom_file_name);
  set_text(control.od_personality, config.personality);
  control.od_no_fossil |= config.no_fossil;
  set_value(control.od_com_address, config.port_address);
  set_value(control.od_com_irq, config.port_irq);
  set_value(control.od_com_rx_buf, config.receive_buffer);
  set_value(control.od_com_tx_buf, config.transmit_buffer);
  // open_caller_line goes by od_force_local, so this has to be set before the line is chosen.
  control.od_force_local |= config.local_mode;
  control.od_com_no_fifo |= config.no_fifo;
  set_value(control.od_com_fifo_trigger, config.fifo_trigger_size);
  set_text(control.od_disable_dtr, config.disable_dtr);
  for (const auto& [field, attribute] : config.colours) {
    control.*field = attribute;
  }
  set_value(control.od_charset, config.charset);
  set_text(control.od_home_page, config.home_page);
}

// Run after the drop file so that the names and times set by the sysop win over whatever it left
// in the same fields. weekday counts from Sunday as 0, like the table of keywords; a number
// outside 0 to 6 skips the paging hours and the rest is still applied.
void apply_config_after_dropfile(const DoorConfig& config, ODControl& control, int weekday) {
  if (weekday >= 0 && weekday < 7 && config.paging_hours[weekday]) {
    control.od_pagestartmin = config.paging_hours[weekday]->start_min;
    control.od_pageendmin = config.paging_hours[weekday]->end_min;
  }
  // A 0 counts as no setting, so od_inactivity keeps the value it had.
  if (config.inactivity_timeout && *config.inactivity_timeout != 0) {
    control.od_inactivity = *config.inactivity_timeout;
  }
  set_value(control.od_page_len, config.page_duration);
  set_text(control.sysop_name, config.sysop_name);
  set_text(control.system_name, config.system_name);
}

void apply_task_variable(const char* task, ODControl& control) {
  // An empty text has to be caught here: number16 would read it as 0 and overwrite the node found
  // earlier. A number above 65535 leaves the node alone as well.
  if (task == nullptr || *task == '\0') {
    return;
  }
  if (const auto node = number16(task)) {
    control.od_node = *node;
  }
}

// The path must not be null. It is first tried as given, and a failure leads to one more try in
// the current directory: "C:\BBS\MY.CFG" is then looked for as "MY.CFG". The file that was used is
// not reported to the caller.
std::optional<std::string> read_config_text(const char* path) {
  const std::string name(path);
  if (auto text = read_plain_file(name, kFileMax)) {
    return text;
  }
  // A DOS path or a path into a directory that is not there: try the bare name here.
  const std::size_t cut = name.find_last_of("\\:/");
  // A path without a separator was already tried as a bare name, and one that ends in a separator
  // has no name to try.
  if (cut != std::string::npos && cut + 1 < name.size()) {
    return read_plain_file(name.substr(cut + 1), kFileMax);
  }
  return std::nullopt;
}

void load_config_file(std::FILE* out) {
  const bool named = od_control.od_config_filename != nullptr;
  // Cleared so that a value found after a failure comes from this read and not from an earlier
  // call. If it is still 0, the message falls back to a general text.
  errno = 0;
  const auto text = read_config_text(named ? od_control.od_config_filename : kDefaultName);
  if (!text) {
    if (named) {
      // Named, so that a mistyped path on the BBS's command line can be told from a missing file;
      // logged (to door.log here, as no file names another log), since the BBS may show no output.
      const int error = errno;
      // Sized from the log name field with room for the fixed words and the reason; snprintf cuts
      // a longer path instead of writing past the end.
      char line[sizeof ODControl::od_logfile_name + 160];
      std::snprintf(line, sizeof line, "Unable to access configuration file %s (%s).",
                    od_control.od_config_filename,
                    error != 0 ? std::strerror(error) : "it cannot be read");
      std::fprintf(out, "%s: %s\n", kProgramName, line);
      std::fflush(out);
      log_line(line);
      od_exit(0, FALSE);  // through the exit path; no session is open yet
    }
    // A missing default file is no error. Resetting drops the settings of an earlier read, so that
    // the second step after the drop file does not apply them again.
    g_loaded = DoorConfig{};
    return;
  }
  g_loaded = parse_config(*text);
  apply_config_before_dropfile(g_loaded, od_control);
}

// Returns a reference to the shared copy, not a snapshot: a later read of the file changes what it
// shows. Before the first read it holds the defaults.
const DoorConfig& loaded_config() {
  return g_loaded;
}

}  // namespace door

// Has to be called before the drop file is read, since it also applies the first half of the
// settings; apply_config_after_dropfile does the rest from loaded_config.
void od_read_config_file() {
  door::load_config_file(stderr);  // standard output may be the caller's line
}
