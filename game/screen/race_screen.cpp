// The race screen: the card and the menu, the odds column, the money line and the post-time clock
// shown on it, the screen the play loop shows in each race's betting phase. Every screen of that
// phase redraws parts of it through the functions here while the clock runs, so they sit below the
// screens that call them.
#include "screen/race_screen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/money_text.h"
#include "common/timing.h"
#include "door.h"
#include "store/bet_types.h"
#include "store/high_scores.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

constexpr int kTopClockSpeed = 64;

// Calendar time of the clock's last update; 0 until the first update of the run.
std::int64_t TimeOfLastUpdate = 0;

// The debt gets a 10-column field; a longer text (only the player editor can store such debts)
// loses its cents first and is shown as a row of '#' when even that does not fit.
void fit_debt_text(char* text) {
  constexpr std::size_t kField = 10;
  if (std::strlen(text) <= kField) {
    return;
  }
  if (char* point = std::strchr(text, '.'); point != nullptr) {
    *point = '\0';
  }
  if (std::strlen(text) > kField) {
    std::memset(text, '#', kField);
    text[kField] = '\0';
  }
}

}  // namespace

void DisplayPlayMenu() {
  const Lineup& race = DayDat.TodaysLineup[DayDat.RacesCompleted < 3 ? DayDat.RacesCompleted : 2];
  od_disp_emu("\f", TRUE);
  // The two windows stay up for the whole race screen; the next screen clears over them, and the
  // kit frees windows left open with the session.
  od_window_create(1, 1, 80, 17, " TROTTARINE ", 0x1E, 0x1F, 0x1E, 0);
  od_set_attrib(0x1E);
  od_set_cursor(2, 3);
  od_printf("Race: %2d", DayDat.RacesCompleted + 1);
  od_set_cursor(2, 14);
  od_printf("Length: %s", sz_RaceLength[race.RaceLength & 7]);
  od_set_cursor(2, 38);
  od_printf("Conditions: %s", sz_TrackCondition[race.TrackCondition & 3]);
  od_set_cursor(2, 60);
  od_printf("To Post Time: 00:00");
  od_set_cursor(4, 3);
  od_printf("[Name of Horse]");
  od_set_cursor(4, 52);
  od_printf("[Jockey]");
  od_set_cursor(4, 71);
  od_printf("[Odds]");

  od_set_attrib(0x0A);
  od_set_cursor(18, 1);
  od_printf("Cash:");
  od_set_cursor(18, 30);
  od_printf("Debt:");
  od_set_cursor(18, 47);
  od_printf("Net Worth:");
  UpdateMoneyDisplay();

  od_window_create(1, 19, 80, 23, " MAIN MENU ", 0x3F, 0x3F, 0x3F, 0);
  od_set_attrib(0x3E);
  od_set_cursor(20, 2);
  od_printf("B) Betting Menu               V) View Racing Form           H) Help");
  od_set_cursor(21, 2);
  od_printf("F) Faster Post Time Clock     $) Visit the Bank");
  od_set_cursor(22, 2);
  od_printf("S) Slower Post Time Clock     Q) Quit");

  od_set_attrib(0x1F);
  HorsesThisRace = DisplayLineup(DayDat.RacesCompleted, 5, 2, 50);
}

void restart_post_time_clock() {
  TimeOfLastUpdate = 0;
}

void UpdatePostTime() {
  const std::int64_t now_s = door::calendar_now_s();
  if (TimeOfLastUpdate == 0 || DayDat.ToPostTime >= kPostTimeStart) {
    --DayDat.ToPostTime;
  } else {
    // A clock set back must not wind the post time up again.
    const std::int64_t elapsed_s = now_s > TimeOfLastUpdate ? now_s - TimeOfLastUpdate : 0;
    const std::int64_t charged = elapsed_s * ClockSpeed;
    DayDat.ToPostTime =
        charged >= DayDat.ToPostTime ? 0 : DayDat.ToPostTime - static_cast<std::int32_t>(charged);
    od_set_attrib(0x1F);
    od_set_cursor(2, 74);
    od_printf("%02ld:%02ld", static_cast<long>(DayDat.ToPostTime / 60),
              static_cast<long>(DayDat.ToPostTime % 60));
  }
  TimeOfLastUpdate = now_s;
}

void odds_text(std::uint32_t total_win, std::uint32_t win, char* text) {
  float x = 100.0F;
  if (win > 0) {
    // The track keeps 17 percent; the odds to 1 are kept to hundredths.
    const auto net_pool = static_cast<float>(total_win - total_win * 0.17);
    x = (net_pool - static_cast<float>(win)) / static_cast<float>(win);
    x = static_cast<float>(static_cast<std::int64_t>(x * 100.0F)) / 100.0F;
  }
  int to = 1;
  int odds = 99;
  if (x > 99.0F) {
    odds = 99;
  } else if (x >= 5.0F) {
    odds = static_cast<int>(x);
  } else if (x >= 2.0F) {
    const int halves = static_cast<int>(2.0F * x);
    odds = halves % 2 == 1 ? halves : static_cast<int>(x);
    to = halves % 2 == 1 ? 2 : 1;
  } else {
    const int fifths = static_cast<int>(5.0F * x);
    if (fifths % 5 > 0) {
      odds = fifths;
      to = 5;
    } else if (x < 1.0F) {
      odds = 1;
      to = 5;
    } else {
      odds = static_cast<int>(x);
    }
  }
  char wide[24];
  std::snprintf(wide, sizeof wide, "%2d/%d", odds, to);
  std::memcpy(text, wide, 5);
  text[4] = '\0';
}

void UpdateOddsDisplay() {
  od_set_attrib(0x1F);
  const int horses = HorsesThisRace < 12 ? HorsesThisRace : 12;
  for (int slot = 0; slot < horses; ++slot) {
    char text[5];
    odds_text(pool_total(DayDat, Pool::Win), pool_stake(DayDat, Pool::Win, {slot}), text);
    od_set_cursor(5 + slot, 72);
    od_printf("%s", text);
  }
}

void UpdateMoneyDisplay() {
  show_money_line();
  UpdateHighScores(net_worth(PDat));
}

void show_money_line() {
  char cash[23] = "";
  char debt[23] = "";
  char worth[23] = "";
  ascMoney(cash, PDat.CashOnHand, 21, 0);
  ascMoney(debt, PDat.TotalDebt, 9, 0);
  ascMoney(worth, net_worth(PDat), 21, 0);
  fit_debt_text(debt);
  od_set_attrib(0x0F);
  od_set_cursor(18, 7);
  od_printf("%-22s", cash);
  od_set_cursor(18, 36);
  od_printf("%-10s", debt);
  od_set_cursor(18, 58);
  od_printf("%-22s", worth);
}

void ChangeClockSpeed(char change) {
  if (change == 1 && ClockSpeed < kTopClockSpeed) {
    ClockSpeed *= 2;
  } else if (change == 0 && ClockSpeed > 1) {
    ClockSpeed /= 2;
  }
}

std::uint8_t DisplayLineup(std::uint8_t race, std::uint8_t row, std::uint8_t column,
                           std::uint8_t jockey_column) {
  if (race > 2) {
    return 0;
  }
  const Lineup& lineup = DayDat.TodaysLineup[race];
  std::uint8_t slot = 0;
  while (slot < 12 && lineup.slot[slot] != -1) {
    std::int32_t record = lineup.slot[slot];
    GetHorseRecord(&Horse[slot], &record);
    od_set_cursor(row + slot, column);
    od_printf("%2d) %.31s", slot + 1, Horse[slot].Name);
    if (!od_control.od_force_local) {
      slice(1);
    }
    if (column < jockey_column - 36 && lineup.jockey[slot] < 20) {
      od_set_cursor(row + slot, jockey_column);
      od_printf("%s", Jockeys[lineup.jockey[slot]]);
    }
    ++slot;
  }
  return slot;
}

}  // namespace game
