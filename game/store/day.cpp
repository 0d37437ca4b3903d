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

#include "common/file_time.h"
#include "common/r250.h"
#include "door.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

constexpr int kHorsesNeeded = 36;  // three races of up to 12 horses, no horse twice in a day
constexpr int kJockeyCount = 20;
constexpr int kMostHorsesDrawn = 65535;  // the draw takes a 16-bit count

bool day_established = false;

std::int64_t start_of_local_day(std::int64_t calendar_s, int days_back) {
  door::LocalTime local = door::to_local(calendar_s);
  local.day -= days_back;
  local.hour = 0;
  local.minute = 0;
  local.second = 0;
  return door::from_local(local);
}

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

// Draws one race's horses and jockeys; horses already taken today are skipped upward, wrapping.
void draw_race(Lineup& race, std::vector<bool>& horse_taken, std::uint16_t horse_count) {
  bool jockey_taken[kJockeyCount] = {};
  const unsigned horses = r250n(7) + 6;
  for (unsigned slot = 0; slot < horses; ++slot) {
    unsigned horse = r250n(horse_count);
    while (horse_taken[horse]) {
      horse = horse + 1 == horse_count ? 0 : horse + 1;
    }
    horse_taken[horse] = true;
    race.slot[slot] = static_cast<std::int32_t>(horse);
    unsigned jockey = r250n(kJockeyCount);
    while (jockey_taken[jockey]) {
      jockey = jockey + 1 == kJockeyCount ? 0 : jockey + 1;
    }
    jockey_taken[jockey] = true;
    race.jockey[slot] = static_cast<std::uint8_t>(jockey);
  }
  if (horses < 12) {
    race.slot[horses] = -1;
  }
}

// Table indexes read from a day file are brought into range, so that no screen indexes past a
// table.
void mend_day_state() {
  if (DayDat.RacesCompleted > 3) {
    DayDat.RacesCompleted = 3;
  }
  for (Lineup& race : DayDat.TodaysLineup) {
    if (race.TrackCondition > 3) {
      race.TrackCondition = 2;
    }
    if (race.RaceLength > 7) {
      race.RaceLength = 0;
    }
    for (std::uint8_t& jockey : race.jockey) {
      jockey = static_cast<std::uint8_t>(jockey % kJockeyCount);
    }
  }
}

}  // namespace

std::int64_t week_start_s(std::int64_t calendar_s) {
  return start_of_local_day(calendar_s, door::to_local(calendar_s).weekday);
}

bool day_is_established() {
  return day_established;
}

void reset_day_state() {
  day_established = false;
  DayDatPath[0] = '\0';
  TicketPath[0] = '\0';
}

bool NewWeekTest() {
  const bool new_week =
      calendar_from_file(PDat.LastTimePlayed) < week_start_s(door::calendar_now_s());
  if (new_week) {
    PDat.CashOnHand = 1000.00;
    PDat.TotalDebt = 0;
  }
  SavePlayerRecord(&PDat, &record_number);
  return new_week;
}

void NewDayTest() {
  set_day_path(DayDatPath, ".dat");
  set_day_path(TicketPath, ".bet");
  const std::int64_t now_s = door::calendar_now_s();
  if (calendar_from_file(PDat.LastTimePlayed) < start_of_local_day(now_s, 0)) {
    CreateDayData();
  }
  PDat.LastTimePlayed = file_from_calendar(now_s);
  SavePlayerRecord(&PDat, &record_number);
  if (LoadDayDat() == 1) {
    CreateDayData();
  }
}

void CreateDayData() {
  DayDat.RacesCompleted = 0;
  DayDat.AvailableCredit = 200;
  DayDat.ToPostTime = -1;
  GetTodaysLineup();
  day_established = true;
  SaveDayDat();
}

void GetTodaysLineup() {
  const std::int32_t count = HowManyHorses();
  if (count < kHorsesNeeded) {
    od_printf("\nYou need at least %d horses in the Horse File to begin racing.\n", kHorsesNeeded);
    od_printf("Please notify the System Operator.  Press any key to exit\n");
    od_get_key(TRUE);
    od_exit(1, FALSE);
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

int LoadDayDat() {
  // A day file too short to hold a whole day is not used: the day is drawn anew rather than played
  // from a card and pools that are partly missing.
  if (!load_day_file(DayDatPath, &DayDat)) {
    return 1;
  }
  mend_day_state();
  day_established = true;
  return 0;
}

}  // namespace game
