// The player's racing day: DayDat, kept whole in the day file <cwd>/temp/<record number>.dat; the
// checks at login that reset the bankroll at a new week and draw a new card at a new day; and the
// card itself. DayDat counts as established only once it was loaded or drawn: until then nothing
// may save it, so a session that ends early never leaves a day file with a card that was never
// drawn.
#include "store/day.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "closing_figures.h"
#include "common/file_time.h"
#include "common/r250.h"
#include "door.h"
#include "store/card_draw.h"
#include "store/day_mend.h"
#include "store/file_checks.h"
#include "store/player_journal.h"
#include "store/record_files.h"
#include "store/state.h"
#include "store/working_files.h"

namespace game {

namespace {

constexpr int kMostHorsesDrawn = 65535;  // the draw takes a 16-bit count

bool day_established = false;

// Builds <dir>/temp/<record_number><suffix>; falls back to the path relative to the current
// directory when the whole path would not fit in the 80-byte field.
void set_day_path(char* out, const char* suffix) {
  const std::string relative = "temp/" + std::to_string(record_number) + suffix;
  std::error_code error;
  const std::string cwd = std::filesystem::current_path(error).string();
  const std::string full = error ? relative : cwd + "/" + relative;
  const std::string& chosen = full.size() < sizeof DayDatPath ? full : relative;
  std::snprintf(out, sizeof DayDatPath, "%s", chosen.c_str());
}

// Tells the caller the stable is too small for a card and ends the program with code 1.
void refuse_too_few_horses() {
  // Each line starts at column 1: a bare line feed only moves the cursor down.
  od_printf("\r\nYou need at least %d horses in the Horse File to begin racing.\r\n",
            kCardHorsesNeeded);
  od_printf("Please notify the System Operator.  Press any key to exit\r\n");
  od_get_key(TRUE);
  od_exit(1, FALSE);
}

// The weekly reset of the bankroll in PDat; true when a new week has begun.
bool reset_for_new_week() {
  const bool new_week =
      calendar_from_file(PDat.LastTimePlayed) < week_start_s(door::calendar_now_s());
  if (new_week) {
    league::record_week_end(PDat.Name, net_worth(PDat), calendar_from_file(PDat.LastTimePlayed),
                            door::calendar_now_s());
    PDat.CashOnHand = 1000.00;
    PDat.TotalDebt = 0;
  }
  return new_week;
}

// A new day in DayDat: counters reset, a new card drawn.
void draw_new_day() {
  DayDat.RacesCompleted = 0;
  DayDat.AvailableCredit = 200;
  DayDat.ToPostTime = -1;
  GetTodaysLineup();
  day_established = true;
}

}  // namespace

bool day_is_established() {
  return day_established;
}

void reset_day_state() {
  day_established = false;
  DayDatPath[0] = '\0';
  TicketPath[0] = '\0';
}

bool NewWeekTest() {
  const bool new_week = reset_for_new_week();
  SavePlayerRecord(&PDat, &record_number);
  return new_week;
}

bool NewWeekTest(PlayerChange& change) {
  const bool new_week = reset_for_new_week();
  change.save_player(PDat);
  return new_week;
}

void NewDayTest() {
  PlayerChange change(record_number);
  NewDayTest(change);
}

void NewDayTest(PlayerChange& change) {
  set_day_path(DayDatPath, ".dat");
  set_day_path(TicketPath, ".bet");
  const std::int64_t now_s = door::calendar_now_s();
  if (calendar_from_file(PDat.LastTimePlayed) < start_of_local_day(now_s, 0)) {
    CreateDayData(change);
  }
  PDat.LastTimePlayed = file_from_calendar(now_s);
  change.save_player(PDat);
  // The week's new bankroll, the new card and the login's stamp land together or not at all.
  change.commit("NewDayTest");
  if (LoadDayDat() == 1) {
    CreateDayData();
  }
}

void CreateDayData() {
  draw_new_day();
  SaveDayDat();
}

void CreateDayData(PlayerChange& change) {
  draw_new_day();
  stage_day(change);
}

void GetTodaysLineup() {
  const std::int32_t count = HowManyHorses();
  if (count < kCardHorsesNeeded) {
    refuse_too_few_horses();
    return;
  }
  const auto horse_count =
      static_cast<std::uint16_t>(count < kMostHorsesDrawn ? count : kMostHorsesDrawn);
  std::vector<bool> horse_taken(horse_count, false);
  std::int8_t previous = -1;
  for (Lineup& race : DayDat.TodaysLineup) {
    race.RaceLength = static_cast<std::uint8_t>(r250n(8));
    race.TrackCondition = GetTrackCondition(previous);
    previous = static_cast<std::int8_t>(race.TrackCondition);
    draw_race(race, horse_taken, horse_count);
  }
}

std::uint8_t GetTrackCondition(std::int8_t PreviousCondition) {
  switch (PreviousCondition) {
    case -1:
      return static_cast<std::uint8_t>(r250n(3) != 0 ? r250n(4) : 2);
    case 0:
      return r250n(3) != 0 ? 0 : 1;
    case 1:
      if (r250n(4) != 0) {
        return 1;
      }
      return r250n(2) != 0 ? 0 : 2;
    case 2:
      if (r250n(5) != 0) {
        return 2;
      }
      return r250n(2) != 0 ? 3 : 0;
    case 3:
      return r250n(4) != 0 ? 3 : 2;
    default:
      return 2;
  }
}

int SaveDayDat() {
  save_day_file(DayDatPath, DayDat);
  return 0;
}

void stage_day(PlayerChange& change) {
  change.replace(DayDatPath, &DayDat, sizeof DayDat, "SaveDayDat");
}

int LoadDayDat() {
  // A horse.dat that is there but could not be opened (another node held it past the wait) cannot
  // judge the card: it is then taken as it is.
  std::int32_t horse_count = HowManyHorses();
  std::error_code error;
  if (horse_count == 0 && std::filesystem::file_size("horse.dat", error) > 0 && !error) {
    horse_count = kHorseCountUnknown;
  }
  DayData loaded;
  const DayMend mend =
      load_and_mend_day(day_files_for(DayDatPath), horse_count, record_number, &PDat, loaded);
  if (mend.is_missing) {
    return 1;
  }
  if (mend.needs_horses) {
    refuse_too_few_horses();
    return 1;
  }
  DayDat = loaded;
  day_established = true;
  return 0;
}

}  // namespace game
