// The high-roller list: its record roles, the weekly order, the week's roll-over, damaged or held
// files, a save killed midway, and the two bulletins byte for byte.
#include "store/high_scores.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "data_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

using test::file_bytes;

std::vector<hscore> scores() {
  const std::string bytes = file_bytes("highscor.dat");
  std::vector<hscore> list(bytes.size() / sizeof(hscore));
  std::memcpy(list.data(), bytes.data(), list.size() * sizeof(hscore));
  return list;
}

// "name:worth" for each record, to compare whole lists at a glance.
std::vector<std::string> roles() {
  std::vector<std::string> out;
  for (const hscore& s : scores()) {
    // strnlen, because a stored name may fill its field with no closing zero. The cast drops the
    // cents: 12345.5 would show as 12345.
    out.push_back(std::string(s.Name, strnlen(s.Name, sizeof s.Name)) + ":" +
                  std::to_string(static_cast<long>(s.NetWorth)));
  }
  return out;
}

// UpdateHighScores takes the player from the global PDat and only the worth as an argument, so
// PDat is cleared and named first. A run that ends without the program exiting gives -1.
void update(test::Harness& h, const char* name, double worth) {
  PDat = PlayerData{};
  std::snprintf(PDat.Name, sizeof PDat.Name, "%s", name);
  EXPECT_EQ(h.run([worth] { UpdateHighScores(worth); }), -1) << name;
}

void write_scores(const std::vector<hscore>& list) {
  std::FILE* out = std::fopen("highscor.dat", "wb");
  std::fwrite(list.data(), sizeof(hscore), list.size(), out);
  std::fclose(out);
}

hscore entry(const char* name, double worth, std::int64_t when) {
  hscore s{};
  std::snprintf(s.Name, sizeof s.Name, "%s", name);
  s.LastTimePlayed = file_from_calendar(when);
  s.NetWorth = worth;
  return s;
}

}  // namespace

TEST(HighScores, FirstUpdateStartsTheList) {
  test::Harness h;
  update(h, "Jane", 1000.0);
  EXPECT_EQ(roles(), (std::vector<std::string>{"Jane:1000", ":0", "Jane:1000"}));
  // Record 1 starts at 1 * 48 = 48; comparing all its 48 bytes shows that the unused role is
  // wholly zero, not just nameless.
  EXPECT_EQ(std::string(48, '\0'), file_bytes("highscor.dat").substr(48, 48));
  EXPECT_EQ(calendar_from_file(scores()[2].LastTimePlayed), h.calendar_time());
}

TEST(HighScores, WeeklyListKeepsItsOrder) {
  test::Harness h;
  update(h, "Ann", 500.0);
  update(h, "Bob", 300.0);
  update(h, "Cy", 300.0);
  // Cy ties with Bob at 300 and goes behind him: a new amount is placed after equal ones already
  // there.
  EXPECT_EQ(roles(), (std::vector<std::string>{"Ann:500", ":0", "Ann:500", "Bob:300", "Cy:300"}));
  update(h, "Ann", 100.0);  // the weekly entry sinks; the all-time high stays
  EXPECT_EQ(roles(), (std::vector<std::string>{"Ann:500", ":0", "Bob:300", "Cy:300", "Ann:100"}));
  update(h, "cY", 900.0);  // the same player in another letter case
  // The name matches without regard to case, so Cy's entry is replaced instead of doubled and
  // takes the new spelling. 900 also beats Ann's 500, so record 0 changes hands.
  EXPECT_EQ(roles(), (std::vector<std::string>{"cY:900", ":0", "cY:900", "Bob:300", "Ann:100"}));
}

TEST(HighScores, OnlyEightWeeklyPlayersAreKept) {
  test::Harness h;
  for (int k = 0; k < 8; ++k) {
    update(h, ("P" + std::to_string(k)).c_str(), 1000.0 - 10 * k);
  }
  ASSERT_EQ(scores().size(), 10u);
  update(h, "Low", 1.0);
  EXPECT_EQ(scores().size(), 10u);
  EXPECT_EQ(roles().back(), "P7:930") << "the newcomer below the list is not listed";
  update(h, "High", 995.0);
  EXPECT_EQ(scores().size(), 10u);
  // 995 falls between P0's 1000 and P1's 990. Weekly entries start at record 2, so P0 is there and
  // High is at 3; P7 is pushed out, which leaves P6 last.
  EXPECT_EQ(roles()[3], "High:995");
  EXPECT_EQ(roles().back(), "P6:940");
}

TEST(HighScores, NewWeekKeepsLastWeeksLeader) {
  test::Harness h;
  update(h, "Ann", 800.0);
  update(h, "Bob", 1200.0);
  h.set_calendar_time(h.calendar_time() + 7 * 24 * 3600);
  update(h, "Cy", 50.0);
  // Bob led the old week and moves to record 1, the old weekly entries go, and Cy starts the new
  // list. Record 0 outlasts the week, as 50 does not beat 1200.
  EXPECT_EQ(roles(), (std::vector<std::string>{"Bob:1200", "Bob:1200", "Cy:50"}));
}

TEST(HighScores, DamagedFilesNeverCrash) {
  test::Harness h;
  // More than ten records: those past the tenth are ignored and dropped at the next save.
  std::vector<hscore> many;
  for (int k = 0; k < 14; ++k) {
    many.push_back(entry(("N" + std::to_string(k)).c_str(), 100.0 - k, h.calendar_time()));
  }
  write_scores(many);
  // N12 lies at record 12, past the tenth, so its stored 88 is not found and it enters as a
  // newcomer. At 500 it also beats N0's 100 for record 0.
  update(h, "N12", 500.0);
  EXPECT_EQ(scores().size(), 10u);
  EXPECT_EQ(roles()[0], "N12:500");
  EXPECT_EQ(roles()[2], "N12:500");
  // A name that fills its field without a terminator, and a partial record at the end.
  hscore unterminated = entry("", 10.0, h.calendar_time());
  std::memset(unterminated.Name, 'W', sizeof unterminated.Name);
  write_scores({entry("Top", 99.0, h.calendar_time()), hscore{}, unterminated});
  std::FILE* out = std::fopen("highscor.dat", "ab");
  std::fputs("partial", out);
  std::fclose(out);
  EXPECT_EQ(h.run(GenerateHighScoreText), -1);
  // The name column is 34 wide and pads without cutting, so a longer name must appear whole,
  // followed straight by the three spaces before the date.
  EXPECT_NE(file_bytes("highscor.asc").find(std::string(35, 'W') + "   "), std::string::npos);
  update(h, "Next", 5.0);
  EXPECT_EQ(scores().size(), 4u);
  // A single record: the weekly list still starts at record 2.
  write_scores({entry("Only", 99.0, h.calendar_time())});
  update(h, "Second", 5.0);
  EXPECT_EQ(roles(), (std::vector<std::string>{"Only:99", ":0", "Second:5"}));
}

TEST(HighScores, AListThatCannotBeHeldIsLeftAlone) {
  test::Harness h;
  write_scores(
      {entry("Keep", 700.0, h.calendar_time()), hscore{}, entry("Keep", 700.0, h.calendar_time())});
  const std::string before = file_bytes("highscor.dat");
  {
    test::Holder holder("highscor.dat", test::Release::Never);
    // 5000 beats the listed 700, so a save would have changed the file. The update must give up
    // and still return normally, as the helper expects -1.
    update(h, "Intruder", 5000.0);
  }
  EXPECT_EQ(file_bytes("highscor.dat"), before);
}

TEST(HighScores, KilledUpdateLeavesAWholeList) {
  test::Harness h;
  update(h, "Racer", 100.0);
  for (int round = 0; round < 10; ++round) {
    // Even k saves 200 and odd k saves 100, so successive saves differ, and after the kill either
    // amount is right.
    test::kill_while_saving(
        round, [&h](int k) { h.run([k] { UpdateHighScores(k % 2 == 0 ? 200.0 : 100.0); }); });
    const auto list = scores();
    ASSERT_EQ(file_bytes("highscor.dat").size(), 3 * sizeof(hscore)) << "round " << round;
    EXPECT_STREQ(list[2].Name, "Racer");
    EXPECT_TRUE(list[2].NetWorth == 100.0 || list[2].NetWorth == 200.0);
  }
}

TEST(HighScores, BulletinsByteForByte) {
  test::Harness h;  // starts on 10 January 2024 in UTC
  const std::int64_t now = h.calendar_time();
  write_scores({entry("Big Winner", 12345.5, now), entry("Last Leader", 2000.0, now - 7 * 86400),
                entry("Big Winner", 12345.5, now), entry("Second Guy", -50.25, now)});
  EXPECT_EQ(h.run(GenerateHighScoreText), -1);
  const std::string eq = " " + std::string(78, '=') + "\r\n\r";
  // Names are padded to 34 and amounts set flush right in 24: "$12,345.50" takes 14 spaces and
  // "$-50.25" takes 17. The minus stands after the dollar sign. Lines end in CR, LF and a further
  // CR.
  const std::string plain =
      "\r\n\rTrottarine Horse Racing\r\n\r"
      "HIGH ROLLERS LIST\r\n\r\r\n\r"
      "The Highest Roller of them All:\r\n\r"
      "Big Winner on 10-Jan-24 with $12,345.50\r\n\r\r\n\r"
      "Last Week's High Roller:\r\n\r"
      "Last Leader on 03-Jan-24 with $2,000.00\r\n\r\r\n\r"
      "     Name" +
      std::string(30, ' ') + "  Last Played" + std::string(14, ' ') + "Net Worth\r\n\r" + eq +
      "     Big Winner" + std::string(24, ' ') + "   10-Jan-24" + std::string(14, ' ') +
      "$12,345.50\r\n\r" + "     Second Guy" + std::string(24, ' ') + "   10-Jan-24" +
      std::string(17, ' ') + "$-50.25\r\n\r" + eq;
  EXPECT_EQ(file_bytes("highscor.asc"), plain);
  // The text and padding are those of the plain bulletin, since colour sequences take no columns;
  // the rules differ, being 78 bytes of 0xC4 instead of equals signs.
  const std::string ansi =
      "\x1b[2J\r\n\r\x1b[1;37;40mTrottarine Horse Racing\r\n\r"
      "HIGH ROLLERS LIST\r\n\r\r\n\r"
      "\x1b[0;36mThe Highest Roller of them All:\r\n\r"
      "\x1b[1;37mBig Winner on 10-Jan-24 with \x1b[32m$12,345.50\r\n\r\r\n\r"
      "\x1b[0;36mLast Week's High Roller:\r\n\r"
      "\x1b[1;37mLast Leader on 03-Jan-24 with \x1b[32m$2,000.00\r\n\r\r\n\r"
      "     \x1b[1;33mName" +
      std::string(30, ' ') + "\x1b[0;36m  Last Played\x1b[0;32m" + std::string(14, ' ') +
      "Net Worth\r\n\r \x1b[1;37m" + std::string(78, '\xC4') + "\r\n\r" +
      "     \x1b[1;33mBig Winner" + std::string(24, ' ') + "\x1b[0;36m   10-Jan-24\x1b[0;32m" +
      std::string(14, ' ') + "$12,345.50\r\n\r" + "     \x1b[1;33mSecond Guy" +
      std::string(24, ' ') + "\x1b[0;36m   10-Jan-24\x1b[0;32m" + std::string(17, ' ') +
      "$-50.25\r\n\r" + " \x1b[1;37;40m" + std::string(78, '\xC4') + "\r\n\r \x1b[0;37;40m";
  EXPECT_EQ(file_bytes("highscor.ans"), ansi);
}

TEST(HighScores, NoLastWeekSectionUntilARollOver) {
  test::Harness h;
  update(h, "Jane", 1000.0);
  EXPECT_EQ(h.run(GenerateHighScoreText), -1);
  const std::string plain = file_bytes("highscor.asc");
  // After a single update record 1 is still blank, so the heading is left out; the next check
  // makes sure the table after it is not lost with it.
  EXPECT_EQ(plain.find("Last Week's"), std::string::npos);
  EXPECT_NE(plain.find("     Name"), std::string::npos);
  EXPECT_NE(plain.find("Jane on 10-Jan-24 with $1,000.00"), std::string::npos);
}

TEST(HighScores, BulletinsNeedTheList) {
  test::Harness h;
  // There is no list yet. UpdateHighScores would start one, but the bulletin has nothing to print
  // and ends the program with code 5 and a message.
  EXPECT_EQ(h.run(GenerateHighScoreText), 5);
  EXPECT_TRUE(h.screen_shows("Function GenerateHighScoreText was unable to open the file"))
      << h.screen_dump();
  EXPECT_TRUE(h.screen_shows("highscor.dat"));
}

// A caller's name reaches the bulletins without its control bytes: an escape, a form feed or a bell
// in it would clear, recolour or ring the screen of the next caller who reads the list. The names
// keep their columns; highscor.dat keeps the name as it is, since it is the player's key.
TEST(HighScores, NamesReachTheBulletinsWithoutControlBytes) {
  test::Harness h;
  const std::int64_t now = h.calendar_time();
  const char* hostile = "Evil\x1b[2J\x0c\x07 Caller\x7f";
  write_scores({entry(hostile, 900.0, now), entry("Tab\tLast", 800.0, now - 7 * 86400),
                entry(hostile, 900.0, now)});
  EXPECT_EQ(h.run(GenerateHighScoreText), -1);
  const std::string plain = file_bytes("highscor.asc");
  const std::string ansi = file_bytes("highscor.ans");
  EXPECT_NE(plain.find("Evil[2J Caller on 10-Jan-24 with $900.00"), std::string::npos) << plain;
  EXPECT_NE(plain.find("TabLast on 03-Jan-24"), std::string::npos) << plain;
  // Without its four control bytes the name has 14 characters and gets 20 spaces. Padding before
  // removing them would give 16 and shift the date column left.
  EXPECT_NE(plain.find("     Evil[2J Caller" + std::string(34 - 14, ' ') + "   10-Jan-24"),
            std::string::npos)
      << plain;
  for (const char c : plain) {
    const auto u = static_cast<unsigned char>(c);
    // Plain char may be signed, so a byte from 0x80 up has to be made unsigned or it would compare
    // as below 0x20. The + prints the byte as a number.
    EXPECT_TRUE(u >= 0x20 ? u != 0x7F : (c == '\r' || c == '\n')) << "byte " << +u;
  }
  // The ANSI bulletin's own sequences stay; the one that clears the screen opens it, once.
  EXPECT_EQ(ansi.find("\x1b[2J"), 0u);
  EXPECT_EQ(ansi.find("\x1b[2J", 1), std::string::npos);
  EXPECT_EQ(ansi.find_first_of(std::string("\x0c\x07\x7f\t", 4)), std::string::npos);
  EXPECT_NE(ansi.find("\x1b[1;33mEvil[2J Caller"), std::string::npos);
  EXPECT_EQ(std::string(scores()[0].Name), hostile) << "the stored name is the player's key";
}
