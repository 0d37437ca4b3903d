// Settling tickets. settle_ticket decides what a ticket wins from the race's results, pool by pool
// as its bet-type row lists them (Win, Place and Show on the paid finishers, the others on the
// winning combination); TicketPayoff pays it and shows the verdict; PayTickets walks the race's
// tickets: the ticket file's, then after the day's second race the daily doubles carried from the
// first (daily doubles in the ticket file itself are never settled there).
//
// A session may end anywhere in the payoff and resume it at the next login. So that nothing is paid
// twice or lost, every settled ticket writes temp/<record>.pay (the race, the number of positions
// settled and the cash after them) and the player's cash in one change of his files, which lands
// whole or not at all. A resumed payoff takes its cash from that file and starts after the last
// position it names. The file goes at the next race's set-up.
#include "betting/ticket_payoff.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "betting/tickets.h"
#include "common/file_money.h"
#include "common/timing.h"
#include "door.h"
#include "store/bet_types.h"
#include "store/player_journal.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"
#include "store/working_files.h"

namespace game {

namespace {

bool marked(const std::uint8_t* marks, std::int32_t slot) {
  return slot >= 0 && slot < 12 && marks[slot] != 0;
}

// The positions settled and the cash after them, with the player's record, in one change.
void save_progress(std::uint32_t settled) {
  const std::string path = payoff_progress_path();
  const PayoffProgress progress{DayDat.RacesCompleted, settled,
                                file_from_money(PDat.CashOnHand, MoneyField::Cash, path.c_str())};
  PlayerChange change(record_number);
  change.replace(path.c_str(), &progress, sizeof progress, "PayTickets");
  change.save_player(PDat);
  change.commit("PayTickets");
}

bool load_progress(PayoffProgress& progress) {
  const std::string path = payoff_progress_path();
  const LoadResult result = load_record_file(path.c_str(), &progress, sizeof progress);
  if (result == LoadResult::Unreachable) {
    // There but out of reach: starting over would pay the settled tickets again.
    FileError(5, path.c_str(), "PayTickets");
  }
  if (result != LoadResult::Loaded) {
    return false;
  }
  progress.cash = money_from_file(progress.cash, MoneyField::Cash, path.c_str());
  return true;
}

// Shows ticket position of the race's tickets and settles it while it is shown.
void settle_at(std::uint32_t position) {
  DisplayTicket([position] { return TicketPayoff(position); });
}

// The settlement being written: each winning part adds its money and the next message line.
struct Payout {
  const Bet& bet;
  Settlement& settlement;
  int line = 0;

  void pay(double amount, const char* text) {
    settlement.amount += amount;
    if (line < 3) {
      settlement.lines[line++] = text;
    }
  }
  double amount_at(float price) const { return static_cast<double>(bet.BaseAmount) / 2.0 * price; }
};

// Win, Place or Show: the first horse is one of the pool's paid finishers.
void settle_one_horse(Pool pool, const BetPayoffs& p, Payout& out) {
  const PoolRule& rule = pool_rule(pool);
  const std::int32_t finishers[3] = {p.First, p.Second, p.Third};
  for (int place = 0; place < rule.places_paid && place < 3; ++place) {
    if (out.bet.FirstHorse == finishers[place]) {
      const double amount = out.amount_at(p.*price_field(pool, place));
      char text[81];
      std::snprintf(text, sizeof text, "$%ld %s on Horse %ld pays $%.2lf",
                    static_cast<long>(out.bet.BaseAmount), rule.label,
                    static_cast<long>(finishers[place]) + 1, amount);
      out.pay(amount, text);
      return;
    }
  }
}

// Whether the ticket names the combination: its first horse, then a marked second (and third).
bool names(const Bet& bet, const WinningCombination& win) {
  return bet.FirstHorse == win.slots[0] && marked(bet.SecondHorse, win.slots[1]) &&
         (win.horses < 3 || marked(bet.ThirdHorse, win.slots[2]));
}

// A pool paid on a combination: the ticket holds the winning one, in either order where the pool
// pays a pair either way or the ticket is a box. A wheel holds at most one, so it is paid once.
void settle_combination(const BetTypeRule& rule, Pool pool, const BetPayoffs& p,
                        std::int32_t dd_race1, Payout& out) {
  const WinningCombination win = winning_combination(pool, p, dd_race1);
  WinningCombination reversed = win;
  std::swap(reversed.slots[0], reversed.slots[1]);
  const bool either_order = !pool_rule(pool).is_in_order || rule.combination == Combination::Box;
  if (!names(out.bet, win) && !(either_order && names(out.bet, reversed))) {
    return;
  }
  const double amount = out.amount_at(p.*price_field(pool, 0));
  char text[81];
  std::snprintf(text, sizeof text, "$%ld %s (%s) pays $%.2lf",
                static_cast<long>(out.bet.BaseAmount), pool_rule(pool).label,
                combination_text(pool, win).c_str(), amount);
  out.pay(amount, text);
}

}  // namespace

Settlement settle_ticket(const Bet& bet, const BetPayoffs& p, std::int32_t dd_race1) {
  Settlement s;
  s.lines[0] = "Sorry, this ticket was not a winner.";
  const BetTypeRule* rule = rule_for_code(bet.Type);
  if (rule == nullptr) {
    return s;  // not a kind of bet: wins nothing
  }
  Payout payout{bet, s};
  for (Pool pool : rule->pools) {
    if (rule->horses == 1) {
      settle_one_horse(pool, p, payout);
    } else {
      settle_combination(*rule, pool, p, dd_race1, payout);
    }
  }
  return s;
}

char TicketPayoff(std::optional<std::uint32_t> position) {
  const Settlement s = settle_ticket(Ticket, Payoffs, DayDat.DailyDoubleRace1);
  PDat.CashOnHand += s.amount;
  if (PDat.CashOnHand >= kCashCap) {
    PDat.CashOnHand = kCashCap;
  }
  if (position.has_value()) {
    save_progress(*position + 1);
  }

  int bottom = 22;
  for (int k = 1; k < 3; ++k) {
    if (!s.lines[k].empty()) {
      ++bottom;
    }
  }
  ODWindow* window = od_window_create(15, 19, 65, bottom, nullptr, 0x1E, 0x1E, 0x1E, 0);
  od_set_attrib(0x1E);
  int row = 20;
  for (const std::string& text : s.lines) {
    if (row == 20 || !text.empty()) {
      od_set_cursor(row++, 16);
      od_printf("%s", text.c_str());
    }
  }
  od_set_attrib(0x1F);
  od_set_cursor(row, 26);
  od_printf("Press any key to continue....");
  TimedWait(30.0, TRUE);
  od_window_remove(window);
  return 1;
}

void PayTickets() {
  std::uint32_t start = 0;
  PayoffProgress progress{};
  if (load_progress(progress) && progress.race == DayDat.RacesCompleted) {
    // A payoff broken off earlier: its cash is the truth, whatever was saved after it.
    start = progress.settled;
    PDat.CashOnHand = progress.cash;
    SavePlayerRecord(&PDat, &record_number);
  }

  const std::uint32_t in_ticket_file = ticket_record_count(TicketPath);
  for (std::uint32_t n = start;; ++n) {
    if (GetTicket(n) != 1) {
      break;
    }
    if (!is_two_race_bet(Ticket.Type)) {
      settle_at(n);
    }
  }

  if (DayDat.RacesCompleted != kSecondLegRace) {
    return;
  }
  const std::string carried = daily_double_path();
  for (std::uint32_t k = start > in_ticket_file ? start - in_ticket_file : 0;; ++k) {
    if (read_ticket_record(carried.c_str(), k, Ticket) != 1) {
      break;
    }
    settle_at(in_ticket_file + k);
  }
}

}  // namespace game
