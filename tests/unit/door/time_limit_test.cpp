// The caller's time limit: the drop file's minutes or MaximumDoorTime, whichever is shorter,
// counted from the start of the session; a warning on the caller's bottom row two minutes before
// the end, then the end through the exit path, in the door alone and in a racing day.
#include <gtest/gtest.h>

#include "door.h"
#include "dropfile.h"
#include "play_day_fixture.h"
#include "session.h"
#include "session/play_loop.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/state.h"
#include "support/harness.h"

namespace {

struct Case {
  int timelimit_min;
  int maxtime_min;
  std::int64_t ends_at_ms;  // 0 = no end within the test
};

TEST(TimeLimit, WarnsThenEnds) {
  const Case cases[] = {
      {3, 0, 180000}, {0, 4, 240000}, {10, 3, 180000}, {3, 10, 180000}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timelimit_min << " / " << c.maxtime_min);
    test::Harness h;
    od_control.user_timelimit = c.timelimit_min;
    od_control.od_maxtime = c.maxtime_min;
    od_control.user_screen_length = 25;
    bool warned_early = false;
    bool warned = false;
    const int code = h.run([&] {
      for (int s = 0; s < 300; ++s) {
        od_sleep(1000);
        const bool shows = h.row_text(25).find("Your time is almost up") != std::string::npos;
        if (shows && c.ends_at_ms > 0 && h.now_ms() < c.ends_at_ms - 120000) {
          warned_early = true;
        }
        warned = warned || shows;
      }
    });
    EXPECT_FALSE(warned_early);
    if (c.ends_at_ms == 0) {
      EXPECT_EQ(code, -1);
      EXPECT_FALSE(warned);
    } else {
      EXPECT_EQ(code, 3);
      EXPECT_TRUE(warned);
      EXPECT_TRUE(h.screen_shows("Your time is up for this call."));
      EXPECT_GE(h.now_ms(), c.ends_at_ms);
      EXPECT_LT(h.now_ms(), c.ends_at_ms + 2000);
    }
  }
}

// The limit counts from the start of the session, keys or no keys: a caller who types all the time
// gets the warning two minutes before the end, with the minutes left, in white on red on the
// bottom row, and then the end, with errorlevel 3 and the session-end hook run once.
TEST(TimeLimit, CountsFromTheStartWhileTheCallerTypes) {
  struct Limit {
    int timelimit_min;
    int maxtime_min;
    std::int64_t ends_at_ms;
    std::int64_t warns_at_ms;
    const char* warning;
  };
  const Limit limits[] = {
      {5, 0, 300000, 180000, " Your time is almost up: 2 minutes left. "},
      {0, 4, 240000, 120000, " Your time is almost up: 2 minutes left. "},
      {1, 0, 60000, 0, " Your time is almost up: 1 minute left. "},
  };
  for (const Limit& c : limits) {
    SCOPED_TRACE(testing::Message() << c.timelimit_min << " / " << c.maxtime_min);
    test::Harness h;
    od_control.user_timelimit = c.timelimit_min;
    od_control.od_maxtime = c.maxtime_min;
    od_control.user_screen_length = 25;  // a 25-row caller: the warning stands on row 25
    static int hook_calls;
    hook_calls = 0;
    od_control.od_before_exit = [] { ++hook_calls; };
    for (std::int64_t at_ms = 5000; at_ms < c.ends_at_ms + 60000; at_ms += 5000) {
      h.type_at(at_ms, "k");
    }
    std::int64_t warned_at_ms = -1;
    std::string warning;
    std::uint8_t warning_attr = 0;
    h.watch([&] {
      if (warned_at_ms < 0 && h.row_text(25).find("Your time is almost up") != std::string::npos) {
        warned_at_ms = h.now_ms();
        warning = h.text_at(25, 1, static_cast<int>(std::string(c.warning).size()));
        warning_attr = h.attr_at(25, 2);
      }
    });
    int keys = 0;
    const int code = h.run([&] {
      for (;;) {
        if (od_get_key(TRUE) == 'k') {
          ++keys;
        }
      }
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_GE(keys, static_cast<int>(c.ends_at_ms / 5000) - 1) << "the keys were read";
    EXPECT_GE(h.now_ms(), c.ends_at_ms);
    EXPECT_LT(h.now_ms(), c.ends_at_ms + 1000) << "the end comes on time";
    EXPECT_GE(warned_at_ms, c.warns_at_ms);
    EXPECT_LE(warned_at_ms, c.warns_at_ms + 1000) << "the warning comes on time";
    EXPECT_EQ(warning, c.warning);
    EXPECT_EQ(warning_attr, 0x4F);
    EXPECT_TRUE(h.screen_shows("Your time is up for this call."));
  }
}

// The minutes the BBS's drop file allows end a racing day like any other way out: the warning on
// the bottom row, the caller told why, errorlevel 3, and the day saved where it stood by the
// session-end hook, so that the next call resumes it.
TEST(TimeLimit, DropFileMinutesEndTheRacingDayWhichResumes) {
  test::Harness h;
  play_day::set_up_day();
  h.run([] {
    SaveDayDat();
    LoadDayDat();  // the day as the login finds it
  });
  door::apply_dropfile(
      door::parse_door32_sys("0\n0\n38400\nTrack BBS\n1\nTest Player\nTester\n10\n3\n1\n1\n"),
      od_control);
  ASSERT_EQ(od_control.user_timelimit, 3);
  od_control.od_before_exit = FinalFunction;
  // DOOR32.SYS gives no screen length, so the caller is taken to have 24 rows: the bottom one
  // is 24.
  std::int64_t warned_at_ms = -1;
  h.watch([&] {
    if (warned_at_ms < 0 &&
        h.row_text(24).find("Your time is almost up: 2 minutes left.") != std::string::npos) {
      warned_at_ms = h.now_ms();
    }
  });
  EXPECT_EQ(h.run(playloop), 3);
  EXPECT_GE(warned_at_ms, 60000);
  EXPECT_LE(warned_at_ms, 61000);
  EXPECT_NE(h.wire().find("Your time is up for this call."), std::string::npos)
      << "the caller is told why the call ends";
  const std::int32_t left = DayDat.ToPostTime;
  EXPECT_GT(left, 50);
  EXPECT_LT(left, 70) << "three minutes of the betting clock ran";

  h.new_session();
  DayDat = {};
  ASSERT_EQ(h.run([] { LoadDayDat(); }), -1);
  EXPECT_EQ(+DayDat.ToPostTime, left) << "the day file holds the clock where it stood";
  EXPECT_EQ(+DayDat.RacesCompleted, 0);
  EXPECT_GT(+DayDat.SpectatorBetsMade, 0u);
}

}  // namespace

namespace {

// A caller whose terminal is 24 rows high (the drop file says so) sees the warning on row 24,
// without a scroll; one of 25 rows keeps it on row 25.
TEST(TimeLimit, WarningStandsOnTheCallersBottomRow) {
  for (const int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    test::Harness h;
    od_control.user_timelimit = 3;
    od_control.user_screen_length = rows;
    std::string bottom;
    std::string below;
    h.run([&] {
      od_set_cursor(1, 1);
      od_printf("race screen");
      while (h.now_ms() < 61000 + 500) {
        od_sleep(1000);
      }
      bottom = h.row_text(rows);
      below = rows < 25 ? h.row_text(25) : "";
    });
    EXPECT_NE(bottom.find("Your time is almost up: 2 minutes left."), std::string::npos)
        << h.screen_dump();
    EXPECT_EQ(below, "");
    EXPECT_EQ(h.text_at(1, 1, 11), "race screen") << "the warning must not scroll the screen";
  }
}

// A screen cleared after the warning (the next screen of the game) does not lose it: it stands
// again on the bottom row at the next pass, with the minutes left then.
TEST(TimeLimit, WarningComesBackAfterAClearScreen) {
  test::Harness h;
  od_control.user_timelimit = 3;
  od_control.user_screen_length = 25;
  std::string before_clear;
  std::string after_clear;
  h.run([&] {
    while (h.now_ms() < 61000 + 500) {
      od_sleep(1000);
    }
    before_clear = h.row_text(25);
    od_clr_scr();
    od_printf("next screen");
    od_sleep(1000);
    after_clear = h.row_text(25);
  });
  EXPECT_NE(before_clear.find("Your time is almost up: 2 minutes left."), std::string::npos);
  EXPECT_NE(after_clear.find("Your time is almost up:"), std::string::npos) << h.screen_dump();
  EXPECT_EQ(h.text_at(1, 1, 11), "next screen");
}

}  // namespace

// The log says the minutes the session will really allow, and where they come from: ENiGMA½'s
// DOOR.SYS says 256 for every caller, so MaximumDoorTime is what ends such a call.
TEST(TimeLimit, LogSaysTheMinutesReallyAllowed) {
  struct Allowed {
    int drop_file;
    int maximum_door_time;
    int minutes;
    const char* text;
  };
  const Allowed cases[] = {
      {256, 60, 60, "60 minutes allowed (MaximumDoorTime; the drop file gives 256)"},
      {45, 60, 45, "45 minutes allowed (by the drop file)"},
      {0, 30, 30, "30 minutes allowed (MaximumDoorTime; the drop file sets no limit)"},
      {1, 0, 1, "1 minute allowed (by the drop file)"},
      {0, 0, 0, "no time limit (the drop file sets none, nor does MaximumDoorTime)"},
  };
  for (const Allowed& c : cases) {
    EXPECT_EQ(door::allowed_minutes(c.drop_file, c.maximum_door_time), c.minutes);
    EXPECT_EQ(door::minutes_allowed_text(c.drop_file, c.maximum_door_time), c.text);
  }
}
