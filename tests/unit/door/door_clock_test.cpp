// Calendar, monotonic and local time through the active clock (the harness pins TZ to UTC).
#include <gtest/gtest.h>

#include <string>

#include "door.h"
#include "support/harness.h"

namespace {

TEST(DoorClock, TimeFunctionsFollowTheVirtualClock) {
  test::Harness h;
  h.set_calendar_time(820454400);  // 1996-01-01 00:00:00 UTC, a Monday
  h.run([] { od_sleep(90500); });
  EXPECT_EQ(door::calendar_now_s(), 820454400 + 90);
  EXPECT_EQ(door::monotonic_now_ms(), 90500);
  const door::LocalTime t = door::to_local(door::calendar_now_s());
  EXPECT_EQ(t.year, 1996);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.weekday, 1);
  EXPECT_EQ(t.yearday, 0);
  char text[32];
  EXPECT_EQ(door::format_local(text, sizeof text, "%Y-%m-%d %H:%M:%S", door::calendar_now_s()),
            19u);
  EXPECT_STREQ(text, "1996-01-01 00:01:30");
  EXPECT_EQ(door::format_local(text, 4, "%Y-%m-%d", 0), 0u);  // does not fit
  EXPECT_STREQ(text, "");
}

TEST(DoorClock, FromLocalNormalisesOverflowingFields) {
  test::Harness h;
  struct Case {
    door::LocalTime local;
    std::int64_t calendar_s;
  } cases[] = {
      {{1996, 1, 1, 0, 0, 0}, 820454400},
      {{1995, 13, 1, 0, 0, 0}, 820454400},  // month 13 is January of the next year
      {{1996, 1, 32, 0, 0, 0}, 820454400 + 31 * 86400},
      {{1996, 3, 0, 0, 0, 0}, 825552000},  // day 0 is the last of February (leap year)
      {{1996, 1, 1, 25, 0, 0}, 820454400 + 25 * 3600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(door::from_local(c.local), c.calendar_s) << c.local.month << "/" << c.local.day;
  }
  const door::LocalTime feb29 = door::to_local(825552000);
  EXPECT_EQ(feb29.month, 2);
  EXPECT_EQ(feb29.day, 29);
}

}  // namespace
