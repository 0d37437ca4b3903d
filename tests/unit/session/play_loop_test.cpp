// The play loop in the harness: the quit question, the race screen's menu keys, days resumed in
// the middle of betting, at post time and after the third race, and help pages that keep the
// clock and the crowd running.
#include "session/play_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "door.h"
#include "play_day_fixture.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "screen/race_screen.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

TEST(PlayLoop, QuitQuestionAnswersAndPostTime) {
  struct Case {
    const char* typed;
    std::int32_t to_post_time;
    char answer;
  };
  const Case cases[] = {{"xy", 200, 1}, {"Y", 200, 1}, {"n", 200, 0}, {"", 30, 0}};
  for (const Case& c : cases) {
    test::Harness h;
    play_day::set_up_day();
    DayDat.ToPostTime = c.to_post_time;
    h.type_when("to Quit for now (Y/N)?", c.typed);
    char answer = -1;
    h.run([&] { answer = QuitFunction(); });
    EXPECT_EQ(answer, c.answer) << c.typed;
    EXPECT_FALSE(h.screen_shows("Are you sure you want")) << "the window is removed";
    EXPECT_EQ(+DayDat.ToPostTime == 0, c.answer == 0 && c.to_post_time == 30);
  }
}

// Lower-case keys act; unknown keys do nothing; a confirmed quit keeps the clock for the next
// login.
TEST(PlayLoop, MenuKeysThenQuitKeepTheDayWhereItStood) {
  test::Harness h;
  play_day::set_up_day();
  h.type_when("[Odds]", "ffzfs");
  h.type_at(h.now_ms() + 5000, "q");
  h.type_when("to Quit for now (Y/N)?", "y");
  EXPECT_EQ(h.run(playloop), -1);
  EXPECT_EQ(Quit, 1);
  EXPECT_EQ(ClockSpeed, 4);
  EXPECT_EQ(+DayDat.RacesCompleted, 0);
  EXPECT_GT(+DayDat.ToPostTime, 0);
  EXPECT_LT(+DayDat.ToPostTime, 240);
  const std::int32_t left = DayDat.ToPostTime;
  const std::uint32_t made = DayDat.SpectatorBetsMade;

  // The next login of the day: the same clock less one second, the same pools, no new set-up.
  std::FILE* ticket = std::fopen(TicketPath, "wb");
  std::fclose(ticket);
  h.new_session();
  DayDat = {};
  ASSERT_EQ(LoadDayDat(), 0);
  EXPECT_EQ(+DayDat.ToPostTime, left);
  Quit = 0;
  restart_post_time_clock();
  restart_crowd_schedule();
  h.type_when("[Odds]", "q");
  h.type_when("to Quit for now (Y/N)?", "y");
  EXPECT_EQ(h.run(playloop), -1);
  EXPECT_LE(+DayDat.ToPostTime, left - 1);
  EXPECT_GE(+DayDat.SpectatorBetsMade, made);
  EXPECT_EQ(ClockSpeed, 1) << "a new race screen starts at speed 1";
  EXPECT_TRUE(std::filesystem::exists(TicketPath)) << "no set-up on re-entry";
}

TEST(PlayLoop, DayResumedMidBettingCatchesTheCrowdUp) {
  test::Harness h;
  play_day::set_up_day();
  DayDat.ToPostTime = 150;
  DayDat.SpectatorBetsToMake = 700 * 8;
  DayDat.SpectatorBetsMade = 0;
  DayDat.TotalBets_Win = DayDat.Win[2] = 5000;
  h.type_when("[Odds]", "q");
  h.type_when("to Quit for now (Y/N)?", "y");
  EXPECT_EQ(h.run(playloop), -1);
  const std::uint32_t rate = 700 * 8 / 240;
  EXPECT_GE(+DayDat.SpectatorBetsMade, 90 * rate);
  EXPECT_GE(+DayDat.Win[2], 5000u) << "the pools were kept";
  EXPECT_GT(+DayDat.TotalBets_Win, 5000u);
}

// A session that ended during the race comes back at post time: the race goes on with its saved
// start time and every runner gets it once in his history.
TEST(PlayLoop, DayResumedAtPostTimeRunsTheSavedRace) {
  test::Harness h;
  play_day::set_up_day();
  DayDat.ToPostTime = 240;
  SetHorsesInGate();
  DayDat.ToPostTime = 0;
  DayDat.RaceTime = static_cast<std::int32_t>(h.calendar_time() - 300);
  const std::int32_t started = DayDat.RaceTime;
  h.run([] { save_race_progress(RaceStage::Running); });
  h.type_when("Race:  2", "q");
  h.type_when("to Quit for now (Y/N)?", "y");
  EXPECT_EQ(h.run(playloop), -1);
  EXPECT_NE(h.wire().find("IT'S POST TIME!!!"), std::string::npos);
  EXPECT_EQ(+DayDat.RacesCompleted, 1);
  EXPECT_GT(+DayDat.ToPostTime, 0);
  for (int record = 0; record < 8; ++record) {
    const HorseData horse = play_day::read_horse(record);
    EXPECT_EQ(+horse.HorseHistory[0].RaceTime, started) << horse.Name;
    EXPECT_EQ(+horse.HorseHistory[1].RaceTime, 0) << horse.Name;
  }
}

// A session that ends after the race finished, while its results are up, comes back at post time:
// the race is not run again and no runner gets it twice in his history.
TEST(PlayLoop, SessionLostDuringTheResultsDoesNotRecordTheRaceTwice) {
  test::Harness h;
  play_day::set_up_day();
  SetHorsesInGate();
  for (int slot = 0; slot < 8; ++slot) {
    DayDat.FinishOrder[slot] = static_cast<std::int8_t>(8 - slot);  // the race has finished
  }
  DayDat.FinishCounter = 8;
  DayDat.ToPostTime = 0;
  DayDat.RaceTime = static_cast<std::int32_t>(h.calendar_time() - 120);
  const std::int32_t started = DayDat.RaceTime;
  h.run([] { save_race_progress(RaceStage::Running); });
  od_control.od_before_exit = FinalFunction;
  h.hang_up_at(h.now_ms() + 30000);  // post time box, start pause, then the results box
  h.run(playloop);
  ASSERT_EQ(+play_day::read_horse(7).HorseHistory[0].RaceTime, started);

  h.new_session();
  DayDat = {};
  ASSERT_EQ(LoadDayDat(), 0);
  ASSERT_EQ(+DayDat.ToPostTime, 0);
  ASSERT_EQ(+DayDat.RacesCompleted, 0);
  Quit = 0;
  h.type_when("Race:  2", "q");
  h.type_when("to Quit for now (Y/N)?", "y");
  EXPECT_EQ(h.run(playloop), -1);
  EXPECT_EQ(+DayDat.RacesCompleted, 1);
  for (int record = 0; record < 8; ++record) {
    const HorseData horse = play_day::read_horse(record);
    EXPECT_EQ(+horse.HorseHistory[0].RaceTime, started) << horse.Name;
    EXPECT_EQ(+horse.HorseHistory[0].FinishOrder, 8 - record) << horse.Name;
    EXPECT_EQ(+horse.HorseHistory[1].RaceTime, 0) << horse.Name << " has the race twice";
  }
  EXPECT_EQ(std::filesystem::file_size("topthree.dat"), sizeof(TopThreeData));
}

TEST(PlayLoop, DayWithNoInputRunsThreeRacesToTheClosingScreen) {
  test::Harness h;
  play_day::set_up_day();
  EXPECT_EQ(h.run(playloop), -1);
  EXPECT_EQ(+DayDat.RacesCompleted, 3);
  EXPECT_EQ(+DayDat.ToPostTime, -1);
  for (int record : {0, 12, 24}) {
    EXPECT_GT(+play_day::read_horse(record).HorseHistory[0].RaceTime, 0) << record;
  }
  // Further logins that day go straight to the closing screen.
  h.new_session();
  Quit = 0;
  h.clear_wire();
  EXPECT_EQ(h.run(playloop), -1);
  EXPECT_EQ(h.wire().find(" MAIN MENU "), std::string::npos);
  EXPECT_EQ(+DayDat.RacesCompleted, 3);
}

// A help page opened from the race screen, the betting menu or the racing form stays up for a
// hundred seconds: the post-time clock and the crowd's betting run on while it is shown, as on the
// race screen itself (the clock is charged by real seconds, so afterwards alone nothing would
// show).
TEST(PlayLoop, HelpPagesKeepTheClockAndTheCrowdRunning) {
  struct Case {
    const char* from;
    const char* topic;
    void (*open)(test::Harness&);
    const char* back;  // keys that lead back to the race screen once the page is closed
  };
  const Case cases[] = {
      {"the race screen", "CURRENT RACE INFO", [](test::Harness& h) { h.type_when("[Odds]", "h"); },
       ""},
      {"the betting menu", "BETTING INFO",
       [](test::Harness& h) {
         h.type_when("[Odds]", "b");
         h.type_when("R) Review the Bets", "h");
       },
       "q"},
      {"a horse's history", "RACING FORM",
       [](test::Harness& h) {
         h.type_when("[Odds]", "v");
         h.type_when("View Horses of which race", "1\r");
         h.type_when("View History of which", "1\r");
         h.type_when("Q) Quit            H) Help", "h");
       },
       "q\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    test::Harness h;
    play_day::set_up_day();
    std::FILE* help = std::fopen("online.hlp", "wb");
    std::fprintf(help, "~%s\r\nThe page under test.\r\n", c.topic);
    std::fclose(help);
    c.open(h);
    h.type_at(101000, "x");  // closes the page; the other pages of the set are not in the file
    h.type_at(102000, c.back);
    h.type_at(104000, "q");
    h.type_when("to Quit for now (Y/N)?", "y");
    // The day as it stood when the page was first seen and when it was last seen.
    DayData first{}, last{};
    bool seen = false;
    h.watch([&] {
      if (h.screen_shows("The page under test.")) {
        (seen ? last : first) = DayDat;
        seen = true;
      }
    });
    EXPECT_EQ(h.run(playloop), -1);
    ASSERT_TRUE(seen);
    EXPECT_LE(+last.ToPostTime, first.ToPostTime - 95) << "the clock ran under the page";
    EXPECT_GE(last.SpectatorBetsMade - first.SpectatorBetsMade,
              90 * (DayDat.SpectatorBetsToMake / 240))
        << "the crowd's batches were placed under the page";
    EXPECT_GT(+last.TotalBets_Win, +first.TotalBets_Win);
  }
}
