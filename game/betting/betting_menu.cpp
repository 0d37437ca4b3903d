// The betting menu at the foot of the race screen, the line in front of the betting window and the
// window itself, where bets are entered one after another. The line is measured on the post-time
// clock, so a faster clock moves it faster too. Every loop keeps the clock and the crowd running
// and ends at post time; a bet is charged and stored only once it is confirmed.
#include "betting/betting_menu.h"

#include <cctype>

#include "betting/bet_entry.h"
#include "betting/tickets.h"
#include "common/r250.h"
#include "door.h"
#include "screen/clock_input.h"
#include "screen/help.h"
#include "screen/race_screen.h"
#include "store/bet_types.h"
#include "store/day.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

int next_key() {
  return std::toupper(static_cast<unsigned char>(clock_running_pass(1)));
}

// People ahead in the line: 0 to 5, more as post time nears, fewer in the last 45 seconds.
int people_ahead() {
  int count = static_cast<int>(r250n(6));
  const std::int32_t left = DayDat.ToPostTime;
  static const struct {
    std::int32_t below;
    int change;
  } kRush[] = {{240, 2}, {180, 1}, {120, 2}, {60, 1}, {45, -2}, {30, -3}};
  for (const auto& step : kRush) {
    if (left < step.below) {
      count += step.change;
    }
  }
  return count < 0 ? 0 : (count > 11 ? 11 : count);
}

// One bet from amount to confirmation; false when the player left the amount blank.
bool one_bet() {
  if (GetBaseAmount() == 0) {
    return false;
  }
  char start_over = GetTypeOfBet();
  // Kinds of more than one horse are bought single, as a wheel or as a box.
  const BetTypeRule* rule = rule_for_code(Ticket.Type);
  if (start_over == 0 && rule != nullptr && rule->horses >= 2) {
    start_over = GetTypeOfCombination();
  }
  if (start_over == 0) {
    start_over = GetHorseSelections();
  }
  if (start_over == 0) {
    start_over = CalculateTicketValue();
  }
  if (start_over == 0) {
    start_over = DisplayTicket(TicketCorrect);
  }
  if (start_over == 0) {
    BuyTicket();
  }
  return true;
}

}  // namespace

std::uint32_t WaitInLine() {
  const std::int32_t StartTime = DayDat.ToPostTime;
  std::uint32_t Amount = 2;
  bool QuitLine = false;
  ODWindow* window =
      od_window_create(3, 19, 60, 24, " In Line at Betting Window ", 0x1E, 0x1E, 0x1E, 0);
  od_set_attrib(0x1E);
  od_set_cursor(20, 4);
  od_printf("Please wait your turn, the are    people ahead of you.");
  od_set_attrib(0x1F);
  od_set_cursor(21, 5);
  od_printf("F) Faster Post Time Clock");
  od_set_cursor(22, 5);
  od_printf("S) Slower Post Time Clock");
  od_set_cursor(23, 5);
  od_printf("Q) Quit waiting in line");

  int position_in_line = people_ahead();
  std::uint16_t time_until_position[12] = {};
  std::uint16_t total_time = 0;
  // The person nearest the window (the highest position) leaves first.
  for (int c = position_in_line; c >= 0; --c) {
    const auto position_wait = static_cast<std::uint16_t>(r250n(25) + 5);
    time_until_position[c] = static_cast<std::uint16_t>(total_time + position_wait);
    total_time = static_cast<std::uint16_t>(total_time + position_wait);
  }

  while (!QuitLine && DayDat.ToPostTime > 0 && position_in_line != 0) {
    const int key = next_key();
    if (StartTime - DayDat.ToPostTime > time_until_position[position_in_line]) {
      --position_in_line;
    }
    od_set_attrib(0x1F);
    od_set_cursor(20, 35);
    od_printf("%2d", position_in_line);
    if (key == 'F') {
      ChangeClockSpeed(1);
    } else if (key == 'S') {
      ChangeClockSpeed(0);
    } else if (key == 'Q') {
      QuitLine = true;
      Amount = 0;
    }
  }
  od_window_remove(window);
  return Amount;
}

void BettingWindow() {
  if (PDat.CashOnHand <= 0) {
    OutOfMoney();
    return;
  }
  std::uint32_t Amount = WaitInLine();
  ODWindow* window = od_window_create(18, 3, 53, 16, " THE BETTING WINDOW ", 0x3F, 0x3F, 0x3F, 0);
  ClockSpeed = 1;
  while (Amount > 0 && DayDat.ToPostTime > 0) {
    Amount = one_bet() ? 2 : 0;
  }
  od_window_remove(window);
}

void BettingFunctions() {
  ODWindow* window = od_window_create(2, 20, 60, 24, " BETTING MENU ", 0x1F, 0x1F, 0x1F, 0);
  od_set_attrib(0x1E);
  od_set_cursor(21, 3);
  od_printf("B) Go to the Betting Window     F) Faster Post Time Clock");
  od_set_cursor(22, 3);
  od_printf("R) Review the Bets You've Made  S) Slower Post Time Clock");
  od_set_cursor(23, 3);
  od_printf("Q) Quit                         H) Help");
  bool quit = false;
  while (!quit && DayDat.ToPostTime > 0) {
    first_time_help(FirstHelp::BettingMenu);
    switch (next_key()) {
      case 'B':
        BettingWindow();
        break;
      case 'R':
        ReviewTickets();
        break;
      case 'F':
        ChangeClockSpeed(1);
        break;
      case 'S':
        ChangeClockSpeed(0);
        break;
      case 'H':
        Help("BETTING INFO", 1, 10, 3, 70, 19);
        break;
      case 'Q':
        quit = true;
        break;
      default:
        break;
    }
  }
  od_window_remove(window);
}

}  // namespace game
