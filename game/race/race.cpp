// The race on the oval track. DayDat holds what outlives a session (each horse's cell and stroke,
// the finish fields, RaceTime); this file holds what lives for one race only: the cell map, the
// speed values, the burst and loss counts and the finish column. Each race step gives every horse
// one turn in an order that starts at a random slot; a horse moves to the first free of its three
// candidate cells when it wins its move test. Random numbers are drawn in a fixed order, so a seed
// decides the race.
#include "race/race.h"

#include <cstring>

#include "common/r250.h"
#include "common/timing.h"
#include "door.h"
#include "race/race_progress.h"
#include "race/track_map.h"
#include "screen/race_screen.h"
#include "store/day.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char szFinishLine[] = "FINISH LINE ";
constexpr std::int16_t luck_array[11] = {100, 30, 15, 8, 3, 0, -1, -2, -4, -8, -16};
constexpr std::uint8_t kHorseColour[12] = {12, 13, 2, 3, 14, 15, 6, 7, 8, 9, 10, 11};

std::uint8_t clamp_count(std::uint8_t horse_count) {
  return horse_count > 12 ? 12 : horse_count;
}

const Lineup& current_lineup() {
  return DayDat.TodaysLineup[DayDat.RacesCompleted < 3 ? DayDat.RacesCompleted : 2];
}

bool on_track(int row, int column) {
  if (row < 0 || row >= kTrackRows || column < 0 || column >= kTrackCols) {
    return false;
  }
  for (const screen_cell& next : desired_cell[row][column]) {
    if (next.row != 0 || next.column != 0) {
      return true;
    }
  }
  return false;
}

std::int16_t condition_factor(const HorseData& horse, std::uint8_t condition) {
  switch (condition) {
    case 0:
      return static_cast<std::int16_t>(horse.Factor_Raining);
    case 1:
      return static_cast<std::int16_t>(horse.Factor_Mud);
    case 2:
      return static_cast<std::int16_t>(horse.Factor_Normal);
    case 3:
      return static_cast<std::int16_t>(horse.Factor_Dry);
    default:
      return 0;
  }
}

// The stored jockey number is not trusted: an unknown jockey rides with no ability.
std::int16_t jockey_ability(std::uint8_t jockey) {
  return jockey < 20 ? JockeyAbility[jockey] : 0;
}

void put_finish_letter(int row, int column) {
  od_set_cursor(row + 1, 2 * column + 1);
  od_putch(szFinishLine[row - 12]);
}

// True when an earlier session started this race: it goes on from DayDat and keeps its start time.
bool race_is_resumed() {
  return current_race_progress().stage != RaceStage::None;
}

}  // namespace

// Restores the finish-line letter under a horse that steps off the line, in the line's colour.
void Race::restore_finish_letter(std::uint8_t horse_count, int row, int column) {
  std::uint8_t first_negative = horse_count;
  for (std::uint8_t slot = 0; slot < horse_count; ++slot) {
    if (DayDat.FinishOrder[slot] < 0) {
      first_negative = slot;
      break;
    }
  }
  OldPreFinishCounter = CurrentPreFinishCounter;
  CurrentPreFinishCounter = first_negative;
  if (first_negative < horse_count) {
    od_set_attrib(8);
  } else if (OldPreFinishCounter == CurrentPreFinishCounter) {
    od_set_attrib(15);
  } else {
    InitFinishLine(horse_count);  // the last lap is counted: the whole line turns white
  }
  put_finish_letter(row, column);
}

// The finish check for a horse entering a cell of the bottom stretch. A horse that has finished
// keeps running but never finishes twice.
void Race::check_finish(std::uint8_t slot, int column) {
  const std::uint8_t length = current_lineup().RaceLength;
  const bool finish_column =
      (column == 15 && length > 1) || (column == 11 && length == 1) || (column == 7 && length == 0);
  if (!finish_column) {
    return;
  }
  if (DayDat.FinishOrder[slot] < 0) {
    ++DayDat.FinishOrder[slot];  // the lap before the finish is counted
  } else if (DayDat.FinishOrder[slot] == 0) {
    CrossedFinishLine(slot);
  }
}

void Race::reset_race_state(std::uint8_t horse_count) {
  horse_count = clamp_count(horse_count);
  std::memset(CellMap, 0, sizeof CellMap);
  sudden_burst = 0;
  sudden_loss = 0;
  for (std::uint8_t slot = 0; slot < horse_count; ++slot) {
    const screen_cell cell = DayDat.CurrentCell[slot];
    if (on_track(cell.row, cell.column)) {
      CellMap[cell.row][cell.column] = 1;
    }
  }
}

std::int16_t Race::race_factor(std::uint8_t slot) const {
  return RaceFactor[slot % 12];
}
void Race::set_race_factor(std::uint8_t slot, std::int16_t value) {
  RaceFactor[slot % 12] = value;
}
std::uint8_t Race::sudden_bursts() const {
  return sudden_burst;
}
std::uint8_t Race::sudden_losses() const {
  return sudden_loss;
}
std::uint8_t Race::finish_line_column() const {
  return FinishLineColumn;
}
bool Race::cell_taken(int row, int column) const {
  return row >= 0 && row < kTrackRows && column >= 0 && column < kTrackCols &&
         CellMap[row][column] != 0;
}

bool race_state_is_sound(std::uint8_t horse_count) {
  if (horse_count > 12 || DayDat.FinishCounter > horse_count) {
    return false;
  }
  bool taken[kTrackRows][kTrackCols] = {};
  bool place_held[13] = {};
  int finished = 0;
  for (std::uint8_t slot = 0; slot < horse_count; ++slot) {
    const screen_cell cell = DayDat.CurrentCell[slot];
    if (!on_track(cell.row, cell.column) || taken[cell.row][cell.column]) {
      return false;
    }
    taken[cell.row][cell.column] = true;
    const int order = DayDat.FinishOrder[slot];
    if (order < -1 || order > DayDat.FinishCounter || (order > 0 && place_held[order])) {
      return false;
    }
    if (order > 0) {
      place_held[order] = true;
      ++finished;
    }
  }
  return finished == DayDat.FinishCounter;
}

void Race::RaceLoop(std::uint8_t horse_count) {
  horse_count = clamp_count(horse_count);
  od_set_attrib(15);
  od_disp_emu("\f", TRUE);
  const bool sound = race_state_is_sound(horse_count);
  if (!sound) {
    SetHorsesInGate();  // a damaged saved race starts again from the gate
  }
  if (!sound || !race_is_resumed()) {
    DayDat.RaceTime = file_from_calendar(door::calendar_now_s());
    save_race_progress(RaceStage::Running);
    SaveDayDat();
  }
  DrawTheTrack();
  reset_race_state(horse_count);
  for (std::uint8_t slot = 0; slot < horse_count; ++slot) {
    ListHorse(slot);
    DisplayHorse(slot);
  }
  InitFinishLine(horse_count);
  InitRaceFactors();
  TimedWait(2.0, TRUE);
  char quit = 0;
  while (quit == 0 && DayDat.FinishCounter < horse_count) {
    quit = DoesHorseMove(horse_count);
  }
  SaveDayDat();  // the finish fields are on disk before the payoff reads and records them
}

void DrawTheTrack() {
  struct Band {
    int row, blue_left, black_left, black_width;
  };
  // Screen rows 5 to 12: blue edges around a black inside, widest in the middle.
  constexpr Band kBands[] = {{6, 11, 15, 36}, {7, 9, 15, 36},  {8, 9, 15, 36},
                             {9, 9, 15, 36},  {10, 9, 15, 36}, {11, 11, 15, 36}};
  od_set_attrib(0x17);
  od_set_cursor(5, 13);
  od_repeat(' ', 40);
  for (const Band& band : kBands) {
    const int edge = band.black_left - band.blue_left;
    od_set_attrib(0x17);
    od_set_cursor(band.row, band.blue_left);
    od_repeat(' ', static_cast<std::uint8_t>(edge));
    od_set_attrib(0x0F);
    od_repeat(' ', static_cast<std::uint8_t>(band.black_width));
    od_set_attrib(0x17);
    od_repeat(' ', static_cast<std::uint8_t>(edge));
  }
  od_set_cursor(12, 13);
  od_repeat(' ', 40);
}

void Race::InitFinishLine(std::uint8_t horse_count) {
  horse_count = clamp_count(horse_count);
  int ready = 0;
  for (std::uint8_t slot = 0; slot < horse_count; ++slot) {
    if (DayDat.FinishOrder[slot] >= 0) {
      ++ready;
    }
  }
  od_set_attrib(ready < horse_count ? 8 : 15);
  const std::uint8_t length = current_lineup().RaceLength;
  FinishLineColumn = length == 0 ? 7 : length == 1 ? 11 : 15;
  for (int row = 12; row < 24; ++row) {
    put_finish_letter(row, FinishLineColumn);
  }
}

void ListHorse(std::uint8_t slot) {
  std::int32_t record = current_lineup().slot[slot];
  GetHorseRecord(&Horse[slot], &record);
  od_set_cursor(slot < 6 ? slot + 6 : slot, slot < 6 ? 15 : 33);
  SetHorseColor(slot);
  od_printf("%2d)-%-13.13s", slot + 1, Horse[slot].Name);
}

void SetHorseColor(std::uint8_t slot) {
  od_set_color(kHorseColour[slot % 12], 0);
}

void Race::DisplayHorse(std::uint8_t slot) {
  const int row = DayDat.CurrentCell[slot].row;
  const int column = DayDat.CurrentCell[slot].column;
  od_set_cursor(row + 1, 2 * column + 1);
  if (on_track(row, column)) {
    CellMap[row][column] = 1;
  }
  SetHorseColor(slot);
  const bool stroke = DayDat.RunStroke[slot] == 1;
  unsigned char left = 0;
  unsigned char right = 0;
  if (row >= 6 && column >= 26) {  // north up the right-hand turn
    left = stroke ? 41 : 93;
    right = stroke ? 216 : 159;
  } else if (row <= 5 && column >= 6) {  // west along the top stretch
    left = 243;
    right = stroke ? 227 : 183;
  } else if (row <= 9 && column <= 5) {  // south down the left-hand turn
    left = stroke ? 216 : 159;
    right = stroke ? 40 : 91;
  } else {  // east along the bottom stretch
    left = stroke ? 227 : 214;
    right = 242;
  }
  od_printf("%c%c", left, right);
  DayDat.RunStroke[slot] = stroke ? 0 : 1;
}

void Race::InitRaceFactors() {
  const Lineup& lineup = current_lineup();
  for (std::uint8_t slot = 0; slot < HorsesThisRace && slot < 12; ++slot) {
    HorseData& horse = Horse[slot];
    int factor = static_cast<std::int16_t>(horse.Factor_Speed);
    factor += condition_factor(horse, lineup.TrackCondition);
    factor += jockey_ability(lineup.jockey[slot]) + 700;
    factor = static_cast<std::int16_t>(factor);
    if (static_cast<int>(r250n(320)) > static_cast<std::int16_t>(horse.Factor_Constitution) + 200) {
      factor = static_cast<std::int16_t>(factor * 4 / 3);
    }
    const unsigned first_die = r250n(6);
    factor = static_cast<std::int16_t>(factor + luck_array[first_die + r250n(6)]);
    RaceFactor[slot] = static_cast<std::int16_t>(factor > 1000 ? 1000 : factor);
    horse.Factor_Endurance += 20;
  }
}

char Race::BeatFactors(std::uint8_t slot) {
  slot %= 12;
  std::int16_t& factor = RaceFactor[slot];
  if (Horse[slot].Factor_Endurance < 0 && factor > 450) {
    factor = static_cast<std::int16_t>(factor - static_cast<int>(r250n(5) + 4));
  }
  Horse[slot].Factor_Endurance -= 2;
  const char moves = static_cast<std::uint16_t>(factor) > r250n(1020) ? 1 : 0;
  if (r250n(120) == 0 && sudden_burst < 3) {
    const int burst = factor + static_cast<int>(r250n(100)) + 200;
    factor = static_cast<std::int16_t>(burst > 1000 ? 1000 : burst);
    ++sudden_burst;
  }
  if (r250n(220) == 0 && sudden_loss < 2) {
    const int loss = factor - static_cast<int>(r250n(100)) - 200;
    factor = static_cast<std::int16_t>(loss < 300 ? 300 : loss);
    ++sudden_loss;
  }
  return moves;
}

void Race::CheckRunningStatus(std::uint8_t slot) {
  if (DayDat.FinishOrder[slot] > 0 && RaceFactor[slot] > 150) {
    RaceFactor[slot] = static_cast<std::int16_t>(RaceFactor[slot] - 30);
  }
}

char Race::CanHorseMove(std::uint8_t slot, std::uint8_t* cur_row, std::uint8_t* cur_col,
                        std::uint8_t* des_row, std::uint8_t* des_col) {
  *cur_row = static_cast<std::uint8_t>(DayDat.CurrentCell[slot].row);
  *cur_col = static_cast<std::uint8_t>(DayDat.CurrentCell[slot].column);
  if (!on_track(*cur_row, *cur_col)) {
    return 0;
  }
  for (const screen_cell& next : desired_cell[*cur_row][*cur_col]) {
    *des_row = static_cast<std::uint8_t>(next.row);
    *des_col = static_cast<std::uint8_t>(next.column);
    if ((next.row != 0 || next.column != 0) && CellMap[next.row][next.column] == 0) {
      return 1;
    }
  }
  return 0;
}

void Race::MoveHorse(std::uint8_t slot, std::uint8_t horse_count, std::uint8_t* cur_row,
                     std::uint8_t* cur_col, std::uint8_t* des_row, std::uint8_t* des_col) {
  od_set_attrib(0);
  od_set_cursor(*cur_row + 1, 2 * *cur_col + 1);
  od_disp_str("  ");
  if (*cur_row > 11 && *cur_col == FinishLineColumn) {
    restore_finish_letter(clamp_count(horse_count), *cur_row, *cur_col);
  }
  CellMap[*cur_row][*cur_col] = 0;
  DayDat.CurrentCell[slot] = {static_cast<std::int8_t>(*des_row),
                              static_cast<std::int8_t>(*des_col)};
  if (*des_row > 11) {
    check_finish(slot, *des_col);
  }
}

void CrossedFinishLine(std::uint8_t slot) {
  ++DayDat.FinishCounter;
  DayDat.FinishOrder[slot] = static_cast<std::int8_t>(DayDat.FinishCounter);
  if (DayDat.Lengths != 0) {
    DayDat.Lengths = static_cast<std::uint8_t>(DayDat.Lengths / 2);
  }
  DayDat.FinishLengths[slot] = DayDat.Lengths;
}

char Race::DoesHorseMove(std::uint8_t horse_count) {
  horse_count = clamp_count(horse_count);
  bool available_slot[12] = {};
  if (DayDat.FinishCounter > 0 && DayDat.Lengths < 255) {
    ++DayDat.Lengths;  // the margin counter runs from the first finish on
  }
  for (std::uint8_t turn = 0; turn < horse_count; ++turn) {
    tinyslice(40 - horse_count);
    auto slot = static_cast<std::uint8_t>(r250n(horse_count));
    while (available_slot[slot]) {
      slot = static_cast<std::uint8_t>((slot + 1) % horse_count);
    }
    available_slot[slot] = true;
    CheckRunningStatus(slot);
    std::uint8_t cur_row = 0, cur_col = 0, des_row = 0, des_col = 0;
    if (CanHorseMove(slot, &cur_row, &cur_col, &des_row, &des_col) == 1 &&
        (r250n(3) == 0 || BeatFactors(slot) == 1)) {
      MoveHorse(slot, horse_count, &cur_row, &cur_col, &des_row, &des_col);
      DisplayHorse(slot);
    }
  }
  return 0;
}

void SetHorsesInGate() {
  DayDat.FinishCounter = 0;
  DayDat.Lengths = 0;
  const std::uint8_t length =
      DayDat.TodaysLineup[DayDat.RacesCompleted < 3 ? DayDat.RacesCompleted : 2].RaceLength;
  for (int s = 0; s < 12; ++s) {
    screen_cell& cell = DayDat.CurrentCell[s];
    std::int8_t order = -1;
    switch (length) {
      case 3:
        cell = {20, static_cast<std::int8_t>(28 + s)};
        order = 0;
        break;
      case 4:
        cell = {static_cast<std::int8_t>(12 + s), 13};
        break;
      case 5:
        cell = {static_cast<std::int8_t>(12 + s), 9};
        break;
      case 6:
        cell = {static_cast<std::int8_t>(12 + s), 5};
        break;
      case 7:
        cell = {static_cast<std::int8_t>(12 + s), 1};
        break;
      default:  // 0, 1, 2: the short races start across the right-hand turn
        cell = {16, static_cast<std::int8_t>(28 + s)};
        order = 0;
        break;
    }
    DayDat.FinishOrder[s] = order;
    DayDat.RunStroke[s] = 0;
  }
}

}  // namespace game
