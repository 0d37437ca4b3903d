// The league's pure file layer: the ISO week of UTC seconds, addresses and their file names, the
// text helpers, league.cfg with its numbered problems, and league.dat written and read back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "ftn_address.h"
#include "league_config.h"
#include "league_dat.h"
#include "league_text.h"
#include "league_week.h"

using namespace league;

// The league week is the door's: Sunday 00:00 to Sunday 00:00 of the board's local time, named by
// its Sunday's date.
TEST(LeagueWeek, TheGamesWeekByLocalTime) {
  struct Case {
    const char* zone;
    std::int64_t calendar_s;
    const char* week;
  };
  // The second and third rows are one second apart and land in different weeks, so a week includes
  // its first second and excludes its end. The zone rows show one instant falling in two weeks:
  // 1704585600 is Sunday 00:00 in UTC but Saturday 19:00 in New York, whose week turns 18000 s
  // later. Auckland is 13 hours ahead in January, so Saturday 12:00 UTC is Sunday 01:00 there.
  const Case cases[] = {
      {"UTC", 0, "1969-12-28"},                        // Thursday 1970-01-01
      {"UTC", 1704585599, "2023-12-31"},               // Saturday 2024-01-06 23:59:59
      {"UTC", 1704585600, "2024-01-07"},               // Sunday 2024-01-07 00:00:00
      {"UTC", 1704888000, "2024-01-07"},               // Wednesday 2024-01-10
      {"UTC", 1735430400, "2024-12-29"},               // Sunday 2024-12-29: over the new year
      {"America/New_York", 1704585600, "2023-12-31"},  // still Saturday evening there
      {"America/New_York", 1704603600, "2024-01-07"},  // 05:00 UTC is midnight there
      {"Pacific/Auckland", 1704542400, "2024-01-07"},  // Saturday 12:00 UTC is Sunday there
  };
  for (const Case& c : cases) {
    // TZ belongs to the whole process, and tzset makes the C library take up the new value, so
    // both calls come before the conversion to local time.
    setenv("TZ", c.zone, 1);
    tzset();
    const LeagueWeek week = local_week_of(c.calendar_s);
    EXPECT_EQ(format_week(week), c.week) << c.zone << " " << c.calendar_s;
    EXPECT_EQ(week_from_index(week_index(week)), week);
    EXPECT_LE(local_week_start_s(week), c.calendar_s);
    // The next start comes from the index and not from adding 604800 s, since a local week with a
    // clock change in it is an hour shorter or longer.
    EXPECT_GT(local_week_start_s(week_from_index(week_index(week) + 1)), c.calendar_s);
    EXPECT_EQ(parse_week(c.week), week);
  }
  // Later tests in this process would otherwise inherit Auckland's zone from the last row.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(week_index(*parse_week("2024-01-07")) - week_index(*parse_week("2023-12-31")), 1);
  // 13 January is a Saturday, the last day of its week, so it goes back six days to Sunday the
  // 7th.
  EXPECT_EQ(format_week(week_of_date(2024, 1, 13)), "2024-01-07");
  // A week is named by its Sunday's real date in full form: 2024-01-08 is a Monday, 30 February
  // and month 13 do not exist, and 2024-1-07 lacks a zero.
  for (const char* bad : {"2024-01-08", "2024-02-30", "2024-1-07", "2024W01", "", "2024-13-01"}) {
    EXPECT_FALSE(parse_week(bad)) << bad;
  }
  EXPECT_EQ(format_utc(1704888000), "2024-01-10 12:00:00");
  // 4 h 12 min 5 s loses its seconds; in the next line -180 loses its sign, and the hours are left
  // out when there are none.
  EXPECT_EQ(format_difference(4 * 3600 + 12 * 60 + 5), "4 h 12 min");
  EXPECT_EQ(format_difference(-180), "3 min");
}

TEST(LeagueAddress, TextAndFileNames) {
  const auto a = parse_address("21:1/100");
  ASSERT_TRUE(a);
  EXPECT_EQ(format_address(*a), "21:1/100");
  // The name is net and node as four hex digits each, without the zone: 1 gives 0001 and 100 gives
  // 0064. The next name is decimal and keeps the zone.
  EXPECT_EQ(bso_base_name(*a), "00010064");
  EXPECT_EQ(address_file_name(*a), "21-1-100");
  EXPECT_EQ(bso_base_name(*parse_address("2:65535/65535")), "ffffffff");
  // Refused are zone 0, a node above 65535, a missing node or net, a point (.2), spaces at either
  // end, letters, a minus sign and a path. Nothing is trimmed, so callers must pass the bare
  // address.
  for (const char* bad : {"0:1/1", "21:1/65536", "21:1", "21:1/1.2", "21:/1", " 21:1/1", "21:1/1 ",
                          "a:b/c", "21:1/-1", "../../x"}) {
    EXPECT_FALSE(parse_address(bad)) << bad;
  }
}

TEST(LeagueText, PrintableOrderCountsAndBase64) {
  // The explicit length is needed because the text holds a NUL, at which a plain literal would
  // end; 13 also takes in the literal's own closing NUL, which is dropped too. Of the escape
  // sequence only the ESC byte goes, so [2J stays as ordinary text.
  EXPECT_EQ(printable(std::string("A\x1b[2Jb\r\n\x7f\t\0c", 13)), "A[2Jbc");
  EXPECT_EQ(printable("J\x81rgen"), "J\x81rgen") << "CP437 letters are kept";
  // By bytes 'B' (0x42) sorts before 'a' (0x61), so this holds only if case is folded first.
  EXPECT_LT(compare_names("alice", "Bob"), 0);
  EXPECT_LT(compare_names("BOB", "bob"), 0) << "equal without case: the bytes decide";
  EXPECT_EQ(compare_folded("BOB", "bob"), 0);
  EXPECT_LT(compare_names("Bo", "bob"), 0);
  EXPECT_EQ(thousands(48210), "48,210");
  EXPECT_EQ(thousands(1234567), "1,234,567");
  EXPECT_EQ(thousands(999), "999");
  // 11, 12, 13 and 112 take th although they end in 1, 2 or 3, so the last two digits have to be
  // looked at before the last one; 21 and 101 go by the last digit.
  const std::pair<std::uint32_t, const char*> ordinals[] = {
      {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},  {12, "12th"},
      {13, "13th"}, {21, "21st"}, {31, "31st"}, {112, "112th"}, {101, "101st"}};
  for (const auto& [n, text] : ordinals) {
    EXPECT_EQ(ordinal(n), text);
  }
  EXPECT_EQ(rank_phrase(31, 48210, 117), "31st of 48,210 players on 117 boards");
  EXPECT_EQ(rank_phrase(1, 1, 1), "1st of 1 player on 1 board");
  // Lengths 0 to 4 leave each remainder of a division by 3, and so each amount of padding; the
  // last sample carries a NUL and a byte above 127 through.
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\0\xff\x10", 3)}) {
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
  }
  EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
  // In order: a length that is no multiple of four, a character outside the alphabet, data after
  // padding, three padding signs, and padding in the middle.
  for (const char* bad : {"Zm9", "Zm9v!A==", "Zg=a", "Z===", "Zg==Zg=="}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
}

namespace {

constexpr char kKey[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

std::string node_config(const std::string& extra = "") {
  return std::string(
             "; sample\nRole node\nLeague TTL\nAddress 21:1/101\nBBSName The Second BBS\n") +
         "KeyFile keys/node.key\nInbound /var/spool/in\nOutbound out\nHub 21:1/100 " + kKey + "\n" +
         extra;
}

}  // namespace

TEST(LeagueConfig, ReadsANodeAndAHub) {
  const ParsedConfig node = parse_league_config(node_config(), "/bbs/league");
  // problems[0] is read only when the assertion fails, and then the list has an entry.
  ASSERT_TRUE(node.problems.empty()) << node.problems[0].message;
  const LeagueConfig& c = node.config;
  EXPECT_EQ(c.role, Role::Node);
  EXPECT_EQ(c.league, "TTL");
  EXPECT_EQ(format_address(c.address), "21:1/101");
  EXPECT_EQ(c.bbs_name, "The Second BBS");
  // A relative path is joined to the directory given as the second argument; the absolute Inbound
  // below is kept as written.
  EXPECT_EQ(c.key_file, "/bbs/league/keys/node.key");
  EXPECT_EQ(c.inbound, "/var/spool/in");
  EXPECT_EQ(c.outbound, "/bbs/league/out");
  EXPECT_EQ(c.door_dir, "/bbs/league") << "DoorDir defaults to the directory of league.cfg";
  EXPECT_FALSE(c.has_door_dir);
  ASSERT_TRUE(c.hub);
  // The Hub line carries the key as base64 text, while the config holds its 32 decoded bytes.
  EXPECT_EQ(c.hub->public_key, std::string(32, '\0'));

  const std::string hub_text = std::string("role HUB\r\nleague TTL\r\naddress 21:1/100\r\n") +
                               "bbsname Hub\r\nkeyfile k\r\ninbound i\r\noutbound o\r\n" +
                               "doordir /bbs/door\r\nNode 21:1/101 " + kKey +
                               "   The Second BBS  \r\nNode 21:1/102 " + kKey + " Third\r\n";
  // Keywords here are in other cases, lines end in CR LF and a board name has spaces around it;
  // none of that may reach the parsed values. On a Node line the name is all that follows the key,
  // inner spaces included.
  const ParsedConfig hub = parse_league_config(hub_text, "/h");
  ASSERT_TRUE(hub.problems.empty()) << hub.problems[0].message;
  EXPECT_EQ(hub.config.role, Role::Hub);
  EXPECT_TRUE(hub.config.has_door_dir);
  ASSERT_EQ(hub.config.nodes.size(), 2u);
  EXPECT_EQ(hub.config.nodes[0].bbs_name, "The Second BBS");
  EXPECT_NE(find_member(hub.config, *parse_address("21:1/102")), nullptr);
  // An address without a Node line gives null, so callers must check the result.
  EXPECT_EQ(find_member(hub.config, *parse_address("21:1/103")), nullptr);
}

TEST(LeagueConfig, ReportsEachBadLineWithItsNumber) {
  struct Case {
    std::string extra;  // appended as line 10 onwards
    int line;
    const char* says;
  };
  // The second League and Role lines are reported as repeats, not for their bad values, so one
  // line yields one problem.
  const Case cases[] = {
      {"Colour blue\n", 10, "unknown keyword"},
      {"League Two Words\n", 10, "already given"},
      {"Role referee\n", 10, "already given"},
      {"DoorDir\n", 10, "missing"},
      {"Node 21:1/102 " + std::string(kKey) + " Third\n", 10, "belong in the hub"},
  };
  for (const Case& c : cases) {
    const ParsedConfig parsed = parse_league_config(node_config(c.extra), "/x");
    ASSERT_EQ(parsed.problems.size(), 1u) << c.extra;
    EXPECT_EQ(parsed.problems[0].line, c.line) << c.extra;
    EXPECT_NE(parsed.problems[0].message.find(c.says), std::string::npos)
        << parsed.problems[0].message;
  }
  // Problems in the lines themselves, each numbered where it stands.
  const std::string bad =
      "Role node\nLeague two words\nAddress 21:1\nBBSName \nKeyFile k\nInbound i\nOutbound o\n"
      "Hub 21:1/100 notakey\n";
  const ParsedConfig parsed = parse_league_config(bad, "/x");
  std::vector<int> lines;
  for (const ConfigProblem& p : parsed.problems) {
    lines.push_back(p.line);
  }
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 8}));
  // Missing keywords are problems of the whole file (line 0).
  const ParsedConfig empty = parse_league_config("; nothing\n", "/x");
  // The count is exact, so making one more keyword mandatory changes it.
  EXPECT_EQ(empty.problems.size(), 7u);
  EXPECT_EQ(empty.problems[0].line, 0);
}

namespace {

// Builds one week's standings for board 21:1/101. sunday must be a date parse_week accepts, since
// the result is dereferenced unchecked. Bob stands in both top and own with the same rank and
// cents, and his worth below zero tests the sign in the file.
Standings week_of(const char* sunday, std::int64_t first_cents) {
  Standings s;
  s.league = "TTL";
  s.week = *parse_week(sunday);
  s.sequence = 77;
  s.updated_s = 1704888000;
  s.board = *parse_address("21:1/101");
  s.bbs_name = "Second\tBBS";  // a tab would break a line; it is dropped
  s.boards = 3;
  s.players = 48210;
  s.top.push_back({1, first_cents, *parse_address("21:1/100"), "Hub BBS", "Alice\x1b[5m"});
  s.top.push_back({2, -50, *parse_address("21:1/101"), "Second", "Bob"});
  s.own.push_back({2, -50, "Bob"});
  s.members = {{*parse_address("21:1/100"), "Hub BBS"}, {*parse_address("21:1/101"), "Second"}};
  return s;
}

}  // namespace

TEST(LeagueDat, WritesAndReadsBackAndSeesDamage) {
  LeagueFile file;
  install_week(file, week_of("2024-01-07", 123456), *parse_week("2024-01-07"));
  // The older week goes in second and must end up behind the newer one, not at the front as the
  // latest arrival.
  install_week(file, week_of("2023-12-31", 99), *parse_week("2024-01-07"));
  const std::string text = format_league_dat(file);
  std::string error;
  const auto back = parse_league_dat(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->bbs_name, "SecondBBS");
  ASSERT_EQ(back->weeks.size(), 2u);
  EXPECT_EQ(format_week(back->weeks[0].week), "2024-01-07") << "newest first";
  const Standings& s = back->weeks[0];
  EXPECT_EQ(s.top[0].name, "Alice[5m") << "control bytes never reach league.dat";
  EXPECT_EQ(s.top[1].cents, -50);
  EXPECT_EQ(s.players, 48210u);
  ASSERT_NE(find_own(s, "Bob"), nullptr);
  EXPECT_EQ(find_own(s, "Bob")->rank, 2u);
  // Own players are looked up with case, so Bob and bob are two players.
  EXPECT_EQ(find_own(s, "bob"), nullptr);
  EXPECT_EQ(back->week(*parse_week("2023-12-31"))->top[0].cents, 99);
  EXPECT_EQ(back->members.size(), 2u);

  // Cut short anywhere, or with a line changed, it is damaged, never half-read.
  for (std::size_t cut = 0; cut < text.size(); cut += 7) {
    EXPECT_FALSE(parse_league_dat(text.substr(0, cut), nullptr)) << cut;
  }
  // The edits are a changed number on the End line, a word where a number belongs, a Monday as the
  // week, and a missing row. The last leaves the remaining lines well formed, so the loss shows
  // only against what the rest of the file records.
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"End\t2\t2", "End\t2\t3"},
                                                        {"48210\t2\t1", "many\t2\t1"},
                                                        {"Week\t2024-01-07", "Week\t2024-01-08"},
                                                        {"Own\t2\t-50\tBob\n", ""}}) {
    std::string edited = text;
    // The first match is the one changed. If the format no longer held the text, find would give
    // npos and replace would throw, so an outdated pattern cannot pass unnoticed.
    edited.replace(edited.find(from), from.size(), to);
    EXPECT_FALSE(parse_league_dat(edited, nullptr)) << from;
  }
}

// League.dat keeps last week whole, and each finished week's top ten for a year before that.
TEST(LeagueDat, KeepsAYearOfFinishedWeeks) {
  LeagueFile file;
  const std::int64_t first = week_index(*parse_week("2023-01-01"));
  // Sixty weeks are installed, each as the current one at its time. 2 + 52 = 54 remain, so the six
  // oldest have fallen off and the last entry is week first + 6.
  for (std::int64_t w = first; w < first + 60; ++w) {
    Standings s = week_of("2023-01-01", 1000 + w);
    // week_of takes a date, so it gets a fixed Sunday, and the real week is set here from the
    // index.
    s.week = week_from_index(w);
    install_week(file, s, s.week);
  }
  const LeagueWeek now = week_from_index(first + 59);
  ASSERT_EQ(file.weeks.size(), 2u + kHistoryWeeks) << "this week, last week and 52 before";
  EXPECT_EQ(file.weeks.front().week, now);
  EXPECT_EQ(file.weeks.back().week, week_from_index(first + 59 - 1 - kHistoryWeeks));
  EXPECT_FALSE(file.weeks[1].own.empty()) << "last week keeps the board's own ranks";
  EXPECT_TRUE(file.weeks[2].own.empty()) << "older weeks keep their top ten only";
  EXPECT_EQ(file.weeks[2].top.size(), 2u);
  // A week stripped of its own rows must still be a valid part of the file.
  EXPECT_TRUE(parse_league_dat(format_league_dat(file), nullptr));
}

// The sample that ships in data/ reads cleanly except for the key a sysop must fill in.
TEST(LeagueConfig, TheSampleNeedsOnlyTheHubsKey) {
  const ParsedConfig parsed = read_league_config(TROTT_SAMPLE_LEAGUE_CFG);
  ASSERT_EQ(parsed.problems.size(), 1u);
  EXPECT_NE(parsed.problems[0].message.find("public key"), std::string::npos);
  // The values of good lines are filled in even though a problem was reported, so callers must
  // look at problems before using the config.
  EXPECT_EQ(parsed.config.bbs_name, "The Second Furlong BBS");
}
