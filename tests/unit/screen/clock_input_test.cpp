// The clock-running pass: the post-time clock at each speed, the number field and the pause, on the
// harness's virtual clock.
#include <gtest/gtest.h>

#include "crowd/crowd.h"
#include "door.h"
#include "screen/clock_input.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

// A race in its betting phase with no crowd and no odds column, at the start of a program run.
void betting_at(std::int32_t to_post_time, int speed) {
  DayDat = {};
  DayDat.ToPostTime = to_post_time;
  DayDat.RacesCompleted = 0;
  HorsesThisRace = 0;
  ClockSpeed = speed;
  restart_post_time_clock();
  restart_crowd_schedule();
}

}  // namespace

TEST(ClockInput, ClockFallsByTheSpeedEachRealSecond) {
  struct Case {
    int speed;
    std::int32_t start;
    int seconds;
    std::int32_t left;
  };
  // The run's first update counts one second whatever the time; then real seconds times the speed.
  const Case cases[] = {{1, 200, 10, 189}, {8, 200, 10, 119}, {64, 239, 3, 46}, {64, 100, 5, 0}};
  for (const Case& c : cases) {
    test::Harness h;
    betting_at(c.start, c.speed);
    h.run([&] {
      clock_running_pass(1);
      const std::int64_t first_s = door::calendar_now_s();
      while (door::calendar_now_s() - first_s < c.seconds && DayDat.ToPostTime > 0) {
        clock_running_pass(1);
      }
    });
    EXPECT_EQ(+DayDat.ToPostTime, c.left) << "speed " << c.speed;
    if (c.left > 0) {
      char shown[24];
      std::snprintf(shown, sizeof shown, "%02d:%02d", c.left / 60, c.left % 60);
      EXPECT_EQ(h.text_at(2, 74, 5), shown);
      EXPECT_EQ(h.attr_at(2, 74), 0x1F);
    }
  }
}

TEST(ClockInput, TimeBetweenRunsIsNotCharged) {
  test::Harness h;
  betting_at(100, 1);
  h.set_calendar_time(h.calendar_time() + 5 * 3600);  // the player comes back hours later
  h.run([] { UpdatePostTime(); });
  EXPECT_EQ(+DayDat.ToPostTime, 99);
  EXPECT_EQ(h.text_at(2, 74, 5), std::string(5, ' ')) << "the first update shows nothing";
}

TEST(ClockInput, NumberFieldKeepsItsLengthAndEndsOnEnterOrPostTime) {
  struct Case {
    const char* typed;
    const char* buffer;
    const char* field;  // the five columns from the field's start
    bool post_time;
  };
  const Case cases[] = {
      {"12a345\b", "123", "123_ ", true},  // the fifth digit and the letter are ignored
      {"42\r", "42", "42_  ", false},
      {"\b\b7\r", "7", "7_   ", false},
      {"", "", "_    ", true},
  };
  for (const Case& c : cases) {
    test::Harness h;
    betting_at(30, 1);
    char buffer[5] = "";
    h.type(c.typed);
    h.run([&] { GetNumbersAndUpdate(buffer, 10, 20, 0x1F, 4, "0123456789"); });
    EXPECT_STREQ(buffer, c.buffer) << c.typed;
    EXPECT_EQ(h.text_at(10, 20, 5), c.field) << c.typed;
    EXPECT_EQ(h.attr_at(10, 20), 0x1F);
    EXPECT_EQ(+DayDat.ToPostTime == 0, c.post_time) << c.typed;
  }
}

TEST(ClockInput, PauseTakesTheKeyAndEndsAtPostTime) {
  test::Harness h;
  betting_at(0, 1);
  const std::int64_t before_ms = h.now_ms();
  char after = 1;
  h.run([&] {
    ViewPause();
    after = od_get_key(FALSE);
  });
  EXPECT_EQ(h.now_ms(), before_ms) << "no slice when post time has come";
  EXPECT_EQ(after, 0);

  betting_at(0, 1);
  h.type("x");
  h.run([&] {
    ViewPause();
    after = od_get_key(FALSE);
  });
  EXPECT_EQ(after, 0) << "the waiting key is consumed";

  betting_at(50, 1);
  h.type_at(h.now_ms() + 3000, "y");
  h.run([&] {
    ViewPause();
    after = od_get_key(FALSE);
  });
  EXPECT_GT(+DayDat.ToPostTime, 40);
  EXPECT_LT(+DayDat.ToPostTime, 50);
  EXPECT_EQ(after, 0);
}
