// Drop files: each format on realistic sample files, the time-left rule, the caller's name case,
// passwords never kept, bad input, and the search for the file.
#include "dropfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using door::DropFormat;
using door::DropInfo;

// Binary mode keeps carriage returns and control bytes as they are in the sample, which the line
// splitting under test depends on. A file that can't be opened gives an empty string, so it shows
// up as wrong field values and not as a read error.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TROTT_FIXTURES) + "/dropfiles/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every text field of a DropInfo, to check that no secret reached it.
std::string all_text(const DropInfo& info) {
  // The bars keep the end of one field and the start of the next from joining into a text that
  // neither holds. describe() builds on this string too, so a text field left out here escapes
  // both the password check and the comparison of parses.
  return info.user_name + "|" + info.user_handle + "|" + info.user_location + "|" +
         info.sysop_name + "|" + info.system_name + "|" + info.bbs_id;
}

// Each call starts from a fresh ODControl, so a check sees its defaults plus what apply_dropfile
// wrote, and nothing from an earlier sample. The name choice is left at its default;
// PlayerNameChoosesRealNameOrAlias passes it explicitly.
ODControl applied(const DropInfo& info) {
  ODControl control;
  door::apply_dropfile(info, control);
  return control;
}

// One row per sample file, holding the values expected after both parsing and apply_dropfile, not
// those of the DropInfo in between.
struct Sample {
  const char* file;
  DropFormat format;
  const char* name;  // as od_control.user_name holds it
  const char* handle;
  const char* location;
  int minutes;  // od_control.user_timelimit
  bool ansi;
  int security;
  int node;   // od_control.od_node (0 = not in the file)
  long baud;  // 0 = local
  ODLine line;
};

// The user name is expected in mixed case in every row, while handles and locations may stay in
// capitals, as DARKSTAR and DUBLIN do. An empty handle or location means that nothing is expected
// in that field.
const Sample kSamples[] = {
    {"synchronet_door32.sys", DropFormat::Door32Sys, "Joe Caller", "DarkStar", "", 58, true, 50, 3,
     115200, ODLine::Socket},
    {"magicka_door32.sys", DropFormat::Door32Sys, "Jane Doe", "Janey", "", 45, true, 10, 2, 38400,
     ODLine::Socket},
    // WWIV writes seconds on line 9; the value is taken as minutes, a long limit rather than a
    // short one.
    {"wwiv_door32.sys", DropFormat::Door32Sys, "Sysop", "SYSOP", "", 3600, true, 255, 1, 38400,
     ODLine::Stdio},
    {"mystic_door.sys", DropFormat::DoorSys, "Alice Walker", "Allie", "Portland, OR", 45, true, 30,
     2, 38400, ODLine::Stdio},
    {"synchronet_gap_door.sys", DropFormat::DoorSys, "Bob Smith", "", "Nowhere", door::kNoTimeLimit,
     false, 90, 1, 0, ODLine::Stdio},
    {"wwiv_dorinfo1.def", DropFormat::DorInfo, "Mary Anne Smith", "", "Springfield", 120, true, 100,
     0, 0, ODLine::Stdio},
    {"ra_dorinfo3.def", DropFormat::DorInfo, "Peter O'toole-Jones", "", "DUBLIN", 1, true, 20, 0,
     19200, ODLine::Stdio},
    {"wwiv_chain.txt", DropFormat::ChainTxt, "Joe Caller", "DARKSTAR", "", 37, true, 255, 0, 0,
     ODLine::Stdio},
    {"synchronet_sfdoors.dat", DropFormat::SfDoorsDat, "Carl Rider", "", "Lexington, KY", 75, true,
     40, 4, 28800, ODLine::Stdio},
    {"wildcat_callinfo.bbs", DropFormat::CallInfoBbs, "Dora Explorer", "", "Austin, TX", 33, true,
     25, 6, 9600, ODLine::Stdio},
};

TEST(DropFile, RealisticSamples) {
  for (const Sample& s : kSamples) {
    // The checks are the same for every row, so the trace is what tells which sample failed.
    SCOPED_TRACE(s.file);
    // The empty list is the custom layout, which no row needs because none uses the Custom format.
    const auto info = door::parse_dropfile(s.format, fixture(s.file), {});
    // An assertion and not an expectation, because the result is dereferenced next. A failure here
    // ends the test, so the rows after it don't run.
    ASSERT_TRUE(info);
    const ODControl c = applied(*info);
    EXPECT_STREQ(c.user_name, s.name);
    EXPECT_STREQ(c.user_handle, s.handle);
    EXPECT_STREQ(c.user_location, s.location);
    EXPECT_EQ(c.user_timelimit, s.minutes);
    EXPECT_EQ(c.user_ansi, s.ansi);
    EXPECT_EQ(c.user_security, s.security);
    EXPECT_EQ(c.od_node, s.node);
    EXPECT_EQ(c.baud, s.baud);
    EXPECT_EQ(c.od_line, s.line);
  }
}

TEST(DropFile, FieldsBeyondTheCaller) {
  // These checks call the parser of each format directly, without the dispatch by DropFormat that
  // RealisticSamples goes through.
  const ODControl door32 = applied(door::parse_door32_sys(fixture("synchronet_door32.sys")));
  EXPECT_EQ(door32.od_line_handle, 5);
  const ODControl door_sys = applied(door::parse_door_sys(fixture("mystic_door.sys")));
  EXPECT_STREQ(door_sys.sysop_name, "Sysop Sam");
  EXPECT_EQ(door_sys.user_screen_length, 24);
  EXPECT_EQ(door_sys.port, 0);
  const ODControl dorinfo = applied(door::parse_dorinfo(fixture("ra_dorinfo3.def")));
  EXPECT_STREQ(dorinfo.system_name, "THE HAYLOFT");
  EXPECT_STREQ(dorinfo.sysop_name, "JOHN SYSOP");
  // Ports are held counting from zero: the custom layout test turns COM2 into 1 in the same way.
  EXPECT_EQ(dorinfo.port, 1);
  const ODControl chain = applied(door::parse_chain_txt(fixture("wwiv_chain.txt")));
  EXPECT_EQ(chain.user_screen_length, 25);
  EXPECT_STREQ(chain.system_name, "WWIV TEST BBS");
  const ODControl callinfo = applied(door::parse_callinfo_bbs(fixture("wildcat_callinfo.bbs")));
  EXPECT_EQ(callinfo.user_screen_length, 22);
}

TEST(DropFile, PasswordsAreNeverKept) {
  struct Case {
    const char* file;
    DropFormat format;
    const char* password;
  };
  const Case cases[] = {{"mystic_door.sys", DropFormat::DoorSys, "hunter2"},
                        {"synchronet_gap_door.sys", DropFormat::DoorSys, "secret!"},
                        {"synchronet_sfdoors.dat", DropFormat::SfDoorsDat, "swordfish"},
                        {"wildcat_callinfo.bbs", DropFormat::CallInfoBbs, "letmein"}};
  for (const Case& c : cases) {
    const auto info = door::parse_dropfile(c.format, fixture(c.file), {});
    // Proves that the sample really holds the password. Without this, a changed sample would let
    // the next check pass while testing nothing.
    ASSERT_NE(fixture(c.file).find(c.password), std::string::npos) << c.file;
    EXPECT_EQ(all_text(*info).find(c.password), std::string::npos) << c.file;
  }
}

// The caller's name is the player's key: every case a BBS may write gives the same name.
TEST(DropFile, CallersNameComesOutTheSame) {
  // The last spelling also has blanks around it, so trimming is tested along with the change of
  // case.
  for (const char* written : {"JOE CALLER", "joe caller", "Joe Caller", "  jOE cALLER  "}) {
    const std::string door32 = std::string("2\n5\n0\nX\n1\n") + written + "\n";
    EXPECT_STREQ(applied(door::parse_door32_sys(door32)).user_name, "Joe Caller") << written;
  }
  EXPECT_STREQ(applied(door::parse_dorinfo("B\nS\n\nCOM1\n0\n0\nJOE\nCALLER\n")).user_name,
               "Joe Caller");
  // A name of 60 letters is cut to 35: one capital and 34 small letters. The text has no line end
  // after the name, so an unfinished last line must count as well.
  const std::string long_name(60, 'a');
  EXPECT_EQ(std::string(applied(door::parse_door32_sys("2\n5\n0\nX\n1\n" + long_name)).user_name),
            "A" + std::string(34, 'a'));
}

TEST(DropFile, TimeLeftRule) {
  struct Case {
    const char* line9;
    int minutes;
  };
  // Zero and negative values become 1 minute, however large the negative number is. 32698 is the
  // largest limit kept as written; from 32699 up, and for a line without a number, the result is
  // kNoTimeLimit. Reading stops at the first character that is not a digit, so 12.9 gives 12 and
  // is not rounded.
  const Case cases[] = {
      {"45", 45},
      {"1", 1},
      {"0", 1},
      {"-5", 1},
      {"-99999999999999999999", 1},
      {"32698", 32698},
      {"32699", door::kNoTimeLimit},
      {"32767", door::kNoTimeLimit},
      {"99999999999999999999999", door::kNoTimeLimit},
      {"", door::kNoTimeLimit},
      {"lots", door::kNoTimeLimit},
      {"  12 minutes", 12},
      {"12.9", 12},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("2\n5\n0\nX\n1\nJoe\nJoe\n10\n") + c.line9 + "\n1\n1\n";
    EXPECT_EQ(door::parse_door32_sys(text).time_limit_min, c.minutes) << c.line9;
  }
  // Seconds are cut to whole minutes; DOOR.SYS prefers its minutes line over its seconds line.
  std::string door_sys(17, '\n');
  EXPECT_EQ(door::parse_door_sys(door_sys + "150\n").time_limit_min, 2);
  EXPECT_EQ(door::parse_door_sys(door_sys + "150\n9\n").time_limit_min, 9);
  // 59 seconds are 0 whole minutes, which the lower bound raises to 1.
  EXPECT_EQ(door::parse_door_sys(door_sys + "59\n").time_limit_min, 1);
}

TEST(DropFile, LineEndingsAndTrailingBlanks) {
  // A lone carriage return must end a line just as the other two do; otherwise the whole file
  // would be read as one line.
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (const char* line :
         {"2", "9  ", "38400", "Mystic", "1", "Ann Lee\t ", "Ann", "5", "30", "1", "4"}) {
      text += std::string(line) + eol;
    }
    const DropInfo info = door::parse_door32_sys(text + "\x1a");
    EXPECT_EQ(info.user_name, "Ann Lee");
    EXPECT_EQ(info.comm_handle, 9);
    EXPECT_EQ(info.node, 4);
  }
}

TEST(DropFile, BadInputFallsBackToDefaults) {
  std::string binary;
  // 7919 is odd, so the low byte takes all 256 values in every run of 256 steps, among them zero,
  // line ends and 0x1A. The bytes are the same on each run, so a failure can be repeated.
  for (int i = 0; i < 3000; ++i) {
    binary += static_cast<char>((i * 7919) & 0xFF);
  }
  // In turn: an empty file, blank lines only, binary data, lines far longer than any field, and a
  // file that breaks off after two lines.
  const std::string inputs[] = {"", "\n\n\n", binary,
                                std::string(10000, 'x') + "\n" + std::string(10000, '9'),
                                "COM1:\n38400"};
  for (const std::string& input : inputs) {
    // Walks the formats by number, which relies on their values running without gaps from 0 to
    // Custom. A format added after Custom would not be reached.
    for (int f = 0; f <= static_cast<int>(DropFormat::Custom); ++f) {
      // The layout matters for the Custom format; it sends the bad input into two text fields.
      const auto info = door::parse_dropfile(static_cast<DropFormat>(f), input,
                                             {door::CustomLine::UserName, door::CustomLine::City});
      // A parser may refuse the input, so an empty result is no failure. What counts is that
      // nothing crashes and that an accepted result can be applied.
      if (info) {
        ODControl control;
        door::apply_dropfile(*info, control);
        // The length is found by reading up to the terminating zero, so a size below that of the
        // array shows that the zero lies inside it.
        EXPECT_LT(std::string(control.user_name).size(), sizeof control.user_name);
      }
    }
  }
  // With no first line the type stays at -1, and apply_dropfile then chooses standard input and
  // output.
  EXPECT_EQ(door::parse_door32_sys("").comm_type, -1);
  EXPECT_EQ(applied(door::parse_door32_sys("")).od_line, ODLine::Stdio);
}

// Every field of a DropInfo, for comparing two parses.
std::string describe(const DropInfo& info) {
  // An empty optional prints as a dash, so a field that was not set differs from one set to 0 or
  // false. The cast lets one lambda serve flags and numbers alike.
  auto opt = [](const auto& value) {
    return value ? std::to_string(static_cast<long long>(*value)) : std::string("-");
  };
  // A field added to DropInfo has to be added here too, or the range tests below can't notice a
  // change in it.
  return all_text(info) + "|" + std::to_string(info.time_limit_min) + "|" + opt(info.ansi) +
         opt(info.avatar) + opt(info.rip) + opt(info.page_pausing) + opt(info.screen_clearing) +
         "|" + opt(info.screen_length) + "|" + opt(info.security) + "|" + opt(info.node) + "|" +
         opt(info.port) + "|" + opt(info.baud) + "|" + std::to_string(info.is_local) + "|" +
         std::to_string(info.comm_type) + "|" + std::to_string(info.comm_handle);
}

// A number too large or too small for its field is a bad line: the parse comes out as for a line
// without digits. (CHAIN.TXT and SFDOORS.DAT once computed port - 1 on such a value: a signed
// overflow.) Time-left lines are not in the table: every value has a time-left rule.
TEST(DropFile, OutOfRangeNumbersAreBadLines) {
  struct Case {
    DropFormat format;
    int lines;                      // lines in the file, all "1" but the one under test
    std::vector<int> number_lines;  // the numeric lines that are not time left
  };
  const Case cases[] = {
      {DropFormat::Door32Sys, 11, {1, 2, 3, 8, 10, 11}},
      {DropFormat::DoorSys, 36, {1, 2, 4, 15, 21}},
      {DropFormat::DorInfo, 12, {4, 5, 10, 11}},
      {DropFormat::ChainTxt, 23, {10, 11, 14, 20, 21}},
      {DropFormat::SfDoorsDat, 32, {5, 6, 11, 24}},
      {DropFormat::CallInfoBbs, 35, {2, 4, 23, 29, 31, 35}},
  };
  // -2147483648 fits in 32 bits but must be refused all the same, since taking 1 from it for a
  // port would overflow. The COM value tests a number that follows letters, and the last value is
  // too long even for 64 bits.
  const char* out_of_range[] = {"-9999999999", "9999999999", "-2147483648", "COM9999999999",
                                "99999999999999999999999"};
  for (const Case& c : cases) {
    for (const int line : c.number_lines) {
      // Builds a file of lines reading "1" with the value on the line under test, then returns the
      // whole parse as text. Comparing everything also catches a bad number that changes some
      // other field.
      auto file = [&](const std::string& value) {
        std::string text;
        for (int n = 1; n <= c.lines; ++n) {
          text += (n == line ? value : std::string("1")) + "\r\n";
        }
        return describe(*door::parse_dropfile(c.format, text, {}));
      };
      // The word has no digits, so this is the result for a bad line. Comparing with it saves
      // listing a default for each field.
      const std::string bad_line = file("none");
      for (const char* value : out_of_range) {
        EXPECT_EQ(file(value), bad_line)
            << door::drop_format_name(c.format) << " line " << line << ": " << value;
      }
    }
  }
  for (const char* key : {"SECURITY", "NODE", "COMM_TYPE", "COMM_HANDLE", "BAUD", "SCREEN_ROWS"}) {
    // This format goes by keys and not by line numbers, so a file with the single key under test
    // is enough.
    const std::string bad_line = describe(door::parse_bbsdev_drp(std::string(key) + "=none\n"));
    for (const char* value : out_of_range) {
      EXPECT_EQ(describe(door::parse_bbsdev_drp(std::string(key) + "=" + value + "\n")), bad_line)
          << key << "=" << value;
    }
  }
}

// In a custom drop file a number that does not fit in 16 bits (32 for the speed) changes nothing.
TEST(DropFile, CustomNumbersOutOfRangeChangeNothing) {
  using door::CustomLine;
  for (const CustomLine type :
       {CustomLine::ComPort, CustomLine::FossilPort, CustomLine::ModemBPS, CustomLine::HoursLeft,
        CustomLine::MinutesLeft, CustomLine::SecondsLeft, CustomLine::ScreenLength,
        CustomLine::Security, CustomLine::Node}) {
    // An empty file has no line for the layout entry, so this is what the parser gives when the
    // entry does nothing.
    const std::string unchanged = describe(door::parse_custom_dropfile("", {type}));
    // The first number is too large even for the 32 bits allowed for the speed; the second doesn't
    // fit in 64 bits either.
    for (const char* value : {"9999999999", "-99999999999999999999"}) {
      EXPECT_EQ(describe(door::parse_custom_dropfile(value, {type})), unchanged)
          << static_cast<int>(type) << ": " << value;
    }
  }
  for (const CustomLine type :
       {CustomLine::MinutesLeft, CustomLine::SecondsLeft, CustomLine::SecondsLeft}) {
    // The part after the colon is out of range. The result must be no limit and not a short one
    // made from the 1 before it.
    EXPECT_EQ(door::parse_custom_dropfile("1:99999999999", {type}).time_limit_min,
              door::kNoTimeLimit);
  }
  // 65535 is the largest value taken for a port. It is stored less one, so the field must be able
  // to hold 65534.
  EXPECT_EQ(door::parse_custom_dropfile("COM65535", {CustomLine::ComPort}).port, 65534);
  EXPECT_EQ(door::parse_custom_dropfile("2147483647", {CustomLine::ModemBPS}).baud, 2147483647);
  // 65535 hours and 59 minutes are 3932159 minutes, far above the largest limit kept. The result
  // must be kNoTimeLimit and not a number wrapped to 16 bits.
  EXPECT_EQ(door::parse_custom_dropfile("65535:59", {CustomLine::MinutesLeft}).time_limit_min,
            door::kNoTimeLimit);
}

// Builds an EXITINFO.BBS record with only the tested fields filled and zeros elsewhere. The size
// selects the layout: 2363 bytes gives the longer one, any other size the shorter. Speed, name and
// location sit at the same offsets in both.
std::string exitinfo(std::size_t size) {
  std::string bytes(size, '\0');
  // Strings are stored as a length byte followed by the text, with no terminating zero.
  auto put_string = [&](std::size_t at, const std::string& text) {
    bytes[at] = static_cast<char>(text.size());
    bytes.replace(at + 1, text.size(), text);
  };
  // Words are stored low byte first: 19200 is 0x4B00, so the bytes are 0x00 and 0x4B.
  auto put_word = [&](std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
  };
  put_word(0, 19200);
  put_string(241, "FRED FLINT");
  put_string(277, "Bedrock");
  if (size == 2363) {
    put_string(507, "Freddy");
    bytes[675] = 0x08 | 0x02;
    bytes[676] = 0x02;
    put_word(691, 200);
    put_word(723, 40);
    put_word(1293, 77);
    // Planted so that the test can check that it doesn't turn up in any text field.
    put_string(1210, "PASSWORD1");
  } else {
    bytes[360] = 0x08;
    put_word(373, 60);
    put_word(389, 25);
    put_word(435, 65535);  // -1 as a signed field
    bytes[703] = 1;
  }
  return bytes;
}

TEST(DropFile, ExitInfoBothLayouts) {
  const auto ra = door::parse_exitinfo_bbs(exitinfo(2363));
  ASSERT_TRUE(ra);
  // The parser leaves the name in the case of the file; the mixed case comes later, in
  // apply_dropfile.
  EXPECT_EQ(ra->user_name, "FRED FLINT");
  EXPECT_EQ(ra->user_handle, "Freddy");
  EXPECT_EQ(ra->user_location, "Bedrock");
  EXPECT_EQ(ra->security, 200);
  EXPECT_EQ(ra->screen_length, 40);
  EXPECT_EQ(ra->time_limit_min, 77);
  EXPECT_TRUE(ra->ansi.value_or(false) && ra->avatar.value_or(false));
  EXPECT_EQ(all_text(*ra).find("PASSWORD1"), std::string::npos);
  EXPECT_EQ(ra->baud, 19200);

  const auto quick = door::parse_exitinfo_bbs(exitinfo(903));
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->security, 60);
  EXPECT_EQ(quick->screen_length, 25);
  // The word 65535 must be read as -1, which the time rule raises to 1 minute. Read as unsigned it
  // would mean no limit.
  EXPECT_EQ(quick->time_limit_min, 1);
  EXPECT_TRUE(quick->rip.value_or(false));

  // 2000 bytes match neither layout, so the file is refused and not read in part.
  EXPECT_FALSE(door::parse_exitinfo_bbs(exitinfo(2363).substr(0, 2000)));
  std::string overlong = exitinfo(903);
  overlong[241] = static_cast<char>(200);  // a length past the field's room
  // The name's length byte is at 241 and the location's at 277, which leaves 35 characters for the
  // name. A stored length of 200 must be cut to that, or the name would run on into the fields
  // behind it.
  EXPECT_EQ(door::parse_exitinfo_bbs(overlong)->user_name.size(), 35u);
}

TEST(DropFile, CustomLayout) {
  using door::CustomLine;
  // Each layout entry describes the line at the same position. The first and last names are
  // joined, and 1:30 is read as hours and minutes: 60 + 30 = 90.
  const DropInfo john = door::parse_custom_dropfile(
      "JOHN\r\nSMITH\r\n1:30\r\n",
      {CustomLine::UserFirstName, CustomLine::UserLastName, CustomLine::MinutesLeft});
  EXPECT_STREQ(applied(john).user_name, "John Smith");
  EXPECT_EQ(john.time_limit_min, 90);

  // With an empty layout the one line of text is ignored, so the checks below show the plain
  // defaults.
  const DropInfo defaults = door::parse_custom_dropfile("only one line\n", {});
  const ODControl d = applied(defaults);
  EXPECT_STREQ(d.user_name, "Unknown User");
  EXPECT_STREQ(d.user_location, "Unknown Location");
  EXPECT_EQ(d.user_security, 1);
  EXPECT_TRUE(d.user_ansi);
  EXPECT_FALSE(d.user_avatar || d.user_rip);
  EXPECT_EQ(d.user_screen_length, 23);
  EXPECT_EQ(d.user_timelimit, door::kNoTimeLimit);

  struct Case {
    CustomLine type;
    const char* line;
    std::function<bool(const ODControl&)> check;
  };
  // ComPort is stored less one, so COM2 gives 1, while FossilPort is stored as written. 1:02:59
  // gives 60 + 2 = 62 minutes with the seconds dropped, and 30 seconds are raised to 1 minute.
  // Numbers are found behind or before words, as in "Node 5" and "50 rows". Personal names,
  // aliases and cities change case, but the system name stays as written.
  const Case cases[] = {
      {CustomLine::ComPort, "COM2", [](const ODControl& c) { return c.port == 1; }},
      {CustomLine::FossilPort, "2", [](const ODControl& c) { return c.port == 2; }},
      {CustomLine::ModemBPS, "14400", [](const ODControl& c) { return c.baud == 14400; }},
      {CustomLine::UserName, "mARY o'neil-SMITH",
       [](const ODControl& c) { return !std::strcmp(c.user_name, "Mary O'neil-Smith"); }},
      {CustomLine::Alias, "DARK.STAR",
       [](const ODControl& c) { return !std::strcmp(c.user_handle, "Dark.Star"); }},
      {CustomLine::HoursLeft, "2", [](const ODControl& c) { return c.user_timelimit == 120; }},
      {CustomLine::MinutesLeft, "75", [](const ODControl& c) { return c.user_timelimit == 75; }},
      {CustomLine::SecondsLeft, "1:02:59",
       [](const ODControl& c) { return c.user_timelimit == 62; }},
      {CustomLine::SecondsLeft, "30", [](const ODControl& c) { return c.user_timelimit == 1; }},
      {CustomLine::ANSI, "no", [](const ODControl& c) { return !c.user_ansi; }},
      {CustomLine::AVATAR, "true", [](const ODControl& c) { return c.user_avatar; }},
      {CustomLine::PagePausing, "N", [](const ODControl& c) { return !c.od_page_pausing; }},
      {CustomLine::ScreenLength, "50 rows",
       [](const ODControl& c) { return c.user_screen_length == 50; }},
      {CustomLine::ScreenClearing, "Y",
       [](const ODControl& c) { return (c.user_attribute & 2) != 0; }},
      {CustomLine::Security, "level 99", [](const ODControl& c) { return c.user_security == 99; }},
      {CustomLine::City, "NEW YORK, NY",
       [](const ODControl& c) { return !std::strcmp(c.user_location, "New York, Ny"); }},
      {CustomLine::Node, "Node 5", [](const ODControl& c) { return c.od_node == 5; }},
      {CustomLine::SysopName, "SAM SYSOP",
       [](const ODControl& c) { return !std::strcmp(c.sysop_name, "Sam Sysop"); }},
      {CustomLine::SystemName, "The HAYLOFT",
       [](const ODControl& c) { return !std::strcmp(c.system_name, "The HAYLOFT"); }},
      {CustomLine::RIP, "1", [](const ODControl& c) { return c.user_rip; }},
      {CustomLine::Ignore, "anything",
       [](const ODControl& c) { return !std::strcmp(c.user_name, "Unknown User"); }},
  };
  for (const Case& c : cases) {
    // Each row is a file of one line with a layout of one entry, so no other line can cause the
    // result.
    EXPECT_TRUE(c.check(applied(door::parse_custom_dropfile(c.line, {c.type})))) << c.line;
  }
  // Local mode sets the speed to 0 even though a speed was read on the line before; the next check
  // shows that "No" leaves that speed alone.
  EXPECT_EQ(
      door::parse_custom_dropfile("14400\nYes\n", {CustomLine::ModemBPS, CustomLine::LocalMode})
          .baud,
      0);
  EXPECT_EQ(
      door::parse_custom_dropfile("14400\nNo\n", {CustomLine::ModemBPS, CustomLine::LocalMode})
          .baud,
      14400);
  // Sysop first and last name; lines after the end of the file change nothing.
  const DropInfo sysop = door::parse_custom_dropfile(
      "SAM\nSYSOP\n",
      {CustomLine::SysopFirstName, CustomLine::SysopLastName, CustomLine::UserName});
  EXPECT_EQ(sysop.sysop_name, "Sam Sysop");
  // The layout has a third entry but the file has only two lines. The name must keep its default
  // and not become empty.
  EXPECT_EQ(sysop.user_name, "Unknown User");
}

TEST(DropFile, DorinfoDigitForTheNode) {
  // Nodes 1 to 9 give their own digit, 10 gives 0, and 11 to 36 give A to Z, so 36 is the 26th
  // letter. Any node outside 1 to 36 falls back to 1.
  const std::map<int, char> digits = {{1, '1'},  {9, '9'}, {10, '0'}, {11, 'A'},
                                      {36, 'Z'}, {0, '1'}, {37, '1'}, {-3, '1'}};
  for (const auto& [node, digit] : digits) {
    EXPECT_EQ(door::dorinfo_digit(node), digit) << node;
  }
}

// Gives each test its own directory tree and makes the tree's cwd the working directory, because
// the search looks there too.
class DropSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so different tests don't share files.
    root_ = fs::temp_directory_path() /
            ("trott_drop_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, since a stray drop file would change
    // what the search finds.
    fs::remove_all(root_);
    for (const char* dir : {"bbsdir", "cwd", "ra", "bbs"}) {
      fs::create_directories(root_ / dir);
    }
    old_ = fs::current_path();
    fs::current_path(root_ / "cwd");
  }
  void TearDown() override {
    // The working directory has to be left before the tree is deleted: some systems refuse to
    // remove it, and later tests would start in a directory that no longer exists.
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  void write(const std::string& rel, const std::string& text, int age_s = 0) {
    // The stream is a temporary that closes at the end of this statement. The time must be set
    // after that, or the write itself would replace it.
    std::ofstream(root_ / rel, std::ios::binary) << text;
    fs::last_write_time(root_ / rel,
                        fs::file_time_type::clock::now() - std::chrono::seconds(age_s));
  }
  // Builds the search as a door would, from an ODControl and a lookup of environment variables.
  // The values in env are paths relative to the test's root.
  door::DropSearch search(std::map<std::string, std::string> env = {}, int node = 1) {
    ODControl control;
    const std::string bbsdir = (root_ / "bbsdir").string();
    std::strcpy(control.info_path, bbsdir.c_str());
    control.od_node = node;
    std::map<std::string, std::string> values;
    for (auto& [name, value] : env) {
      values[name] = (root_ / value).string();
    }
    // The map is captured by copy, so the returned pointers stay valid as long as the lookup does.
    // An unset name gives a null pointer, as getenv does.
    return door::drop_search_for(control, [values](const char* name) -> const char* {
      const auto it = values.find(name);
      return it == values.end() ? nullptr : it->second.c_str();
    });
  }
  std::string found_name(const door::DropSearch& s) {
    const auto found = door::find_dropfile(s);
    return found ? fs::relative(found->path, root_).string() : "none";
  }
  fs::path root_, old_;
};

TEST_F(DropSearchTest, DirectoriesInOrder) {
  // Files are added from the last place searched to the first, so each new one must take over from
  // the one before.
  write("bbs/DOOR.SYS", "x");
  EXPECT_EQ(found_name(search({{"BBS", "bbs"}, {"RA", "ra"}})), "bbs/DOOR.SYS");
  write("ra/chain.txt", "x");
  EXPECT_EQ(found_name(search({{"BBS", "bbs"}, {"RA", "ra"}})), "ra/chain.txt");
  write("cwd/Door32.Sys", "x");
  EXPECT_EQ(found_name(search({{"BBS", "bbs"}, {"RA", "ra"}})), "cwd/Door32.Sys");
  write("bbsdir/dorinfo1.def", "x");
  EXPECT_EQ(found_name(search({{"BBS", "bbs"}, {"RA", "ra"}})), "bbsdir/dorinfo1.def");
  // The file lies in the root, which is not one of the searched directories, so only the variable
  // can lead to it.
  write("bbsdev.drp", "x");
  EXPECT_EQ(found_name(search({{"BBSDEV_DRP", "bbsdev.drp"}})), "bbsdev.drp");
  // A variable that names a file that doesn't exist is passed over, and the search goes on through
  // the directories.
  EXPECT_EQ(found_name(search({{"BBSDEV_DRP", "missing.drp"}})), "bbsdir/dorinfo1.def");
  EXPECT_EQ(found_name(door::DropSearch{}), "none");
}

TEST_F(DropSearchTest, NewestFileWinsInADirectory) {
  write("bbsdir/DOOR.SYS", "stale", 3600);
  write("bbsdir/DOOR32.SYS", "fresh", 1);
  EXPECT_EQ(found_name(search()), "bbsdir/DOOR32.SYS");
  // Rewriting the other file turns the result round, which shows that the time decides and not the
  // format.
  write("bbsdir/DOOR.SYS", "fresher", 0);
  EXPECT_EQ(found_name(search()), "bbsdir/DOOR.SYS");
}

TEST_F(DropSearchTest, NodesDorinfoAndExitInfoExtras) {
  write("bbsdir/DORINFO1.DEF", "B\nS\n\nCOM1\n0\n0\nONE\n");
  write("bbsdir/DORINFO3.DEF", "B\nS\n\nCOM1\n0\n0\nTHREE\nTIMES\n\n1\n5\n44\n");
  std::ofstream(root_ / "bbsdir/EXITINFO.BBS", std::ios::binary) << exitinfo(2363);
  // Node 3 selects DORINFO3.DEF. EXITINFO.BBS was written last, yet it doesn't win while a DORINFO
  // file is there.
  const auto found = door::find_dropfile(search({}, 3));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path.filename(), "DORINFO3.DEF");
  const auto info = door::read_dropfile(*found, {});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->user_name, "THREE TIMES");
  EXPECT_EQ(info->time_limit_min, 44);     // DORINFO's time left wins
  EXPECT_EQ(info->user_handle, "Freddy");  // EXITINFO.BBS fills what DORINFO lacks
  EXPECT_EQ(info->screen_length, 40);
  // Node 2 has no file of its own here, so DORINFO1.DEF is taken.
  EXPECT_EQ(door::find_dropfile(search({}, 2))->path.filename(), "DORINFO1.DEF");
  fs::remove(root_ / "bbsdir/DORINFO1.DEF");
  fs::remove(root_ / "bbsdir/DORINFO3.DEF");
  // With both DORINFO files gone, EXITINFO.BBS is itself taken as the drop file.
  EXPECT_EQ(door::find_dropfile(search())->format, DropFormat::ExitInfoBbs);
}

TEST_F(DropSearchTest, CustomFileAndBbsDirNamingAFile) {
  write("bbsdir/DOOR.SYS", "x");
  write("bbsdir/MYBBS.USR", "JOHN\nSMITH\n");
  door::DropSearch s = search();
  // The name is given in small letters although the file has capitals, so the match must ignore
  // case. The custom file is taken even with a DOOR.SYS beside it.
  s.custom_file_name = "mybbs.usr";
  const auto found = door::find_dropfile(s);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->format, DropFormat::Custom);
  const auto info = door::read_dropfile(
      *found, {door::CustomLine::UserFirstName, door::CustomLine::UserLastName});
  EXPECT_EQ(info->user_name, "John Smith");

  write("ra/door32.sys", "x");
  door::DropSearch direct;
  // An entry in the directory list may also be the path of a file. Its content here says nothing,
  // so the format has to come from its name.
  direct.dirs = {(root_ / "ra/door32.sys").string()};
  EXPECT_EQ(door::find_dropfile(direct)->format, DropFormat::Door32Sys);
}

}  // namespace

// PlayerName picks the same kind of name from every drop file that has both; a file with one name,
// or with the chosen line empty, gives the other, so no caller is left without a player.
TEST(DropFile, PlayerNameChoosesRealNameOrAlias) {
  auto door_sys = [](int lines, const std::string& real, const std::string& alias) {
    std::string text;
    for (int k = 1; k <= lines; ++k) {
      text += (k == 1 ? "COM1:" : k == 10 ? real : k == 36 ? alias : "") + std::string("\r\n");
    }
    return text;
  };
  struct Case {
    DropFormat format;
    std::string text;
    const char* real_name;
    const char* alias;
  };
  // Where one name is missing or only blanks, both columns hold the other one. CHAIN.TXT has the
  // alias before the real name, so a mix-up of the two lines would show.
  const Case cases[] = {
      {DropFormat::Door32Sys, "2\n5\n0\nX\n1\nReal Person\nHandle Guy\n", "Real Person",
       "Handle Guy"},
      {DropFormat::Door32Sys, "2\n5\n0\nX\n1\n\nHandle Guy\n", "Handle Guy", "Handle Guy"},
      {DropFormat::Door32Sys, "2\n5\n0\nX\n1\nReal Person\n  \n", "Real Person", "Real Person"},
      {DropFormat::DoorSys, door_sys(52, "REAL PERSON", "handle guy"), "Real Person", "Handle Guy"},
      {DropFormat::DoorSys, door_sys(31, "Real Person", ""), "Real Person", "Real Person"},
      {DropFormat::ChainTxt, "1\nHANDLE GUY\nReal Person\n", "Real Person", "Handle Guy"},
      {DropFormat::DorInfo, "B\nS\n\nCOM1\n0\n0\nREAL\nPERSON\n", "Real Person", "Real Person"},
  };
  for (const Case& c : cases) {
    const auto info = door::parse_dropfile(c.format, c.text, {});
    ASSERT_TRUE(info);
    // One parse serves both choices, because the DropInfo keeps both names and apply_dropfile does
    // the choosing.
    for (const auto choice : {door::PlayerNameChoice::RealName, door::PlayerNameChoice::Alias}) {
      ODControl control;
      door::apply_dropfile(*info, control, choice);
      const bool alias = choice == door::PlayerNameChoice::Alias;
      EXPECT_STREQ(control.user_name, alias ? c.alias : c.real_name)
          << door::drop_format_name(c.format) << (alias ? " alias" : " real name");
    }
  }
}
