// The caller's time limit: the drop file's minutes or MaximumDoorTime, whichever is shorter, a
// warning on the caller's bottom row two minutes before the end, then the end through the exit
// path.
#include <gtest/gtest.h>

#include "door.h"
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

}  // namespace
