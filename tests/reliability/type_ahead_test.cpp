// The caller's keys on the race screen, on the virtual clock: a flood of input (10 MB of keys, or
// of broken escape sequences) must not take the session away, and keys typed ahead at a human pace
// while windows open and close must all arrive and act in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "door.h"
#include "session/play_loop.h"
#include "store/state.h"
#include "support/harness.h"
#include "unit/play_day_fixture.h"

namespace {

constexpr std::size_t kFloodBytes = 10 << 20;
constexpr std::size_t kChunkBytes = 64 << 10;

// 10 MB of one pattern repeated.
std::string flood_of(const std::string& pattern) {
  std::string flood;
  flood.reserve(kFloodBytes + pattern.size());
  while (flood.size() < kFloodBytes) {
    flood += pattern;
  }
  return flood;
}

// Types the flood from now on: all at once, or as a stream of chunks a few milliseconds apart
// (a fast line). Returns the virtual time of its last byte.
std::int64_t type_flood(test::Harness& h, const std::string& flood, bool is_stream) {
  const std::int64_t start = h.now_ms();
  if (!is_stream) {
    h.type(flood);
    return start;
  }
  std::int64_t at = start;
  for (std::size_t from = 0; from < flood.size(); from += kChunkBytes, at += 5) {
    h.type_at(at, flood.substr(from, kChunkBytes));
  }
  return at - 5;
}

// After the flood ends the caller presses Q, then Y, as a person would: the quit is confirmed
// and the closing screen shows within a second of the flood's end.
TEST(TypeAhead, FloodOnTheRaceScreenThenQuitWithinASecond) {
  struct Case {
    const char* what;
    std::string pattern;
    bool is_stream;
  };
  const Case cases[] = {
      {"typed keys, all at once", "x", false},
      {"typed keys, streamed", "zx", true},
      {"broken escape sequences, all at once", "\x1b\x1b[\x1bO\x1b[1;", false},
      {"broken escape sequences, streamed", "\x1b[12\x1b\x1bOx", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness h;
    play_day::set_up_day();
    const std::string flood = flood_of(c.pattern);
    std::int64_t flood_end_ms = -1;
    std::int64_t closing_ms = -1;
    h.when_shown("[Odds]", [&] {
      flood_end_ms = type_flood(h, flood, c.is_stream);
      h.type_at(flood_end_ms + 250, "q");
      h.type_at(flood_end_ms + 500, "y");
    });
    h.when_shown("Thanks for playing", [&] { closing_ms = h.now_ms(); });
    EXPECT_EQ(h.run(playloop), -1);
    EXPECT_EQ(Quit, 1);
    ASSERT_GE(flood_end_ms, 0);
    ASSERT_GE(closing_ms, 0);
    EXPECT_LE(closing_ms - flood_end_ms, 1000) << "virtual ms from the flood's end to the quit";
    EXPECT_GT(+DayDat.ToPostTime, 200) << "the race was not run: the quit came first";
  }
}

// Keys typed in the moment a help window closes, or as the betting window opens, are not lost:
// each of them acts in turn, down to the quit at the end.
TEST(TypeAhead, KeysTypedAsWindowsCloseAndOpenAllArrive) {
  test::Harness h;
  play_day::set_up_day();
  // The five topics of the race screen's help, one short page each.
  std::FILE* help = std::fopen("online.hlp", "wb");
  std::fputs(
      "~CURRENT RACE INFO\r\nPage one.\r\n~JOCKEYS AND ODDS\r\nPage two.\r\n"
      "~MONEY LINE\r\nPage three.\r\n~MAIN MENU LEFT\r\nPage four.\r\n"
      "~MAIN MENU RIGHT\r\nPage five.\r\n",
      help);
  std::fclose(help);
  h.type_when("[Odds]", "h");
  // Each help topic is closed by a key typed the moment it shows; the last key closes the last
  // topic and the next one is typed in the same moment.
  h.type_when("Page one.", " ");
  h.type_when("Page two.", " ");
  h.type_when("Page three.", " ");
  h.type_when("Page four.", " ");
  h.type_when("Page five.", " b");
  bool saw_betting_menu = false;
  h.when_shown("BETTING MENU", [&] {
    saw_betting_menu = true;
    h.type("b");
  });
  // The base amount is typed as the window opens, before its prompt is drawn; then the bet is
  // cancelled, the window left, the betting menu left and the game quit, all typed ahead at once.
  h.type_when("THE BETTING WINDOW", "5\r");
  std::uint32_t base_amount = 0;
  h.when_shown("[C]ancel this Bet", [&] {
    base_amount = Ticket.BaseAmount;
    h.type("c\rqqy");
  });
  EXPECT_EQ(h.run(playloop), -1);
  EXPECT_TRUE(saw_betting_menu);
  EXPECT_EQ(base_amount, 5u);
  EXPECT_EQ(Quit, 1);
  EXPECT_GT(+DayDat.ToPostTime, 0);
}

}  // namespace
