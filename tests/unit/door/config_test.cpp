// The door configuration file: keywords, value forms, finding the file, and the two apply steps.
#include "config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using door::apply_config_after_dropfile;
using door::apply_config_before_dropfile;
using door::parse_config;

// Parses the text and runs both apply steps on a fresh ODControl, one straight after the other
// with no drop file between them. Most of the tests below go through it, so each call starts from
// the kit's defaults and nothing carries over from one call to the next. The weekday counts from
// Sunday as 0; the default of 1 is Monday, which is why the tables can use MondayPagingHours
// without passing a day.
ODControl applied(const std::string& text, int weekday = 1) {
  ODControl control;
  const auto config = parse_config(text);
  apply_config_before_dropfile(config, control);
  apply_config_after_dropfile(config, control, weekday);
  return control;
}

// Comparing with a default DoorConfig covers the whole parsed result, so a comment mistaken for
// any setting would show. The text mixes both line endings, an indented comment, a commented-out
// keyword with no blank after the semicolon, and a closing 0x1A, the DOS end-of-file mark.
TEST(Config, CommentsAndBlankLinesChangeNothing) {
  const std::string text = "; Trottarine node 1\r\n\r\n   \t\n;Node 4\n  ; BBSDir /tmp\n\x1a";
  EXPECT_EQ(parse_config(text), door::DoorConfig{});
  EXPECT_EQ(parse_config(""), door::DoorConfig{});
}

TEST(Config, KeywordCaseBlanksAndComments) {
  for (const char* line : {"node 3", "NODE 3", "Node      3   ; the third line", "\tNoDe\t3\t",
                           "Node 3\r", "Node 1\nNode 3"}) {
    EXPECT_EQ(applied(line).od_node, 3) << line;
  }
}

// Every keyword with a value of its form, and the od_control field it must set.
TEST(Config, EveryKeywordSetsItsField) {
  struct Case {
    const char* line;
    // A predicate instead of an expected value, because the fields differ in type: text needs
    // strcmp, while numbers, flags and enums compare directly.
    std::function<bool(const ODControl&)> check;
  };
  // Colour rows expect a PC text attribute: foreground in the low four bits, background in the
  // next three, 0x08 for bright and 0x80 for flashing. White on red is 4 * 16 + 7 = 0x47, and
  // flashing green is 0x80 + 2 = 0x82. Paging hours become minutes since midnight, so 8 and 20
  // give 480 and 1200.
  const Case cases[] = {
      {"Node 7", [](const ODControl& c) { return c.od_node == 7; }},
      {"BBSDir /home/bbs/node1",
       [](const ODControl& c) { return !std::strcmp(c.info_path, "/home/bbs/node1"); }},
      {"DoorDir /srv/trott/",
       [](const ODControl& c) { return !std::strcmp(c.od_door_dir, "/srv/trott"); }},
      {"LogFileName trott.log",
       [](const ODControl& c) { return !std::strcmp(c.od_logfile_name, "trott.log"); }},
      {"DisableLogging", [](const ODControl& c) { return c.od_logfile_disable; }},
      {"MondayPagingHours 8 20",
       [](const ODControl& c) { return c.od_pagestartmin == 480 && c.od_pageendmin == 1200; }},
      {"MaximumDoorTime 45", [](const ODControl& c) { return c.od_maxtime == 45; }},
      {"SysopName Sam Sysop",
       [](const ODControl& c) { return !std::strcmp(c.sysop_name, "Sam Sysop"); }},
      {"SystemName The Hayloft",
       [](const ODControl& c) { return !std::strcmp(c.system_name, "The Hayloft"); }},
      {"SwappingDisable", [](const ODControl& c) { return c.od_swapping_disable; }},
      {"SwappingDir /tmp/swap",
       [](const ODControl& c) { return !std::strcmp(c.od_swapping_path, "/tmp/swap"); }},
      {"SwappingNoEMS", [](const ODControl& c) { return c.od_swapping_noems; }},
      {"LockedBPS 115200", [](const ODControl& c) { return c.od_locked_bps == 115200; }},
      {"SerialPort 2", [](const ODControl& c) { return c.od_serial_port == 2; }},
      {"CustomFileName mybbs.drp",
       [](const ODControl& c) { return !std::strcmp(c.od_custom_file_name, "mybbs.drp"); }},
      {"CustomFileLine UserName",
       [](const ODControl& c) { return c.user_name[0] == 0; }},  // for the drop file
      {"InactivityTimeout 300", [](const ODControl& c) { return c.od_inactivity == 300; }},
      {"PageDuration 20", [](const ODControl& c) { return c.od_page_len == 20; }},
      {"ChatUserColour cyan", [](const ODControl& c) { return c.od_chat_color2 == 0x03; }},
      {"ChatSysopColour red", [](const ODControl& c) { return c.od_chat_color1 == 0x04; }},
      {"FileListTitleColour green", [](const ODControl& c) { return c.od_list_title_col == 0x02; }},
      {"FileListNameColour blue", [](const ODControl& c) { return c.od_list_name_col == 0x01; }},
      {"FileListSizeColour magenta", [](const ODControl& c) { return c.od_list_size_col == 0x05; }},
      {"FileListDescriptionColour brown",
       [](const ODControl& c) { return c.od_list_comment_col == 0x06; }},
      {"FileListOfflineColour black on white",
       [](const ODControl& c) { return c.od_list_offline_col == 0x70; }},
      {"Personality Standard",
       [](const ODControl& c) { return !std::strcmp(c.od_personality, "Standard"); }},
      {"NoFossil", [](const ODControl& c) { return c.od_no_fossil; }},
      {"PortAddress 3F8", [](const ODControl& c) { return c.od_com_address == 0x3F8; }},
      {"PortIRQ 4", [](const ODControl& c) { return c.od_com_irq == 4; }},
      {"ReceiveBuffer 1024", [](const ODControl& c) { return c.od_com_rx_buf == 1024; }},
      {"TransmitBuffer 2048", [](const ODControl& c) { return c.od_com_tx_buf == 2048; }},
      {"PagePromptColour bright yellow",
       [](const ODControl& c) { return c.od_continue_col == 0x0E; }},
      {"LocalMode", [](const ODControl& c) { return c.od_force_local; }},
      {"PopupMenuTitleColour white on red",
       [](const ODControl& c) { return c.od_menu_title_col == 0x47; }},
      {"PopupMenuBorderColour grey on blue",
       [](const ODControl& c) { return c.od_menu_border_col == 0x17; }},
      {"PopupMenuTextColour cyan on black",
       [](const ODControl& c) { return c.od_menu_text_col == 0x03; }},
      {"PopupMenuKeyColour bright red",
       [](const ODControl& c) { return c.od_menu_key_col == 0x0C; }},
      {"PopupMenuHighlightColour black on cyan",
       [](const ODControl& c) { return c.od_menu_highlight_col == 0x30; }},
      {"PopupMenuHighKeyColour flashing green",
       [](const ODControl& c) { return c.od_menu_highkey_col == 0x82; }},
      {"NoFIFO", [](const ODControl& c) { return c.od_com_no_fifo; }},
      {"FIFOTriggerSize 8", [](const ODControl& c) { return c.od_com_fifo_trigger == 8; }},
      {"DisableDTR ATZ|",
       [](const ODControl& c) { return !std::strcmp(c.od_disable_dtr, "ATZ|"); }},
      {"NoDTRDisable",
       [](const ODControl& c) {
         // Expects the default text, since no other line in this row sets the field. The temporary
         // ODControl lives until the end of the full expression, so its text is still there while
         // strcmp reads it.
         return !std::strcmp(c.od_disable_dtr, ODControl{}.od_disable_dtr);
       }},
      {"Charset UTF8", [](const ODControl& c) { return c.od_charset == ODCharset::Utf8; }},
      {"Charset cp437", [](const ODControl& c) { return c.od_charset == ODCharset::Cp437; }},
      {"HomePage Visit us at telnet://bbs.example.org",
       [](const ODControl& c) {
         return !std::strcmp(c.od_home_page, "Visit us at telnet://bbs.example.org");
       }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.check(applied(c.line))) << c.line;
  }
}

TEST(Config, ValueForms) {
  EXPECT_EQ(applied("InactivityTimeout -5").od_inactivity, 5);  // the minus sign is skipped
  // Zero keeps the default here, whereas MaximumDoorTime below stores the 0 it reads from a value
  // without digits.
  EXPECT_EQ(applied("InactivityTimeout 0").od_inactivity, ODControl{}.od_inactivity);
  // Words around the number are skipped: the first run of digits counts.
  EXPECT_EQ(applied("MaximumDoorTime about 30 minutes").od_maxtime, 30);
  EXPECT_EQ(applied("MaximumDoorTime none").od_maxtime, 0);
  EXPECT_EQ(applied("PortIRQ 65535").od_com_irq, 65535);  // 16 bits
  // The largest signed 32-bit value is still taken; one more is passed over in the next test.
  EXPECT_EQ(applied("LockedBPS 2147483647").od_locked_bps, 2147483647);
  // The value is read as hex in either case, extra blanks before it do not matter, and the
  // trailing h is not part of the number.
  EXPECT_EQ(applied("PortAddress  2f8h").od_com_address, 0x2F8u);
  // Bright adds 8 to white's 7, giving 0x0F, and blue behind it adds 0x10.
  EXPECT_EQ(applied("ChatUserColour bright white on blue").od_chat_color2, 0x1F);
  EXPECT_EQ(applied("ChatUserColour magenta").od_chat_color2, 0x05);
  // With no colour word that the reader knows, the result is 0x07, grey on black.
  EXPECT_EQ(applied("ChatUserColour on nothing").od_chat_color2, 0x07);
  // A second colour word is the background even without "on": 0x80 flashing + 0x70 grey behind +
  // 0x08 bright + 0x04 red = 0xFC.
  EXPECT_EQ(applied("ChatUserColour BRIGHT FLASHING RED GREY").od_chat_color2, 0xFC);
  // A closing separator is dropped from a directory, except where it is the root itself: without
  // it, "C:" would mean the drive's current directory and "/" would become empty. The std::string
  // on the right makes this a comparison of text and not of addresses.
  EXPECT_EQ(applied("DoorDir C:\\").od_door_dir, std::string("C:\\"));
  EXPECT_EQ(applied("DoorDir /").od_door_dir, std::string("/"));
  EXPECT_EQ(applied("DoorDir C:\\DOORS\\TROTT\\").od_door_dir, std::string("C:\\DOORS\\TROTT"));
  EXPECT_EQ(applied("SysopName " + std::string(60, 'x')).sysop_name, std::string(39, 'x'));
}

// A number or time too large for its setting is a malformed value: the line is passed over, so
// the setting keeps what an earlier line (or the kit's default) gave it.
TEST(Config, OutOfRangeValuesArePassedOver) {
  struct Case {
    const char* line;
    std::function<bool(const ODControl&)> unchanged;
  };
  // The defaults, for the fields that the leading lines in the loop do not set. The lambdas
  // capture it by reference, so it has to be declared before the table and outlive it.
  const ODControl d;
  // Several rows sit just past a limit: 65536 is one above 16 bits, and 2147483648 one above a
  // signed 32-bit number. PortAddress 12345 is hex, so it is 74565 and too large as well. In the
  // paging rows one bad time voids the whole line: 9:00 is valid, yet the start stays at 60
  // because the end cannot be taken.
  const Case cases[] = {
      {"Node 65536", [&](const ODControl& c) { return c.od_node == 2; }},
      {"Node -9999999999", [&](const ODControl& c) { return c.od_node == 2; }},
      {"MaximumDoorTime 99999999999999999999999",
       [&](const ODControl& c) { return c.od_maxtime == d.od_maxtime; }},
      {"LockedBPS 2147483648", [&](const ODControl& c) { return c.od_locked_bps == 0; }},
      {"SerialPort 70000",
       [&](const ODControl& c) { return c.od_serial_port == d.od_serial_port; }},
      {"InactivityTimeout 9999999999",
       [&](const ODControl& c) { return c.od_inactivity == d.od_inactivity; }},
      {"PageDuration 65536", [&](const ODControl& c) { return c.od_page_len == d.od_page_len; }},
      {"PortAddress 12345", [&](const ODControl& c) { return c.od_com_address == 0x3F8u; }},
      {"PortIRQ 99999", [&](const ODControl& c) { return c.od_com_irq == d.od_com_irq; }},
      {"ReceiveBuffer 99999",
       [&](const ODControl& c) { return c.od_com_rx_buf == d.od_com_rx_buf; }},
      {"TransmitBuffer 99999",
       [&](const ODControl& c) { return c.od_com_tx_buf == d.od_com_tx_buf; }},
      {"FIFOTriggerSize 99999",
       [&](const ODControl& c) { return c.od_com_fifo_trigger == d.od_com_fifo_trigger; }},
      {"MondayPagingHours 9:00 99999999999:00",
       [&](const ODControl& c) { return c.od_pagestartmin == 60 && c.od_pageendmin == 120; }},
      {"MondayPagingHours 25:00 26:00",
       [&](const ODControl& c) { return c.od_pagestartmin == 60 && c.od_pageendmin == 120; }},
      {"MondayPagingHours 9:75 17:00",
       [&](const ODControl& c) { return c.od_pagestartmin == 60 && c.od_pageendmin == 120; }},
  };
  for (const Case& c : cases) {
    // The leading lines give the node, port address and paging hours values of their own. A line
    // that is passed over must leave those standing, which tells it apart from one that resets the
    // setting to its default.
    const ODControl control =
        applied(std::string("Node 2\nPortAddress 3F8\nMondayPagingHours 1:00 2:00\n") + c.line);
    EXPECT_TRUE(c.unchanged(control)) << c.line;
  }
  // The end of the day is a valid time, 24 * 60 = 1440, although 25:00 above is not.
  EXPECT_EQ(applied("MondayPagingHours 0:00 24:00").od_pageendmin, 1440);
  ODControl control = applied("Node 2");
  // The task variable follows the same range rule as the Node keyword: a number too large leaves
  // the node as it was.
  door::apply_task_variable("99999999999", control);
  EXPECT_EQ(control.od_node, 2);
}

// Hours and minutes may be parted by a colon, a full stop or a comma. 17:30 is 17 * 60 + 30 =
// 1050, 10.15 is 615 and 22,45 is 1365. Both lines are kept by the parser; the weekday given to
// the second apply step picks the one that counts.
TEST(Config, PagingHoursOnlyOnTheirWeekday) {
  const std::string text = "MondayPagingHours 9:00 17:30\nFridayPagingHours 10.15 22,45";
  const ODControl monday = applied(text, 1);
  EXPECT_EQ(monday.od_pagestartmin, 540);
  EXPECT_EQ(monday.od_pageendmin, 1050);
  const ODControl friday = applied(text, 5);
  EXPECT_EQ(friday.od_pagestartmin, 615);
  EXPECT_EQ(friday.od_pageendmin, 1365);
  // The index is the weekday number that the apply step takes, so the order of the names matters.
  const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                        "Thursday", "Friday", "Saturday"};
  for (int day = 0; day < 7; ++day) {
    const std::string line = std::string(days[day]) + "PagingHours 1:00 2:00";
    EXPECT_EQ(applied(line, day).od_pagestartmin, 60) << line;
    // The day after must not pick up the line; the remainder takes Saturday, 6, round to Sunday,
    // 0.
    EXPECT_EQ(applied(line, (day + 1) % 7).od_pagestartmin, ODControl{}.od_pagestartmin) << line;
  }
  // A day without a line of its own keeps the default for both ends.
  const ODControl tuesday = applied(text, 2);
  EXPECT_EQ(tuesday.od_pagestartmin, ODControl{}.od_pagestartmin);
  EXPECT_EQ(tuesday.od_pageendmin, ODControl{}.od_pageendmin);
}

// A repeated keyword takes its last value, while a flag once set is not cleared by the lines that
// follow it.
TEST(Config, LaterLinesWinAndFlagsStay) {
  const ODControl control =
      applied("LogFileName a.log\nDisableLogging\nLogFileName b.log\nNode 2\nNode 5");
  EXPECT_STREQ(control.od_logfile_name, "b.log");
  EXPECT_TRUE(control.od_logfile_disable);
  EXPECT_EQ(control.od_node, 5);
}

// Splits the two steps that the helper above runs together. The first must leave these settings
// alone, and the second must put them over whatever the drop file gave, so the configuration has
// the last word.
TEST(Config, SettingsThatWaitForTheDropFile) {
  const auto config =
      parse_config("SysopName Sam\nInactivityTimeout 90\nPageDuration 3\nSystemName Loft");
  ODControl control;
  apply_config_before_dropfile(config, control);
  EXPECT_STREQ(control.sysop_name, "");
  EXPECT_EQ(control.od_inactivity, ODControl{}.od_inactivity);
  // Plays the part of the drop file, which fills in the sysop's name between the two steps.
  std::strcpy(control.sysop_name, "From The Drop File");
  // The weekday has no effect here, as the text has no paging hours.
  apply_config_after_dropfile(config, control, 0);
  EXPECT_STREQ(control.sysop_name, "Sam");
  EXPECT_STREQ(control.system_name, "Loft");
  EXPECT_EQ(control.od_inactivity, 90);
  EXPECT_EQ(control.od_page_len, 3);
}

TEST(Config, CustomFileLinesInOrder) {
  const auto config = parse_config(
      "CustomFileName x.drp\nCustomFileLine UserFirstName\ncustomfileline userlastname\n"
      "CustomFileLine Bogus\nCustomFileLine MinutesLeft  ; time");
  using door::CustomLine;
  // The order is part of the result. The unknown type leaves no gap: MinutesLeft, the fourth line
  // written, becomes the third entry.
  EXPECT_EQ(config.custom_lines,
            (std::vector<CustomLine>{CustomLine::UserFirstName, CustomLine::UserLastName,
                                     CustomLine::MinutesLeft}));
}

TEST(Config, BadInputNeverBreaksTheReader) {
  // The keyword and its blank take 11 of the 256 characters that count, which leaves 245 of the
  // value, and the field then keeps 39 of those. The Node line after it shows that reading goes on
  // properly at the next line end.
  const std::string long_line = "SystemName " + std::string(10000, 'Q') + "\nNode 4\n";
  const ODControl control = applied(long_line);
  EXPECT_EQ(std::strlen(control.system_name),
            39u);  // only the first 256 characters of a line count
  EXPECT_EQ(control.od_node, 4);
  std::string binary;
  // 131 is odd, so each run of 256 steps yields every byte value once, with NUL and line ends
  // among them. Only returning normally is asked for, and the result is dropped.
  for (int i = 0; i < 4096; ++i) {
    binary += static_cast<char>((i * 131) & 0xFF);
  }
  (void)parse_config(binary);
  // A keyword that merely ends in "Node" is not Node. The field stays without a value, which
  // differs from the 0 that a bare "Node" gives on the next line.
  EXPECT_EQ(parse_config(std::string(40, 'N') + "ode 3").node, std::nullopt);
  EXPECT_EQ(parse_config("Node").node, 0);  // a number without digits is 0
  EXPECT_EQ(parse_config("TelNet no").telnet, door::TelnetMode::Off);
}

TEST(Config, TaskVariableGivesTheNode) {
  ODControl control = applied("Node 2");
  // A null pointer is what getenv returns for a variable that is not set; the node from the file
  // then stands. A number given there replaces it, as the 6 below shows.
  door::apply_task_variable(nullptr, control);
  EXPECT_EQ(control.od_node, 2);
  door::apply_task_variable("6", control);
  EXPECT_EQ(control.od_node, 6);
}

// Runs each test inside a directory of its own, made the current one, since the tests look for
// files by bare name and the log is written there too. The test's name is part of the directory's,
// which keeps the tests apart.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("trott_config_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Go back before removing: otherwise the process would be left in a directory that no longer
    // exists, and later relative paths would fail.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the caller reads the file. Binary mode writes line ends exactly as given.
    std::ofstream(name, std::ios::binary) << text;
  }
  std::filesystem::path old_, dir_;
};

// When the path as given cannot be read, its last part is tried in the current directory. Slashes,
// backslashes and a bare drive prefix all end the directory part, whatever the platform. If that
// fails too, the result is nullopt and not an empty text.
TEST_F(ConfigFile, BareNameFallback) {
  write("node_1.cfg", "Node 1\n");
  EXPECT_EQ(door::read_config_text("node_1.cfg"), "Node 1\n");
  EXPECT_EQ(door::read_config_text("/no/such/dir/node_1.cfg"), "Node 1\n");
  EXPECT_EQ(door::read_config_text("C:\\BBS\\DOORS\\node_1.cfg"), "Node 1\n");
  EXPECT_EQ(door::read_config_text("D:node_1.cfg"), "Node 1\n");
  EXPECT_EQ(door::read_config_text("/no/such/dir/other.cfg"), std::nullopt);
}

TEST_F(ConfigFile, LoadAppliesTheNamedOrDefaultFile) {
  // Loading writes to the global od_control, so the test starts it from the defaults and puts them
  // back at the end for the tests that follow.
  od_control = ODControl{};
  door::load_config_file(stderr);  // no door.cfg: the kit's defaults
  EXPECT_EQ(od_control.od_node, 0);
  write("door.cfg", "Node 9\nSysopName Later\n");
  door::load_config_file(stderr);
  EXPECT_EQ(od_control.od_node, 9);
  EXPECT_STREQ(od_control.sysop_name, "");  // waits for the drop file
  // The parsed configuration is kept after loading, so the settings that wait can still be applied
  // once the drop file has been read.
  EXPECT_EQ(door::loaded_config().sysop_name, "Later");
  od_control = ODControl{};
}

// A named file that cannot be read is named, with why, on the output given and in the log; the
// program ends there, through the exit path, with code 0.
TEST_F(ConfigFile, NamedFileMissingIsNamedAndLoggedWithExitCodeZero) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child logs into this test's directory
  EXPECT_EXIT(
      {
        od_control = ODControl{};
        od_control.od_config_filename = "/no/such/dir/missing.cfg";
        const door::SessionEnd end = door::run_session([] {
          // Its destructor prints as the stack unwinds. The expected output has that line after
          // the message, so a direct exit from inside the loader would fail the match. A loader
          // that simply returned would end the child with code 99.
          struct Unwound {
            ~Unwound() { std::fputs("unwound\n", stderr); }
          } unwound;
          door::load_config_file(stderr);
        });
        std::exit(end.body_returned ? 99 : end.errorlevel);
      },
      ::testing::ExitedWithCode(0),
      "^tt_dos: Unable to access configuration file /no/such/dir/missing\\.cfg \\(No such file "
      "or directory\\)\\.\nunwound\n$");
  // The child has ended by now, and it shared this current directory, so its log can be read here.
  std::ostringstream logged_text;
  logged_text << std::ifstream("door.log").rdbuf();
  const std::string logged = logged_text.str();
  EXPECT_NE(logged.find("Unable to access configuration file /no/such/dir/missing.cfg"),
            std::string::npos)
      << logged;
  // The flag holds for the whole process, so it is set again for the death tests that may run
  // after this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}

}  // namespace

// The door's own keywords: PlayerName takes RealName or Alias in any case and ignores anything
// else; HomePage keeps at most 78 characters and never a control character, which would move the
// callers' cursor or clear their screen.
TEST(Config, PlayerNameAndHomePage) {
  using door::PlayerNameChoice;
  // Without the keyword the choice is RealName. The last two rows differ in what follows Alias: a
  // valid later line replaces it, while an unknown word leaves it standing and does not fall back
  // to the default.
  const std::pair<const char*, PlayerNameChoice> names[] = {
      {"", PlayerNameChoice::RealName},
      {"PlayerName Alias", PlayerNameChoice::Alias},
      {"playername ALIAS ; the handle", PlayerNameChoice::Alias},
      {"PlayerName RealName", PlayerNameChoice::RealName},
      {"PlayerName Alias\nPlayerName realname", PlayerNameChoice::RealName},
      {"PlayerName Alias\nPlayerName nickname", PlayerNameChoice::Alias},
  };
  for (const auto& [text, choice] : names) {
    EXPECT_EQ(parse_config(text).player_name, choice) << text;
  }
  EXPECT_STREQ(applied("HomePage " + std::string(100, 'h')).od_home_page,
               std::string(78, 'h').c_str());
  // The tab, the escape and the delete character each become one blank. The rest of the escape
  // sequence stays as plain text, and the blank at the end is kept.
  EXPECT_STREQ(applied("HomePage a\tb\x1b[2Jc\x7f").od_home_page, "a b [2Jc ");
  EXPECT_STREQ(applied("HomePage").od_home_page, "");
}

// What a sysop's check says of each value the reader cannot take as written: the line, the keyword
// and what the door does instead. Values the reader takes as they are give nothing.
TEST(Config, ProblemsNameTheLineAndWhatTheDoorDoesInstead) {
  struct Case {
    const char* line;
    const char* says;  // "" for a value read as written
  };
  // Each text is only a part of the message to be found. The rows follow what the reader does with
  // the value: LocalMode No still switches local mode on, and Telnet On counts as No.
  const Case cases[] = {
      {"InactivityTimeout abc", "is not a number: the door reads 0, which keeps its default"},
      {"InactivityTimeout -5", "is read as 5"},
      {"InactivityTimeout 300", ""},
      {"Node 70000", "is above 65535: the line is passed over"},
      {"MaximumDoorTime sixty", "sets no limit of its own"},
      {"Charset EBCDIC", "is not CP437, UTF8 or Auto"},
      {"Charset utf-8", ""},
      {"PlayerName Nickname", "is not RealName or Alias"},
      {"PlayerName alias", ""},
      {"Telnet On", "the door reads it as No"},
      {"Telnet yes", ""},
      {"LocalMode No", "takes no value: \"No\" is ignored and the line switches the setting on"},
      {"DisableLogging", ""},
      {"CustomFileLine Nickname", "is not a line type"},
      {"ChatUserColour bright purple on blue", "not a colour (purple)"},
      {"ChatUserColour bright white on blue", ""},
      {"MondayPagingHours 9:00 25:00", "is not a start and an end time"},
      {"MondayPagingHours nine to five", "has no times: the door reads 0:00 to 0:00"},
      {"MondayPagingHours 9:00 17:30", ""},
      {"SysopName A name much longer than thirty-nine characters here", "keeps the first 39"},
      {"LogFileName", "has no value"},
      {"PortAddress xyz", "is not a hex number"},
      {"Unknown 3", ""},  // unknown keywords are reported on their own
  };
  for (const Case& c : cases) {
    // The comment in front puts the tested line second, which shows that lines count from 1 and
    // that comments are counted. The comment behind it must not be taken as part of the value.
    const std::string text = std::string("; comment\r\n") + c.line + "   ; why\r\n";
    const std::vector<door::ConfigProblem> problems = door::config_problems(text);
    if (*c.says == '\0') {
      // The text after << is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(problems.empty()) << c.line << ": " << problems.front().what;
      continue;
    }
    // An ASSERT, because the lines below index the first problem; when the count is wrong the test
    // stops here and the remaining rows are not tried.
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_EQ(problems[0].line, 2) << c.line;
    // The keyword is reported as it was written. For a line without a blank, find gives npos and
    // substr then takes the whole line.
    EXPECT_EQ(problems[0].keyword, std::string(c.line).substr(0, std::string(c.line).find(' ')));
    EXPECT_NE(problems[0].what.find(c.says), std::string::npos)
        << c.line << ": " << problems[0].what;
  }
  // The line is 309 characters long, over the 256 that count, and what is left of the value is
  // still over the 78 that the field keeps, so each limit is reported separately.
  const std::string long_line = "HomePage " + std::string(300, 'x');
  EXPECT_EQ(door::config_problems(long_line).size(), 2u) << "too long for a line and for the field";
}
