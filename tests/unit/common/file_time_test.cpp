// The one crossing of stored 32-bit stamps: the field is read as unsigned, so times past January
// 2038 keep their meaning until 2106, and times outside that range are held at its ends.
#include "common/file_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door.h"
#include "support/harness.h"

using namespace game;

namespace {

constexpr std::int64_t k2038 = 2147483648LL;  // 2038-01-19 03:14:08 UTC, 2^31 seconds
constexpr std::int64_t k2105 = 4273646400LL;  // 2105-06-05 12:00:00 UTC
constexpr std::int64_t kLast = 4294967295LL;  // 2106-02-07 06:28:15 UTC, 2^32 - 1 seconds
constexpr std::int64_t k1996 = 826000000LL;   // 1996-03-05, as the old files hold them

std::string utc_text(std::int64_t calendar_s) {
  char text[32] = "";
  door::format_local(text, sizeof text, "%Y-%m-%d %H:%M:%S", calendar_s);
  return text;
}

}  // namespace

TEST(FileTime, StampsRoundTripFrom1970To2106) {
  struct Case {
    std::int64_t calendar_s;
    std::int32_t stored;  // the field's bits as the file holds them
    const char* utc;
  };
  const Case cases[] = {
      {0, 0, "1970-01-01 00:00:00"},
      {k1996, 826000000, "1996-03-05 04:26:40"},
      {k2038 - 1, 2147483647, "2038-01-19 03:14:07"},
      {k2038, -2147483647 - 1, "2038-01-19 03:14:08"},
      {k2105, static_cast<std::int32_t>(k2105 - 4294967296LL), "2105-06-05 12:00:00"},
      {kLast, -1, "2106-02-07 06:28:15"},
  };
  test::Harness h;  // local time is UTC
  for (const Case& c : cases) {
    EXPECT_EQ(file_from_calendar(c.calendar_s), c.stored) << c.utc;
    EXPECT_EQ(calendar_from_file(c.stored), c.calendar_s) << c.utc;
    EXPECT_EQ(utc_text(calendar_from_file(c.stored)), c.utc);
  }
}

TEST(FileTime, TimesOutsideTheFieldAreHeldAtItsEnds) {
  struct Case {
    std::int64_t calendar_s;
    std::int64_t read_back;
  };
  const Case cases[] = {
      {-1, 0},             // an unrepresentable local time comes back as -1
      {-4000000000LL, 0},  // far before 1970
      {kLast + 1, kLast},  // the first second past 2106-02-07 06:28:15
      {1LL << 40, kLast},  // far past it: no wrap to a date near 1970
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calendar_from_file(file_from_calendar(c.calendar_s)), c.read_back) << c.calendar_s;
  }
}
