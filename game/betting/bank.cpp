// The bank: an automated teller that lends within the day's credit line (DayDat.AvailableCredit,
// $200 on a new day). A loan raises both cash and debt; nothing is repaid here. The amount is read
// with the clock running, so post time ends a visit; one visit grants at most one loan. A loan is
// one change of the player's files: cash and debt in player.dat, the credit line in the day file
// and his high-score entry land together or not at all.
#include "betting/bank.h"

#include <cstdio>
#include <cstring>

#include "common/timing.h"
#include "door.h"
#include "screen/clock_input.h"
#include "screen/race_screen.h"
#include "store/day.h"
#include "store/high_scores.h"
#include "store/player_journal.h"
#include "store/state.h"

namespace game {

namespace {

constexpr std::uint8_t kWindowColour = 0x2F;
constexpr std::uint8_t kFieldColour = 0x20;
constexpr int kDailyCredit = 200;

void print_at(int row, int column, const char* text) {
  od_set_cursor(row, column);
  od_printf("%s", text);
}

void show_credit_left() {
  od_set_cursor(9, 18);
  if (DayDat.AvailableCredit == kDailyCredit) {
    od_printf("You may borrow up to $200 today.");
  } else {
    od_printf("You may still borrow up to $%d today.", DayDat.AvailableCredit);
  }
}

void grant_loan(int loan_amount) {
  PDat.CashOnHand += loan_amount;
  PDat.TotalDebt += loan_amount;
  DayDat.AvailableCredit = static_cast<std::uint8_t>(DayDat.AvailableCredit - loan_amount);
  PlayerChange change(record_number);
  change.save_player(PDat);
  stage_day(change);
  change.merge_high_score(high_score_entry(net_worth(PDat)));
  change.commit("GoToBank");
  show_money_line();
  od_kernel();  // the new cash goes to the caller at once, before the approval is drawn
  od_set_attrib(kWindowColour);
  od_set_cursor(12, 18);
  od_printf("Your request for $%d is approved", loan_amount);
  print_at(13, 18, "and has been added to your account.");
  TimedWait(4.0, TRUE);
}

void refuse_loan(int loan_amount) {
  od_set_cursor(12, 18);
  od_printf("Your request for $%d is more", loan_amount);
  print_at(13, 18, "than your available credit!");
  TimedWait(4.0, TRUE);
  od_set_cursor(12, 18);
  od_repeat(' ', 29);
  od_set_cursor(13, 18);
  od_repeat(' ', 27);
}

// Asks for amounts until a loan is granted, the player leaves or post time comes.
void take_requests() {
  bool visit_over = false;
  while (!visit_over && DayDat.ToPostTime > 0) {
    char amount_buffer[4] = "0";
    od_set_attrib(kWindowColour);
    print_at(10, 18, "Enter the ");
    od_set_attrib(kFieldColour);
    od_printf("Amount");
    od_set_attrib(kWindowColour);
    od_printf(" you want to borrow: $    ");
    print_at(12, 18, "Leave the Amount blank and");
    print_at(13, 18, "press [ENTER] to Quit.");
    GetNumbersAndUpdate(amount_buffer, 10, 56, kFieldColour, 3, "0123456789");
    if (DayDat.ToPostTime <= 0) {
      return;  // post time cut the entry short: no loan
    }
    int loan_amount = 0;
    std::sscanf(amount_buffer, "%d", &loan_amount);
    od_set_attrib(kWindowColour);
    if (loan_amount <= 0) {
      visit_over = true;
    } else if (loan_amount <= DayDat.AvailableCredit) {
      grant_loan(loan_amount);
      visit_over = true;
    } else {
      refuse_loan(loan_amount);
    }
  }
}

}  // namespace

void GoToBank() {
  ODWindow* window = od_window_create(17, 8, 61, 14, " The ATM Machine ", kWindowColour,
                                      kWindowColour, kWindowColour, 0);
  od_set_attrib(kWindowColour);
  if (DayDat.AvailableCredit == 0) {
    print_at(9, 18, "You have no more available credit today.");
    TimedWait(5.0, TRUE);
  } else {
    show_credit_left();
    take_requests();
  }
  if (window != nullptr) {
    od_window_remove(window);
  }
}

}  // namespace game
