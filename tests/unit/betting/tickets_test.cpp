// What tickets cost, what they add to the pools, and how their horse lists read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <numeric>
#include <string>

#include "betting/tickets.h"
#include "betting_fixture.h"
#include "store/state.h"
#include "store/working_files.h"
#include "support/harness.h"

using namespace game;

namespace {

using betting::pool_total;
using betting::ticket;

// A day whose races have `fields` horses; empty pools.
void set_day(std::uint8_t open_race, std::initializer_list<int> fields) {
  DayDat = DayData{};
  DayDat.RacesCompleted = open_race;
  int race = 0;
  for (int field : fields) {
    for (int s = 0; s < 12; ++s) {
      DayDat.TodaysLineup[race].slot[s] = s < field ? s + 100 * race : -1;
    }
    ++race;
  }
  HorsesThisRace = race_field(open_race);
}

// Every dollar of every per-choice pool.
std::uint64_t entries_total(const DayData& d) {
  std::uint64_t sum = 0;
  auto add = [&sum](const auto& array) {
    const auto* first = reinterpret_cast<const std::uint32_t*>(&array);
    sum += std::accumulate(first, first + sizeof array / 4, std::uint64_t{0});
  };
  add(d.Win);
  add(d.Place);
  add(d.Show);
  add(d.Quinella);
  add(d.Exacta);
  add(d.Trifecta);
  add(d.DailyDouble);
  return sum;
}

}  // namespace

TEST(Tickets, CostAndPoolsAgree) {
  struct Case {
    const char* name;
    std::uint8_t race;
    Bet bet;
    std::uint32_t cost;
  };
  const Case cases[] = {
      {"win", 0, ticket(0, 7, 3, {}, {}), 7},
      {"across the board", 1, ticket(3, 5, 3, {}, {}), 15},
      {"quinella", 0, ticket(4, 9, 0, {5}, {}), 9},
      {"exacta box", 1, ticket(6, 5, 0, {4}, {}), 10},
      {"trifecta", 2, ticket(7, 1, 0, {1}, {2}), 1},
      {"daily double", 0, ticket(8, 3, 1, {1}, {}), 3},
      {"quinella wheel ALL", 0, ticket(9, 2, 0, {1, 2, 3, 4, 5, 6, 7}, {}), 14},
      {"exacta wheel", 1, ticket(10, 3, 0, {1, 2, 7}, {}), 9},
      // Seconds 2 and 3, thirds 2, 3 and 4: pairs (2,3), (2,4), (3,2), (3,4).
      {"trifecta wheel", 2, ticket(11, 2, 0, {1, 2}, {1, 2, 3}), 8},
      // The second leg runs in the second race, of 11 horses: the 11th counts.
      {"daily double wheel", 0, ticket(12, 4, 0, {0, 10}, {}), 8},
      // Marks beyond the race's field carry no meaning.
      {"quinella wheel with stale marks", 0, ticket(9, 3, 0, {1, 9, 11}, {}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_day(c.race, {8, 11, 8});
    Ticket = c.bet;
    EXPECT_EQ(ticket_cost(Ticket), c.cost);
    UpdatePlayerBets();
    EXPECT_EQ(pool_total(DayDat), c.cost);
    EXPECT_EQ(entries_total(DayDat), c.cost);
  }
}

TEST(Tickets, PoolEntriesOfBoxAndTrifectaWheel) {
  set_day(1, {8, 8, 8});
  Ticket = ticket(6, 5, 1, {4}, {});
  UpdatePlayerBets();
  EXPECT_EQ(DayDat.Exacta[1][4], 5u);
  EXPECT_EQ(DayDat.Exacta[4][1], 5u);
  EXPECT_EQ(DayDat.TotalBets_Exacta, 10u);

  set_day(2, {8, 8, 8});
  Ticket = ticket(11, 2, 0, {1, 2}, {1, 2, 3});
  UpdatePlayerBets();
  EXPECT_EQ(DayDat.Trifecta[0][1][2], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][1][3], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][2][1], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][2][3], 2u);
  EXPECT_EQ(DayDat.Trifecta[0][1][1], 0u);
  EXPECT_EQ(DayDat.TotalBets_Trifecta, 8u);

  // A daily double goes under the second race's horse, also one numbered like the first leg's.
  set_day(0, {8, 10, 8});
  Ticket = ticket(8, 3, 2, {2}, {});
  UpdatePlayerBets();
  EXPECT_EQ(DayDat.DailyDouble[2][2], 3u);
}

TEST(Tickets, HorseListText) {
  std::uint8_t marks[12] = {0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(horse_list_text(marks, 8, 7), "2,5,7");  // the mark at 12 lies beyond the field
  std::uint8_t all[12] = {1, 1, 0, 1, 1, 1, 1, 1};
  EXPECT_EQ(horse_list_text(all, 8, 7), "ALL");
  EXPECT_EQ(horse_list_text(all, 8, 8), "1,2,4,5,6,7,8");
}

// Ticket files in the harness's own working directory, player record 1.
class TicketFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(h_.dir() / "temp");
    std::snprintf(TicketPath, sizeof TicketPath, "%s", (h_.dir() / "temp" / "1.bet").c_str());
    set_day(0, {8, 8, 8});
  }
  test::Harness h_;
};

TEST_F(TicketFileTest, TicketsComeBackInOrderOfPurchase) {
  h_.run([] {
    for (std::uint32_t n = 0; n < 3; ++n) {
      Ticket = ticket(0, 10 + n, static_cast<std::uint8_t>(n), {}, {});
      SaveTicket();
    }
    EXPECT_EQ(std::filesystem::file_size(TicketPath), 159u);
    for (std::uint32_t n = 0; n < 3; ++n) {
      ASSERT_EQ(GetTicket(n), 1);
      EXPECT_EQ(Ticket.BaseAmount, 10 + n);
    }
    EXPECT_EQ(GetTicket(3), 0);
  });
  EXPECT_FALSE(h_.screen_shows("You don't have any bets"));  // past the end is not "no bets"
}

TEST_F(TicketFileTest, PartialRecordAtTheEndIsNotRead) {
  const int rc = h_.run([] {
    Ticket = ticket(0, 10, 1, {}, {});
    SaveTicket();
    std::FILE* f = std::fopen(TicketPath, "ab");
    std::fwrite("partial", 1, 7, f);
    std::fclose(f);
    EXPECT_EQ(ticket_record_count(TicketPath), 1u);
    EXPECT_EQ(GetTicket(0), 1);
    EXPECT_EQ(GetTicket(1), 0);
  });
  EXPECT_EQ(rc, -1);  // no file error ended the session
}

TEST_F(TicketFileTest, DailyDoublesAreCarriedToTheSecondRaceOnly) {
  h_.run([] {
    Ticket = ticket(8, 2, 1, {3}, {});
    SaveTicket();
    Ticket = ticket(0, 2, 1, {}, {});
    SaveTicket();
    EXPECT_EQ(ticket_record_count(TicketPath), 2u);
    EXPECT_EQ(ticket_record_count(daily_double_path().c_str()), 1u);

    DayDat.RacesCompleted = 1;  // the second race's set-up
    RemoveTicketFile();
    EXPECT_FALSE(std::filesystem::exists(TicketPath));
    EXPECT_EQ(ticket_record_count(daily_double_path().c_str()), 1u);

    DayDat.RacesCompleted = 2;  // the third race's set-up: settled already
    RemoveTicketFile();
    EXPECT_FALSE(std::filesystem::exists(daily_double_path()));

    // A carry left from an earlier day goes at the first race's set-up.
    Ticket = ticket(12, 2, 1, {3, 4}, {});
    SaveTicket();
    DayDat.RacesCompleted = 0;
    RemoveTicketFile();
    EXPECT_FALSE(std::filesystem::exists(daily_double_path()));
  });
}

// --- The paper ticket on screen.

namespace {

test::Harness* screen_of_test = nullptr;
std::string captured[25];  // rows 1..24 while the prompt runs

char capture_ticket() {
  for (int row = 1; row <= 24; ++row) {
    captured[row] = screen_of_test->text_at(row, 1, 80);
  }
  return 1;
}

std::string at(int row, int column, int length) {
  return captured[row].substr(static_cast<std::size_t>(column - 1),
                              static_cast<std::size_t>(length));
}

const std::string kBar = "\xBA\xB3\xBA\xBA\xDE\xDE\xDE\xB3\xB3\xB3\xDE\xDE\xBA\xB3";
const std::string B = "\xDB";

}  // namespace

TEST(Tickets, PaperTicket) {
  struct Case {
    const char* name;
    std::uint8_t race;
    Bet bet;
    std::string glyph_row1;
    int horse_column;
    std::string seconds;  // "" when the line stays empty
    std::string thirds;
  };
  const Case cases[] = {
      {"win on horse 5", 0, ticket(0, 5, 4, {}, {}), "  " + B + "  ", 33, "", ""},
      {"quinella wheel ALL", 0, ticket(9, 2, 0, {1, 2, 3, 4, 5, 6, 7}, {}), "  " + B + "  ", 32,
       "with ALL", ""},
      {"trifecta wheel", 2, ticket(11, 2, 0, {1, 2}, {1, 2, 3}), B + B + B + B + B, 31, "with 2,3",
       "with 2,3,4"},
      // Settled after the second race, a daily double still shows the race it was bought in.
      {"daily double", 1, ticket(8, 3, 6, {2}, {}), "  " + B + "  ", 33, "with 3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    screen_of_test = &h;
    set_day(c.race, {8, 8, 8});
    Ticket = c.bet;
    Ticket.TotalCost = ticket_cost(Ticket);
    std::snprintf(Ticket.Date, sizeof Ticket.Date, "07-Mar-97");
    std::snprintf(Ticket.Time, sizeof Ticket.Time, "21:05:09");
    h.run([] { DisplayTicket(capture_ticket); });
    EXPECT_EQ(at(5, 21, 26), " RACE  " + c.glyph_row1 + "    TROTTARINE");
    EXPECT_EQ(at(7, 37, 9), "07-Mar-97");
    EXPECT_EQ(at(10, 21, 29), std::string(29, '-'));
    EXPECT_EQ(at(12, c.horse_column, 7), "Horse " + std::to_string(c.bet.FirstHorse + 1));
    EXPECT_EQ(at(12, c.horse_column - 1, 1), " ");
    EXPECT_EQ(at(13, c.horse_column, 12), (c.seconds + std::string(12, ' ')).substr(0, 12));
    EXPECT_EQ(at(14, c.horse_column, 12), (c.thirds + std::string(12, ' ')).substr(0, 12));
    EXPECT_EQ(at(16, 34, 10), ("TOTAL $" + std::to_string(Ticket.TotalCost) + "   ").substr(0, 10));
    EXPECT_EQ(at(18, 21, 14), kBar);
    EXPECT_EQ(at(19, 21, 26), kBar + "    21:05:09");
    screen_of_test = nullptr;
  }
}

TEST(Tickets, WinTicketCodeLine) {
  test::Harness h;
  screen_of_test = &h;
  set_day(0, {8, 8, 8});
  Ticket = ticket(0, 5, 4, {}, {});
  Ticket.TotalCost = 5;
  h.run([] { DisplayTicket(capture_ticket); });
  EXPECT_EQ(at(11, 22, 25), std::string("$5   ") + "    " + "  WIN  " + "    " + "$5   ");
  screen_of_test = nullptr;
}
