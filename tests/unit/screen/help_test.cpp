// The help viewer: finding a topic by its exact name, wrapping at blanks, paging, closing at the
// topic's end or at post time, and what it does with a missing file or a word wider than its
// window.
#include "screen/help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "crowd/crowd.h"
#include "play_day_fixture.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// The window used below: text columns 11 to 30 (20 wide), text rows 6 to 9.
constexpr int kLeft = 10, kTop = 5, kRight = 31, kBottom = 10;

void write_help(const char* text) {
  std::FILE* out = std::fopen("online.hlp", "wb");
  std::fputs(text, out);
  std::fclose(out);
}

constexpr char kFile[] =
    "~WRAP\r\n"
    "The quick brown fox jumps over the lazy dog again and again\r\n"
    "Page two line\r\n"
    "~FOUR LINES\r\n"
    "one\r\ntwo\r\nthree\r\nfour\r\n"
    "~BETTING INFORMATION\r\n"
    "longer name\r\n"
    "~LONG WORD\r\n"
    "Supercalifragilisticexpialidocious\r\n"
    "~LAST\r\n"
    "a\r\nb\r\nc\r\nd\r\n";

// Shows topic and ends the session by a hang-up after_ms, leaving the page on the screen.
void show_until_hang_up(test::Harness& h, const char* topic, std::int64_t after_ms) {
  h.hang_up_at(h.now_ms() + after_ms);
  h.run([topic] { Help(topic, 0, kLeft, kTop, kRight, kBottom); });
}

std::string text_row(const test::Harness& h, int row) {
  return h.text_at(row, kLeft + 1, 20);
}

}  // namespace

TEST(Help, WrapsAtBlanksAndPages) {
  test::Harness h;
  write_help(kFile);
  show_until_hang_up(h, "WRAP", 2000);
  EXPECT_EQ(text_row(h, 6), "The quick brown fox ");
  EXPECT_EQ(text_row(h, 7), "jumps over the lazy ");
  // 19 characters and the CR fill the row before the LF is read: the last word goes on.
  EXPECT_EQ(text_row(h, 8), "dog again and       ");
  EXPECT_EQ(text_row(h, 9), "again               ");
  EXPECT_EQ(h.text_at(kBottom, (kRight - kLeft + 1) / 2 + kLeft - 8, 16), "[Press Any Key!]");
  EXPECT_EQ(h.attr_at(kBottom, (kRight - kLeft + 1) / 2 + kLeft - 8), 0xCE);
  EXPECT_EQ(h.attr_at(6, kLeft + 1), 0x4F);
  EXPECT_TRUE(h.screen_shows(" HELP! "));

  h.new_session();
  h.type_when("jumps over", "x");
  show_until_hang_up(h, "WRAP", 4000);
  EXPECT_EQ(text_row(h, 6), "Page two line       ");
  EXPECT_EQ(text_row(h, 7), std::string(20, ' '));
}

TEST(Help, ClosesAtTheTopicsEndWithoutAnEmptyPage) {
  for (const char* topic : {"FOUR LINES", "LAST"}) {
    test::Harness h;
    write_help(kFile);
    h.type_at(500, "x");  // one key only: a second page would wait for ever
    EXPECT_EQ(h.run([topic] { Help(topic, 0, kLeft, kTop, kRight, kBottom); }), -1) << topic;
    EXPECT_FALSE(h.screen_shows("[Press Any Key!]")) << topic << " window removed";
  }
}

TEST(Help, TopicNamesMatchExactly) {
  for (const char* topic : {"wrap", "Wrap", "WRA", "BETTING INFO", "NO SUCH TOPIC"}) {
    test::Harness h;
    write_help(kFile);
    const auto start_ms = h.now_ms();
    EXPECT_EQ(h.run([topic] { Help(topic, 0, kLeft, kTop, kRight, kBottom); }), -1) << topic;
    EXPECT_LT(h.now_ms() - start_ms, 100) << topic << ": a missing topic waits for nothing";
    EXPECT_FALSE(h.screen_shows("HELP!")) << topic;
  }
}

TEST(Help, AWordWiderThanTheWindowIsCutInsteadOfStuck) {
  test::Harness h;
  write_help(kFile);
  show_until_hang_up(h, "LONG WORD", 2000);
  EXPECT_EQ(text_row(h, 6), "Supercalifragilistic");
  EXPECT_EQ(text_row(h, 7), "expialidocious      ");
  h.new_session();
  h.type_at(500, "x");
  EXPECT_EQ(h.run([] { Help("LONG WORD", 0, kLeft, kTop, kRight, kBottom); }), -1);
}

TEST(Help, MissingHelpFileEndsTheSession) {
  test::Harness h;
  EXPECT_EQ(h.run([] { Help("WRAP", 0, kLeft, kTop, kRight, kBottom); }), 5);
  EXPECT_TRUE(h.screen_shows("Function Help was unable to open the file")) << h.screen_dump();
  EXPECT_TRUE(h.screen_shows("online.hlp")) << h.screen_dump();
}

TEST(Help, PostTimeClosesTheViewerInPlay) {
  test::Harness h;
  write_help(kFile);
  DayDat = DayData{};
  DayDat.ToPostTime = 5;
  HorsesThisRace = 0;
  ClockSpeed = 1;
  restart_post_time_clock();
  restart_crowd_schedule();
  EXPECT_EQ(h.run([] { Help("WRAP", 255, kLeft, kTop, kRight, kBottom); }), -1);
  EXPECT_EQ(DayDat.ToPostTime, 0);
  EXPECT_FALSE(h.screen_shows("[Press Any Key!]"));
}

// While the viewer waits during play the post-time clock runs and the crowd bets; from the play
// screens (1) the odds column follows the bets, from the racing form (255) it is left alone.
// Outside play (0) nothing moves. The window leaves the odds column (columns 72 to 75) uncovered.
TEST(Help, ClockAndCrowdRunUnderTheViewerInPlay) {
  struct Case {
    std::uint8_t in_play_loop;
    bool runs;
    bool redraws_odds;
  };
  const Case cases[] = {{0, false, false}, {1, true, true}, {255, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "in_play_loop " << int{c.in_play_loop});
    test::Harness h;
    write_help(kFile);
    play_day::set_up_day();
    DayDat.ToPostTime = 240;
    std::memset(SpectatorPerceptionFactor, 50, sizeof SpectatorPerceptionFactor);
    h.type_at(70000, "x");  // the topic has one page: the key closes it
    EXPECT_EQ(h.run([&] { Help("FOUR LINES", c.in_play_loop, kLeft, kTop, kRight, kBottom); }), -1);
    const std::uint32_t per_second = DayDat.SpectatorBetsToMake / 240;
    if (!c.runs) {
      EXPECT_EQ(+DayDat.ToPostTime, 240);
      EXPECT_EQ(+DayDat.SpectatorBetsMade, 0u);
      EXPECT_EQ(+DayDat.TotalBets_Win, 0u);
    } else {
      EXPECT_NEAR(+DayDat.ToPostTime, 170, 2) << "one clock second per real second";
      EXPECT_GE(+DayDat.SpectatorBetsMade, 31 * per_second) << "the batches at 210 and 180";
      EXPECT_GT(DayDat.TotalBets_Win + DayDat.TotalBets_Place + DayDat.TotalBets_Show, 0u);
    }
    std::string odds;
    for (int slot = 0; slot < 8; ++slot) {
      char text[5];
      odds_text(DayDat.TotalBets_Win, DayDat.Win[slot], text);
      odds += text;
    }
    std::string shown;
    for (int row = 5; row < 13; ++row) {
      shown += h.text_at(row, 72, 4);
    }
    EXPECT_EQ(shown, c.redraws_odds ? odds : std::string(32, ' '));
  }
}

// Each first-time topic shows once, in its window, and is remembered in the bit of NewbieHelp that
// player.dat has always kept for it; a topic already seen shows nothing and changes no bit.
TEST(Help, FirstTimeTopicsShowOnceAndKeepTheirBits) {
  struct Case {
    FirstHelp topic;
    const char* header;
    std::uint8_t bit;
    int text_row, text_column;  // where the topic's first line lands: inside its window
  };
  const Case cases[] = {
      {FirstHelp::RaceScreen, "FIRST HELP", 0x01, 6, 11},
      {FirstHelp::BettingMenu, "FIRST BETTING MENU", 0x02, 14, 9},
      {FirstHelp::Bet, "FIRST BET", 0x04, 7, 27},
      {FirstHelp::Clock, "FIRST CLOCK", 0x08, 2, 31},
      {FirstHelp::ViewForm, "FIRST VIEW FORM", 0x10, 19, 11},
      {FirstHelp::ViewHorse, "FIRST VIEW HORSE", 0x20, 16, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    test::Harness h;
    play_day::set_up_day();
    write_help((std::string("~") + c.header + "\r\nSeen once\r\n").c_str());
    PDat.NewbieHelp = static_cast<std::uint8_t>(~c.bit);
    h.type_when("Seen once", "x");
    bool in_its_window = false;
    h.watch([&] { in_its_window |= h.text_at(c.text_row, c.text_column, 9) == "Seen once"; });
    h.run([&c] { first_time_help(c.topic); });
    EXPECT_EQ(+PDat.NewbieHelp, 0xFF);
    EXPECT_TRUE(in_its_window);
    h.clear_wire();
    h.run([&c] { first_time_help(c.topic); });
    EXPECT_EQ(h.wire().find("Seen once"), std::string::npos) << "shown a second time";
    EXPECT_EQ(+PDat.NewbieHelp, 0xFF);
  }
}
