// Drop-file parsers. Every text format is read by line number through Lines, which trims blanks and
// treats a missing line as empty, so short, truncated or binary files simply leave fields unset.
// Only the lines named here are looked at: password lines are never touched.
#include "dropfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <system_error>

#include "text_fields.h"

namespace door {
namespace {

// Finds the file a BBS leaves for a door, parses it into a DropInfo and copies that into the
// ODControl record. The steps run in order: drop_search_for gathers the places to look,
// find_dropfile picks a file, read_dropfile loads and parses it, and apply_dropfile stores the
// result. Parsers leave a field unset when its line is missing or bad, and apply_dropfile then
// mostly keeps what the control record already held. The settings that steer the search must
// therefore be in the record before the first step.
constexpr std::size_t kMaxDropFileBytes =
    64 * 1024;  // more than any drop file; the rest is ignored
// The exact file size is what tells the two EXITINFO.BBS layouts apart. The offsets in
// parse_exitinfo_bbs rely on it: the highest one read is 2276 in the longer layout and 703 in the
// shorter, both inside these sizes.
constexpr std::size_t kRaExitInfoSize = 2363;
constexpr std::size_t kQuickExitInfoSize = 903;

// What each kind of number in a drop file may be. A value outside its range is a bad line, as a
// line without digits is: the field stays unset. Time left is read wide and goes through
// clamp_minutes_left instead, which has a rule for every value.
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
constexpr NumberRange kCode{0, 255};       // a kind: line type, emulation, speed code
constexpr NumberRange kCount{0, kIntMax};  // security, node, screen rows, a descriptor
constexpr NumberRange kBaud{0, std::numeric_limits<std::int32_t>::max()};
constexpr NumberRange kPortNumber{0, 255};  // COM0 (local) to COM255, or a FOSSIL port
constexpr NumberRange k16Bit{0, 0xFFFF};    // the numbers of a custom drop file

// The range check comes before the narrowing cast, so a range passed here must itself fit in an
// int. With k16Bit, 70000 gives nothing rather than a cut-off number.
std::optional<int> to_int(std::optional<std::int64_t> value, NumberRange range) {
  const auto checked = within(value, range);
  return checked ? std::optional<int>(static_cast<int>(*checked)) : std::nullopt;
}

// kBaud ends at the largest 32-bit signed value, so the cast holds even where long has 32 bits.
std::optional<long> to_baud(std::optional<std::int64_t> value) {
  const auto checked = within(value, kBaud);
  return checked ? std::optional<long>(static_cast<long>(*checked)) : std::nullopt;
}

class Lines {
 public:
  // The lines are kept as string_views, not copies, so the text handed in must outlive this
  // object.
  explicit Lines(std::string_view text) : lines_(split_lines(text)) {}
  // Line n (from 1), blanks trimmed; empty when the file is shorter.
  std::string_view operator[](std::size_t n) const {
    // The n >= 1 test also keeps the unsigned n - 1 from wrapping round to a huge index when n is
    // 0.
    return n >= 1 && n <= lines_.size() ? trim_blanks(lines_[n - 1]) : std::string_view{};
  }
  // The number at the start of line n when it lies in range.
  std::optional<int> number(std::size_t n, NumberRange range) const {
    return to_int(leading_integer((*this)[n]), range);
  }
  // No range is applied here, since callers pass time left on to clamp_minutes_left, which must
  // see large and negative values as they are.
  std::optional<std::int64_t> wide(std::size_t n) const { return leading_integer((*this)[n]); }
  std::optional<long> baud(std::size_t n) const { return to_baud(wide(n)); }

 private:
  std::vector<std::string_view> lines_;
};

std::optional<std::int64_t> seconds_to_minutes(std::optional<std::int64_t> seconds) {
  if (!seconds) {
    return std::nullopt;
  }
  // Part minutes are dropped: 119 seconds give 1 minute, and 59 give 0, which clamp_minutes_left
  // then raises to 1.
  return *seconds / 60;
}

// "COM1:", "COM1", "1" -> port 0 (first); "COM0" marks a local session.
std::optional<int> com_port(std::string_view text, bool& is_local) {
  // After the prefix is cut, "COM2:" leaves "2:", whose leading number 2 becomes port 1. The flag
  // is_local is only ever set to true here, so a caller's earlier value survives for other ports,
  // and for a line without a usable number, which also leaves the port unset.
  if (istarts_with(text, "COM")) {
    text.remove_prefix(3);
  }
  const auto number = to_int(leading_integer(text), kPortNumber);
  if (!number) {
    return std::nullopt;
  }
  if (*number == 0) {
    is_local = true;
    return 0;
  }
  return *number - 1;
}

// The space goes in only when both parts have text, so a caller with a single name gets no stray
// blank at either end.
std::string join_name(std::string_view first, std::string_view last) {
  std::string name(first);
  if (!last.empty()) {
    if (!name.empty()) {
      name += ' ';
    }
    name += last;
  }
  return name;
}

// An empty line stays unset instead of counting as "no"; apply_dropfile then keeps the control
// record's own setting.
std::optional<bool> true_false(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  return is_yes(text);
}

}  // namespace

const char* drop_format_name(DropFormat format) {
  switch (format) {
    case DropFormat::Door32Sys:
      return "DOOR32.SYS";
    case DropFormat::DoorSys:
      return "DOOR.SYS";
    case DropFormat::DorInfo:
      return "DORINFO.DEF";
    case DropFormat::ChainTxt:
      return "CHAIN.TXT";
    case DropFormat::SfDoorsDat:
      return "SFDOORS.DAT";
    case DropFormat::CallInfoBbs:
      return "CALLINFO.BBS";
    case DropFormat::ExitInfoBbs:
      return "EXITINFO.BBS";
    case DropFormat::BbsDevDrp:
      return "BBSDEV.DRP";
    case DropFormat::Custom:
      return "custom drop file";
  }
  // Reached only when the value matches none of the cases above. As the switch has no default
  // label, compilers can warn when a new format is added without a name.
  return "drop file";
}

// A missing time and one of kUnlimitedMinutes or more both mean no limit. Zero and negative times
// become 1, so an expired caller still gets a minute and is not confused with a missing value. The
// upper test runs first, so the cast to int only sees values below kUnlimitedMinutes.
int clamp_minutes_left(std::optional<std::int64_t> minutes) {
  if (!minutes || *minutes >= kUnlimitedMinutes) {
    return kNoTimeLimit;
  }
  return *minutes <= 0 ? 1 : static_cast<int>(*minutes);
}

DropInfo parse_door32_sys(std::string_view text) {
  const Lines lines(text);
  DropInfo info;
  info.format = DropFormat::Door32Sys;
  // A type of -1 stands for a missing or bad line; apply_dropfile treats it as neither socket nor
  // serial and chooses ODLine::Stdio.
  info.comm_type = lines.number(1, kCode).value_or(-1);
  info.comm_handle = lines.number(2, kCount).value_or(-1);
  info.baud = lines.baud(3);
  info.bbs_id = lines[4];
  info.user_name = lines[6].empty() ? lines[7] : lines[6];
  info.user_handle = lines[7];
  info.security = lines.number(8, kCount);
  info.time_limit_min = clamp_minutes_left(lines.wide(9));
  // Any emulation from 1 up turns ANSI on, so 2 gives ANSI with AVATAR and 3 gives ANSI with RIP.
  // Without a valid number all three fields stay unset.
  if (const auto emulation = lines.number(10, kCode)) {
    info.ansi = *emulation >= 1;
    info.avatar = *emulation == 2;
    info.rip = *emulation == 3;
  }
  info.node = lines.number(11, kCount);
  return info;
}

DropInfo parse_door_sys(std::string_view text) {
  const Lines lines(text);
  DropInfo info;
  info.format = DropFormat::DoorSys;
  info.port = com_port(lines[1], info.is_local);
  info.baud = lines.baud(2);
  info.node = lines.number(4, kCount);
  info.user_name = lines[10];
  info.user_location = lines[11];
  // Line 14 holds the caller's password: never read.
  info.security = lines.number(15, kCount);
  const auto minutes = lines.wide(19);
  info.time_limit_min = clamp_minutes_left(minutes ? minutes : seconds_to_minutes(lines.wide(18)));
  // An empty line leaves both graphics fields unset, while any other text decides them. RIP
  // implies ANSI here, so the two tests share the "RIP" prefix.
  if (!lines[20].empty()) {
    info.ansi = istarts_with(lines[20], "GR") || istarts_with(lines[20], "RIP");
    info.rip = istarts_with(lines[20], "RIP");
  }
  // A row count of 0 is dropped, so the screen length already in the control record stays in
  // force.
  if (const auto rows = lines.number(21, kCount); rows && *rows > 0) {
    info.screen_length = rows;
  }
  info.sysop_name = lines[35];
  info.user_handle = lines[36];
  return info;
}

DropInfo parse_dorinfo(std::string_view text) {
  const Lines lines(text);
  DropInfo info;
  info.format = DropFormat::DorInfo;
  info.system_name = lines[1];
  info.sysop_name = join_name(lines[2], lines[3]);
  info.port = com_port(lines[4], info.is_local);
  info.baud = lines.baud(5);
  // A speed of 0 marks a local session even when the port line names a real port such as COM1. The
  // test for a value comes first because reading an empty optional is undefined.
  if (info.baud && *info.baud == 0) {
    info.is_local = true;
  }
  info.user_name = join_name(lines[7], lines[8]);
  info.user_location = lines[9];
  // The value 3 sets both ANSI and RIP, and the other values from 1 up set ANSI alone. AVATAR is
  // never set from this format; read_dropfile can take it from EXITINFO.BBS.
  if (const auto graphics = lines.number(10, kCode)) {
    info.ansi = *graphics >= 1;
    info.rip = *graphics == 3;
  }
  info.security = lines.number(11, kCount);
  info.time_limit_min = clamp_minutes_left(lines.wide(12));
  return info;
}

DropInfo parse_chain_txt(std::string_view text) {
  const Lines lines(text);
  DropInfo info;
  info.format = DropFormat::ChainTxt;
  info.user_handle = lines[2];
  info.user_name = lines[3].empty() ? lines[2] : lines[3];
  if (const auto rows = lines.number(10, kCount); rows && *rows > 0) {
    info.screen_length = rows;
  }
  info.security = lines.number(11, kCount);
  if (!lines[14].empty()) {
    info.ansi = lines.number(14, kCode).value_or(0) != 0;
  }
  info.time_limit_min = clamp_minutes_left(seconds_to_minutes(lines.wide(16)));
  info.is_local = lines[15] == "0" || iequals(lines[20], "KB");
  info.baud = lines.baud(20);
  if (const auto port = lines.number(21, kPortNumber)) {
    // Ports count from 1 in the file and from 0 in DropInfo. The max keeps a 0 from turning into
    // -1, so 0 and 1 both give port 0.
    info.port = std::max(0, *port - 1);
  }
  info.system_name = lines[22];
  info.sysop_name = lines[23];
  return info;
}

DropInfo parse_sfdoors_dat(std::string_view text) {
  const Lines lines(text);
  DropInfo info;
  info.format = DropFormat::SfDoorsDat;
  info.user_name = lines[2].empty() ? lines[4] : lines[2];
  // Line 3 holds the caller's password: never read.
  info.baud = lines.baud(5);
  // A missing speed does not make the session local; only a speed that was read and is 0 does.
  info.is_local = info.baud && *info.baud == 0;
  if (const auto port = lines.number(6, kPortNumber)) {
    info.port = std::max(0, *port - 1);
  }
  info.time_limit_min = clamp_minutes_left(lines.wide(7));
  info.ansi = true_false(lines[10]);
  info.security = lines.number(11, kCount);
  info.node = lines.number(24, kCount);
  info.user_location = lines[32];
  return info;
}

DropInfo parse_callinfo_bbs(std::string_view text) {
  const Lines lines(text);
  DropInfo info;
  info.format = DropFormat::CallInfoBbs;
  info.user_name = lines[1];
  constexpr std::array<long, 7> kBaudCodes = {2400, 300, 1200, 9600, 19200, 0, 38400};
  const auto code = lines.number(2, kCode);
  if (code && *code >= 0 && *code < static_cast<int>(kBaudCodes.size())) {
    info.baud = kBaudCodes[static_cast<std::size_t>(*code)];
  } else {
    info.baud = lines.baud(31);
  }
  info.is_local = (code && *code == 5) || iequals(lines[28], "LOCAL");
  info.user_location = lines[3];
  info.security = lines.number(4, kCount);
  info.time_limit_min = clamp_minutes_left(lines.wide(5));
  if (!lines[6].empty()) {
    info.ansi = iequals(lines[6], "COLOR");
  }
  // Line 7 holds the caller's password: never read.
  if (const auto rows = lines.number(23, kCount); rows && *rows > 0) {
    info.screen_length = rows;
  }
  bool com0 = false;
  if (!lines[29].empty()) {
    info.port = com_port(lines[29], com0);
  }
  info.node = lines.number(35, kCount);
  return info;
}

namespace {

// Little-endian fields and Pascal strings of the binary EXITINFO.BBS; offsets are inside the size
// checked by the caller.
unsigned word_at(std::string_view bytes, std::size_t at) {
  // The low byte comes first: 0x80 then 0x25 give 0x2580, which is 9600. The casts to unsigned
  // char matter because a plain char may be signed, and a byte from 0x80 up would then spread its
  // sign bit over the upper bits.
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
int int_at(std::string_view bytes, std::size_t at) {
  // Going through int16_t brings back negative numbers: 0xFFFF becomes -1 instead of 65535.
  return static_cast<std::int16_t>(word_at(bytes, at));
}
bool flag_at(std::string_view bytes, std::size_t at, unsigned mask) {
  return (static_cast<unsigned char>(bytes[at]) & mask) != 0;
}
std::string pascal_string_at(std::string_view bytes, std::size_t at, std::size_t room) {
  // The first byte is the length and the text follows it. Capping it at room keeps a damaged
  // length from reaching into the next field: 200 with a room of 35 copies 35 characters.
  const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(bytes[at]), room);
  return std::string(bytes.substr(at + 1, length));
}

}  // namespace

// Any size other than the two known ones is refused. This is the only parser that can return
// nothing; the text parsers always give a DropInfo, however little they found.
std::optional<DropInfo> parse_exitinfo_bbs(std::string_view bytes) {
  const bool ra = bytes.size() == kRaExitInfoSize;
  if (!ra && bytes.size() != kQuickExitInfoSize) {
    return std::nullopt;
  }
  DropInfo info;
  info.format = DropFormat::ExitInfoBbs;
  // The word is always present, so baud is always set here, and a 0 marks the session as local.
  info.baud = word_at(bytes, 0);
  info.is_local = *info.baud == 0;
  info.user_name = pascal_string_at(bytes, 241, 35);
  info.user_location = pascal_string_at(bytes, 277, 25);
  if (ra) {
    // The password fields (CRC at 624, text at 1210) are skipped.
    info.user_handle = pascal_string_at(bytes, 507, 35);
    info.screen_clearing = flag_at(bytes, 675, 0x02);
    info.page_pausing = flag_at(bytes, 675, 0x04);
    info.ansi = flag_at(bytes, 675, 0x08);
    // A mask of 0xFF is true for any nonzero byte, so the field at 2275 acts as a yes/no byte,
    // unlike the single bits of 675 and 676.
    info.avatar = flag_at(bytes, 676, 0x02) || flag_at(bytes, 2275, 0xFF);
    info.security = static_cast<int>(word_at(bytes, 691));
    info.screen_length = static_cast<int>(word_at(bytes, 723));
    info.time_limit_min = clamp_minutes_left(word_at(bytes, 1293));
    info.rip = flag_at(bytes, 2276, 0xFF);
  } else {
    info.screen_clearing = flag_at(bytes, 360, 0x02);
    info.page_pausing = flag_at(bytes, 360, 0x04);
    info.ansi = flag_at(bytes, 360, 0x08) || flag_at(bytes, 701, 0xFF);
    info.security = static_cast<int>(word_at(bytes, 373));
    info.screen_length = int_at(bytes, 389);
    // This layout's minutes are read as signed and the longer one's as unsigned. 0xFFFF is thus -1
    // here, which the clamp makes 1 minute, but 65535 in the other branch.
    info.time_limit_min = clamp_minutes_left(int_at(bytes, 435));
    info.rip = flag_at(bytes, 703, 0xFF);
  }
  // Dropping a count of 0 or less keeps it from filling in for a missing DORINFO screen length in
  // read_dropfile.
  if (info.screen_length && *info.screen_length <= 0) {
    info.screen_length.reset();
  }
  return info;
}

// A plain "KEY=VALUE" file, one setting a line; [sections], '#' and ';' comment lines and unknown
// keys are passed over, and keys are compared without case.
DropInfo parse_bbsdev_drp(std::string_view text) {
  DropInfo info;
  info.format = DropFormat::BbsDevDrp;
  // The two times are held apart until the whole file is read, so TIME_LEFT wins over
  // TIME_LEFT_SECONDS in whichever order they come.
  std::optional<std::int64_t> minutes;
  std::optional<std::int64_t> seconds;
  for (std::string_view line : split_lines(text)) {
    line = trim_blanks(line);
    const std::size_t eq = line.find('=');
    // The empty test must stay ahead of the line[0] tests, as an empty view has no first
    // character. Only the first '=' splits a line, so a value may hold more of them:
    // "BBS_NAME=A=B" gives "A=B".
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[' ||
        eq == std::string_view::npos) {
      continue;
    }
    const std::string_view key = trim_blanks(line.substr(0, eq));
    const std::string_view value = trim_blanks(line.substr(eq + 1));
    const auto number = [&](NumberRange range) { return to_int(leading_integer(value), range); };
    // Both keys fill one field, as do ALIAS and HANDLE below, so the one that comes last in the
    // file is kept.
    if (iequals(key, "USER_NAME") || iequals(key, "REAL_NAME")) {
      info.user_name = value;
    } else if (iequals(key, "ALIAS") || iequals(key, "HANDLE")) {
      info.user_handle = value;
    } else if (iequals(key, "LOCATION")) {
      info.user_location = value;
    } else if (iequals(key, "SECURITY")) {
      info.security = number(kCount);
    } else if (iequals(key, "TIME_LEFT")) {
      minutes = leading_integer(value);
    } else if (iequals(key, "TIME_LEFT_SECONDS")) {
      seconds = leading_integer(value);
    } else if (iequals(key, "ANSI")) {
      info.ansi = is_yes(value);
    } else if (iequals(key, "NODE")) {
      info.node = number(kCount);
    } else if (iequals(key, "COMM_TYPE")) {
      // The type may be a word or a number. Anything else becomes -1, which apply_dropfile handles
      // as redirected standard input and output.
      info.comm_type = iequals(value, "telnet")   ? 2
                       : iequals(value, "serial") ? 1
                       : iequals(value, "local")  ? 0
                                                  : number(kCode).value_or(-1);
    } else if (iequals(key, "COMM_HANDLE")) {
      info.comm_handle = number(kCount).value_or(-1);
    } else if (iequals(key, "BAUD")) {
      info.baud = to_baud(leading_integer(value));
    } else if (iequals(key, "SCREEN_ROWS")) {
      info.screen_length = number(kCount);
    } else if (iequals(key, "SYSOP_NAME")) {
      info.sysop_name = value;
    } else if (iequals(key, "BBS_NAME")) {
      info.system_name = value;
    } else if (iequals(key, "BBS_ID")) {
      info.bbs_id = value;
    }
  }
  info.time_limit_min = clamp_minutes_left(minutes ? minutes : seconds_to_minutes(seconds));
  return info;
}

namespace {

// Minutes of a HoursLeft, MinutesLeft ("m" or "h:m") or SecondsLeft ("s", "m:s" or "h:m:s") line;
// nothing when a part does not fit in 16 bits.
std::optional<std::int64_t> custom_minutes(std::string_view line, CustomLine type) {
  // Hours are range-checked before the multiplication, so the largest result is 65535 * 60, far
  // inside 64 bits.
  if (type == CustomLine::HoursLeft) {
    const auto hours = within(first_digits(line), k16Bit);
    return hours ? std::optional<std::int64_t>(*hours * 60) : std::nullopt;
  }
  std::int64_t total = 0;
  for (const std::int64_t part : time_parts(line, type == CustomLine::SecondsLeft ? 3 : 2)) {
    if (!within(part, k16Bit)) {
      return std::nullopt;
    }
    // Each further part moves the total up by a factor of 60. For MinutesLeft, "1:30" gives 1 * 60
    // + 30 = 90. For SecondsLeft, "1:30:59" gives 5459 seconds, and the division below turns that
    // into 90 minutes.
    total = total * 60 + part;
  }
  return type == CustomLine::SecondsLeft ? total / 60 : total;
}

void append_name(std::string& name, std::string_view part, std::size_t max_chars) {
  // The cut applies to the joined name, the space included, so a long first name leaves less room
  // for the last. join_name builds a new string before the assignment, so passing name as its own
  // source is sound.
  name = join_name(name, name_case(part)).substr(0, max_chars);
}

template <typename T>
void replace_if(std::optional<T>& field, const std::optional<T>& value) {
  // An empty value keeps what is there, which is how the defaults from parse_custom_dropfile
  // outlast a bad line; security, for one, stays 1.
  if (value) {
    field = value;
  }
}

// One custom-file line stored by its type; a flat switch over the line types. A number that does
// not fit its field leaves the field as it was.
void apply_custom_line(DropInfo& info, CustomLine type, std::string_view line,
                       std::optional<std::int64_t>& minutes) {
  const auto number = [&] { return to_int(first_digits(line), k16Bit); };
  switch (type) {
    case CustomLine::Ignore:
      break;
    case CustomLine::ComPort:
      if (const auto port = number()) {
        // ComPort counts from 1, so 2 is stored as 1 and both 0 and 1 as 0. FossilPort below
        // already counts from 0 and is stored unchanged.
        info.port = std::max(0, *port - 1);
      }
      break;
    case CustomLine::FossilPort:
      replace_if(info.port, number());
      break;
    case CustomLine::ModemBPS:
      replace_if(info.baud, to_baud(first_digits(line)));
      break;
    case CustomLine::LocalMode:
      if (is_yes(line)) {
        // A yes is recorded as speed 0, the control record's mark for a local connection. A no
        // leaves any speed already read.
        info.baud = 0;
      }
      break;
    case CustomLine::UserName:
    case CustomLine::UserFirstName:
      // This replaces the whole name, while UserLastName appends to it. The first name's line must
      // therefore come before the last name's, or the last name is lost; the sysop's name lines
      // below work the same way.
      info.user_name = name_case(line.substr(0, 34));
      break;
    case CustomLine::UserLastName:
      append_name(info.user_name, line, 35);
      break;
    case CustomLine::Alias:
      info.user_handle = name_case(line.substr(0, 35));
      break;
    case CustomLine::HoursLeft:
    case CustomLine::MinutesLeft:
    case CustomLine::SecondsLeft:
      if (const auto more = custom_minutes(line, type)) {
        // Time lines add up: an HoursLeft of 1 and a MinutesLeft of 30 give 90. The value_or(0)
        // starts the sum only when a usable time line turns up, so a file without one still means
        // no limit.
        minutes = minutes.value_or(0) + *more;
      }
      break;
    case CustomLine::ANSI:
      info.ansi = is_yes(line);
      break;
    case CustomLine::AVATAR:
      info.avatar = is_yes(line);
      break;
    case CustomLine::PagePausing:
      info.page_pausing = is_yes(line);
      break;
    case CustomLine::ScreenLength:
      replace_if(info.screen_length, number());
      break;
    case CustomLine::ScreenClearing:
      info.screen_clearing = is_yes(line);
      break;
    case CustomLine::Security:
      replace_if(info.security, number());
      break;
    case CustomLine::City:
      info.user_location = name_case(line.substr(0, 25));
      break;
    case CustomLine::Node:
      replace_if(info.node, number());
      break;
    case CustomLine::SysopName:
    case CustomLine::SysopFirstName:
      info.sysop_name = name_case(line.substr(0, 38));
      break;
    case CustomLine::SysopLastName:
      append_name(info.sysop_name, line, 39);
      break;
    case CustomLine::SystemName:
      info.system_name = line.substr(0, 39);
      break;
    case CustomLine::RIP:
      info.rip = is_yes(line);
      break;
  }
}

}  // namespace

DropInfo parse_custom_dropfile(std::string_view text, const std::vector<CustomLine>& types) {
  DropInfo info;
  info.format = DropFormat::Custom;
  // These defaults stand for settings the custom layout does not list or the file does not reach.
  // The names are replaced rather than joined when a full or first name is read.
  info.user_name = "Unknown User";
  info.user_location = "Unknown Location";
  info.security = 1;
  info.ansi = true;
  info.avatar = false;
  info.rip = false;
  info.screen_length = 23;
  info.page_pausing = true;
  const auto lines = split_lines(text);
  std::optional<std::int64_t> minutes;
  // Types and lines are paired by position, so an Ignore entry is needed to step over an unwanted
  // line. The loop ends with the shorter list, and each line is cut to 255 characters before its
  // blanks are trimmed.
  for (std::size_t i = 0; i < types.size() && i < lines.size(); ++i) {
    apply_custom_line(info, types[i], trim_blanks(lines[i].substr(0, 255)), minutes);
  }
  info.time_limit_min = clamp_minutes_left(minutes);
  return info;
}

// The list custom_lines matters to the Custom format alone. An empty result means that
// EXITINFO.BBS had an unknown size or that format is none of the cases.
std::optional<DropInfo> parse_dropfile(DropFormat format, std::string_view bytes,
                                       const std::vector<CustomLine>& custom_lines) {
  switch (format) {
    case DropFormat::Door32Sys:
      return parse_door32_sys(bytes);
    case DropFormat::DoorSys:
      return parse_door_sys(bytes);
    case DropFormat::DorInfo:
      return parse_dorinfo(bytes);
    case DropFormat::ChainTxt:
      return parse_chain_txt(bytes);
    case DropFormat::SfDoorsDat:
      return parse_sfdoors_dat(bytes);
    case DropFormat::CallInfoBbs:
      return parse_callinfo_bbs(bytes);
    case DropFormat::ExitInfoBbs:
      return parse_exitinfo_bbs(bytes);
    case DropFormat::BbsDevDrp:
      return parse_bbsdev_drp(bytes);
    case DropFormat::Custom:
      return parse_custom_dropfile(bytes, custom_lines);
  }
  return std::nullopt;
}

// Nodes above 9 still need a single character in the file name: 10 gives '0', 11 gives 'A', 12
// gives 'B' and 36 gives 'Z'. Any other number, such as an unset node 0, falls back to '1'.
char dorinfo_digit(int node) {
  if (node >= 1 && node <= 9) {
    return static_cast<char>('0' + node);
  }
  if (node == 10) {
    return '0';
  }
  if (node >= 11 && node <= 36) {
    return static_cast<char>('A' + node - 11);
  }
  return '1';
}

DropSearch drop_search_for(const ODControl& control,
                           const std::function<const char*(const char*)>& getenv_fn) {
  DropSearch search;
  if (const char* path = getenv_fn("BBSDEV_DRP"); path != nullptr) {
    search.bbs_dev_drp = path;
  }
  // The order of dirs is the order of preference, since find_dropfile stops at the first place
  // that yields a file: the configured path, then the current directory, then the environment
  // variables as listed.
  if (control.info_path[0] != '\0') {
    search.dirs.emplace_back(control.info_path);
  }
  search.dirs.emplace_back(".");
  for (const char* name : {"RA", "QUICK", "PCB", "BBS"}) {
    if (const char* dir = getenv_fn(name); dir != nullptr && *dir != '\0') {
      search.dirs.emplace_back(dir);
    }
  }
  search.node = control.od_node;
  search.custom_file_name = control.od_custom_file_name;
  return search;
}

namespace {

namespace fs = std::filesystem;

struct Candidate {
  std::string name;
  DropFormat format;
};

// The order matters to both callers: named_file takes the first matching name, and find_in_dir
// keeps the earlier entry when two files are equally old. The node's own DORINFO name must come
// ahead of DORINFO1.DEF; for node 1 the two are the same.
std::vector<Candidate> candidates(const DropSearch& search) {
  std::vector<Candidate> list;
  if (!search.custom_file_name.empty()) {
    list.push_back({search.custom_file_name, DropFormat::Custom});
  }
  list.push_back({"DOOR32.SYS", DropFormat::Door32Sys});
  list.push_back({"DOOR.SYS", DropFormat::DoorSys});
  list.push_back(
      {std::string("DORINFO") + dorinfo_digit(search.node) + ".DEF", DropFormat::DorInfo});
  list.push_back({"DORINFO1.DEF", DropFormat::DorInfo});
  list.push_back({"CHAIN.TXT", DropFormat::ChainTxt});
  list.push_back({"SFDOORS.DAT", DropFormat::SfDoorsDat});
  list.push_back({"CALLINFO.BBS", DropFormat::CallInfoBbs});
  list.push_back({"EXITINFO.BBS", DropFormat::ExitInfoBbs});
  return list;
}

bool is_file(const fs::path& path) {
  std::error_code error;
  // The error_code form does not throw for file-system errors: a missing or unreachable path
  // simply counts as no file.
  return fs::is_regular_file(path, error);
}

// The entry of dir whose name equals name without regard to case (an exact match first).
std::optional<fs::path> find_nocase(const fs::path& dir, const std::string& name) {
  if (is_file(dir / name)) {
    return dir / name;
  }
  std::error_code error;
  // A directory that cannot be opened or read further ends the loop through error instead of an
  // exception. Entries come in no fixed order, so if several spellings differ only in case,
  // whichever is met first is returned.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (iequals(it->path().filename().string(), name) && is_file(it->path())) {
      return it->path();
    }
  }
  return std::nullopt;
}

fs::file_time_type modified(const fs::path& path) {
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  // An unreadable time becomes the earliest possible one, so such a file loses to any with a later
  // time but can still be chosen when it is alone.
  return error ? fs::file_time_type::min() : time;
}

// BBSDir may name the drop file itself.
std::optional<FoundDropFile> named_file(const fs::path& path, const DropSearch& search) {
  for (const Candidate& candidate : candidates(search)) {
    // The file name alone decides the format; the contents are not looked at. A name outside the
    // candidate list yields nothing, and find_dropfile moves on to its next entry.
    if (iequals(path.filename().string(), candidate.name)) {
      return FoundDropFile{path, candidate.format, {}};
    }
  }
  return std::nullopt;
}

// The most recently written file wins, because a directory may still hold another format's file
// from an earlier call. Two formats stand outside that contest: a custom file is returned at once
// whatever its age, and EXITINFO.BBS is set aside until the others have been compared.
std::optional<FoundDropFile> find_in_dir(const fs::path& dir, const DropSearch& search) {
  std::optional<FoundDropFile> best;
  fs::file_time_type best_time{};
  std::optional<fs::path> exitinfo;
  for (const Candidate& candidate : candidates(search)) {
    const auto path = find_nocase(dir, candidate.name);
    if (!path) {
      continue;
    }
    if (candidate.format == DropFormat::Custom) {
      return FoundDropFile{*path, candidate.format, {}};
    }
    if (candidate.format == DropFormat::ExitInfoBbs) {
      exitinfo = path;  // a companion of DORINFO, or used alone below
      continue;
    }
    if (best && best->format == candidate.format) {
      continue;  // DORINFO1.DEF after the node's own DORINFOn.DEF
    }
    const auto time = modified(*path);
    // The comparison is strict, so with equal times the file listed earlier by candidates stays.
    if (!best || time > best_time) {
      best = FoundDropFile{*path, candidate.format, {}};
      best_time = time;
    }
  }
  if (!best && exitinfo) {
    return FoundDropFile{*exitinfo, DropFormat::ExitInfoBbs, {}};
  }
  // EXITINFO.BBS is attached only when DORINFO won; beside any other format it is ignored.
  if (best && best->format == DropFormat::DorInfo && exitinfo) {
    best->exitinfo = *exitinfo;
  }
  return best;
}

// Drop files may hold the caller's password: their bytes do not outlive the parse.
void wipe(std::string& bytes) {
  // Writes through a volatile pointer may not be optimised away, although nothing reads the string
  // afterwards. clear() alone would only reset the length and leave the old bytes in memory, so
  // the loop has to run first.
  volatile char* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    p[i] = 0;
  }
  bytes.clear();
}

}  // namespace

std::optional<FoundDropFile> find_dropfile(const DropSearch& search) {
  // A regular file named by BBSDEV_DRP ends the search before any directory is tried. If the path
  // is empty or no such file exists, the search goes on as usual.
  if (!search.bbs_dev_drp.empty() && is_file(search.bbs_dev_drp)) {
    return FoundDropFile{search.bbs_dev_drp, DropFormat::BbsDevDrp, {}};
  }
  for (const std::string& dir : search.dirs) {
    if (is_file(dir)) {
      if (auto found = named_file(dir, search)) {
        return found;
      }
      continue;
    }
    if (auto found = find_in_dir(dir, search)) {
      return found;
    }
  }
  return std::nullopt;
}

std::optional<DropInfo> read_dropfile(const FoundDropFile& found,
                                      const std::vector<CustomLine>& custom_lines) {
  auto bytes = read_plain_file(found.path.string(), kMaxDropFileBytes);
  if (!bytes) {
    return std::nullopt;
  }
  auto info = parse_dropfile(found.format, *bytes, custom_lines);
  wipe(*bytes);
  if (info && !found.exitinfo.empty()) {
    if (auto extra_bytes = read_plain_file(found.exitinfo.string(), kMaxDropFileBytes)) {
      // DORINFO's own fields win; EXITINFO.BBS adds what DORINFO lacks.
      if (const auto extra = parse_exitinfo_bbs(*extra_bytes)) {
        if (info->user_handle.empty()) {
          info->user_handle = extra->user_handle;
        }
        if (!info->screen_length) {
          info->screen_length = extra->screen_length;
        }
        info->avatar = extra->avatar;
        if (extra->rip.value_or(false)) {
          info->rip = true;
        }
        info->page_pausing = extra->page_pausing;
        info->screen_clearing = extra->screen_clearing;
      }
      wipe(*extra_bytes);
    }
  }
  return info;
}

void apply_dropfile(const DropInfo& info, ODControl& control, PlayerNameChoice choice) {
  // The caller's name is the player's key: name case makes it the same whatever case the BBS wrote.
  const bool takes_alias =
      choice == PlayerNameChoice::Alias && !trim_blanks(info.user_handle).empty();
  // The alias is used only when it is chosen and not blank; otherwise the real name serves as the
  // key.
  const std::string_view name = trim_blanks(takes_alias ? info.user_handle : info.user_name);
  copy_field(control.user_name, sizeof control.user_name, name_case(name));
  copy_field(control.user_handle, sizeof control.user_handle, info.user_handle);
  copy_field(control.user_location, sizeof control.user_location, info.user_location);
  // An empty name in the drop file must not erase one already set, for example by the
  // configuration file.
  if (!info.sysop_name.empty()) {
    copy_field(control.sysop_name, sizeof control.sysop_name, info.sysop_name);
  }
  if (!info.system_name.empty()) {
    copy_field(control.system_name, sizeof control.system_name, info.system_name);
  }
  control.user_timelimit = info.time_limit_min;
  control.user_ansi = info.ansi.value_or(control.user_ansi);
  control.user_avatar = info.avatar.value_or(control.user_avatar);
  control.user_rip = info.rip.value_or(control.user_rip);
  control.od_page_pausing = info.page_pausing.value_or(control.od_page_pausing);
  if (info.screen_clearing) {
    // Only bit 1 changes: 0x05 becomes 0x07 when clearing is on, and 0x07 becomes 0x05 when it is
    // off. The cast is needed because the bit operations yield an int.
    control.user_attribute = static_cast<std::uint8_t>(
        *info.screen_clearing ? control.user_attribute | 0x02 : control.user_attribute & ~0x02);
  }
  if (info.screen_length && *info.screen_length > 0) {
    control.user_screen_length = *info.screen_length;
  }
  control.user_security = info.security.value_or(control.user_security);
  // A local session forces speed 0 even if the file also gave one; otherwise a missing speed keeps
  // the present value.
  control.baud = info.is_local ? 0 : info.baud.value_or(control.baud);
  control.port = info.port.value_or(control.port);
  // A node number already in the record wins; the drop file fills it in only while it is 0.
  if (control.od_node == 0 && info.node && *info.node > 0) {
    control.od_node = *info.node;
  }
  control.od_line = info.comm_type == 2   ? ODLine::Socket
                    : info.comm_type == 1 ? ODLine::Serial
                                          : ODLine::Stdio;
  // The handle is kept only for the two types that inherit a descriptor. For the rest it is reset
  // to -1, so a leftover number is not taken for an open line.
  control.od_line_handle = info.comm_type == 1 || info.comm_type == 2 ? info.comm_handle : -1;
  if (info.format == DropFormat::Custom) {
    control.od_page_len = 15;
  }
}

}  // namespace door
