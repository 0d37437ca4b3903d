// Packing horse.dat in the horse editor gives horses new record numbers under the players' day
// files. Played through: a ticket is bought at the window, the sysop leaves the horse editor (which
// packs), the player logs in again. Every horse of the card must be the one it was, and a race that
// named a horse packed away is redrawn with its ticket's stake paid back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "betting/tickets.h"
#include "common/r250.h"
#include "crowd/crowd.h"
#include "data_files.h"
#include "horse_editor.h"
#include "play_day_fixture.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/file_checks.h"
#include "store/player_file.h"
#include "store/record_files.h"
#include "store/state.h"
#include "store/working_files.h"
#include "support/harness.h"

using namespace game;

namespace {

constexpr int kDeleted = 5;  // enough for the editor to pack on leaving

// horse.dat as the editor keeps it: the deleted records first, then the stable in name order.
void write_stable_with_deleted() {
  std::vector<HorseData> horses(kDeleted);
  for (HorseData& h : horses) {
    std::snprintf(h.Name, sizeof h.Name, "*DELETED*");
  }
  std::vector<std::string> names;
  for (int n = 0; n < play_day::kStable; ++n) {
    names.push_back(play_day::horse_name(n));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    HorseData h{};
    std::snprintf(h.Name, sizeof h.Name, "%s", name.c_str());
    h.Factor_Speed = h.Factor_Endurance = h.Factor_Constitution = h.Factor_Normal = 50;
    horses.push_back(h);
  }
  test::write_records("horse.dat", horses);
}

// Names of the card's horses, race by race, as horse.dat now has them.
std::vector<std::string> card_names(const DayData& day) {
  std::vector<std::string> names;
  for (const Lineup& race : day.TodaysLineup) {
    for (int s = 0; s < 12 && race.slot[s] != -1; ++s) {
      names.emplace_back(play_day::read_horse(race.slot[s]).Name);
    }
    names.emplace_back("|");
  }
  return names;
}

// A day of live horses (records after the deleted ones), or with race 1's first horse a deleted
// record; the player buys a $5 win ticket on that horse and quits. Returns the card's names.
std::vector<std::string> buy_on_first_horse(test::Harness& h, bool on_deleted_horse) {
  play_day::set_up_day({8, 12, 6});
  write_stable_with_deleted();
  for (Lineup& race : DayDat.TodaysLineup) {
    for (int s = 0; s < 12 && race.slot[s] != -1; ++s) {
      race.slot[s] += kDeleted;
    }
  }
  if (on_deleted_horse) {
    DayDat.TodaysLineup[0].slot[0] = 2;
  }
  PDat.LastTimePlayed = static_cast<std::int32_t>(h.calendar_time());
  play_day::write_players();
  h.run([] { SaveDayDat(); });
  r250_init(3);
  h.type_when("[Odds]", "BB");
  h.type_when("Base Amount of Bet:", "5\rW1\rY\rQq");
  h.type_when("to Quit for now (Y/N)?", "y");
  h.run(playloop);
  EXPECT_EQ(ticket_record_count(TicketPath), 1u);
  EXPECT_DOUBLE_EQ(PDat.CashOnHand, 995.0);
  return card_names(DayDat);
}

void leave_horse_editor(test::Harness& h) {
  h.new_session();
  h.type("Q");
  EXPECT_EQ(h.run(editor::HorseFile), -1);
  EXPECT_EQ(HowManyHorses(), play_day::kStable) << "packed";
}

void log_in_again(test::Harness& h) {
  h.new_session();
  reset_day_state();
  DayDat = DayData{};
  PDat = PlayerData{};
  EXPECT_EQ(h.run([] {
    ProcessPlayerDat();
    check_week_and_day();
  }),
            -1);
}

}  // namespace

TEST(PackAndCards, PackKeepsEveryHorseOfTheCardAndItsTicket) {
  test::Harness h;
  const std::vector<std::string> bought = buy_on_first_horse(h, false);
  leave_horse_editor(h);
  log_in_again(h);
  EXPECT_EQ(card_names(DayDat), bought) << "each slot names the horse it named when bought";
  EXPECT_GT(DayDat.ToPostTime, 0) << "the race stays open with its ticket";
  EXPECT_EQ(ticket_record_count(TicketPath), 1u);
  EXPECT_DOUBLE_EQ(PDat.CashOnHand, 995.0);
}

TEST(PackAndCards, RaceOfAHorsePackedAwayIsRedrawnAndItsStakePaidBack) {
  test::Harness h;
  const std::vector<std::string> bought = buy_on_first_horse(h, true);
  ASSERT_EQ(bought[0], "*DELETED*");
  leave_horse_editor(h);
  log_in_again(h);
  EXPECT_TRUE(check_card(DayDat, HowManyHorses()).is_sound());
  const std::vector<std::string> now = card_names(DayDat);
  const auto second_race = std::find(bought.begin(), bought.end(), "|") + 1;
  EXPECT_TRUE(std::equal(second_race, bought.end(), std::find(now.begin(), now.end(), "|") + 1))
      << "the races without the packed horse keep their horses";
  EXPECT_EQ(DayDat.ToPostTime, -1) << "the race is set up again";
  EXPECT_FALSE(std::filesystem::exists(TicketPath));
  EXPECT_DOUBLE_EQ(PDat.CashOnHand, 1000.0);
}

// Every sort of the editor renumbers too: a horse added over a deleted record sorts to its place
// and moves the horses before it up by one.
TEST(PackAndCards, AddingAHorseKeepsEveryHorseOfTheCard) {
  test::Harness h;
  const std::vector<std::string> bought = buy_on_first_horse(h, false);
  h.new_session();
  h.type(
      "A"
      "Runner 15a\r\x1b"
      "Y"
      "\x1b"
      "Q");
  EXPECT_EQ(h.run(editor::HorseFile), -1);
  log_in_again(h);
  EXPECT_EQ(card_names(DayDat), bought);
  EXPECT_EQ(ticket_record_count(TicketPath), 1u);
}

// While a caller plays, his card is in his session's memory and goes back to his day file at his
// next save: the editor neither packs nor sorts horse.dat then, names him, and packs once he is
// gone.
TEST(PackAndCards, NothingIsRenumberedWhileACallerPlays) {
  test::Harness h;
  const std::vector<std::string> bought = buy_on_first_horse(h, false);
  const std::string horses = test::file_bytes("horse.dat");
  const std::string day = test::file_bytes("temp/1.dat");
  {
    test::PlayerElsewhere playing("Test Player", 1);
    h.new_session();
    h.type_when("[A]dd", "Q");
    h.type_when("Test Player is playing", " ");
    EXPECT_EQ(h.run(editor::HorseFile), -1);
    EXPECT_NE(h.wire().find("horse.dat is not packed now:"), std::string::npos);
    EXPECT_NE(h.wire().find("Test Player is playing (node 7"), std::string::npos);
    EXPECT_EQ(test::file_bytes("horse.dat"), horses);
    EXPECT_EQ(test::file_bytes("temp/1.dat"), day);
  }
  leave_horse_editor(h);
  log_in_again(h);
  EXPECT_EQ(card_names(DayDat), bought);
}
