// Tickets: cost, the paper ticket on screen, confirmation, the pools and the ticket file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "store/bet_types.h"
#include "store/records.h"

namespace game {

class PlayerChange;

char CalculateTicketValue();  // sets Ticket.TotalCost; 0 payable, 1 refused
// Draws Ticket, runs prompt while it is shown, removes it; returns prompt's value. The prompt
// carries what it needs (the payoff's position among the race's tickets, say) with it.
char DisplayTicket(const std::function<char()>& prompt);
char TicketCorrect();     // 0 = yes, buy; 1 = no or post time
char ViewTicketPause();   // 1 after a key
void UpdatePlayerBets();  // adds Ticket to the day's pools
int SaveTicket();         // appends Ticket to the ticket file; 0
// Buys the confirmed Ticket: its cost leaves the cash for the pools and the ticket goes on file,
// with the player's high-score entry, in one change of his files.
void BuyTicket();
char GetTicket(std::uint32_t offset);  // 1 with the record in Ticket; 0 when there is none
// The betting menu's review: each ticket bought for this race, oldest first, a key each; in the
// day's second race then the daily doubles carried from the first. Says so when there are none.
void ReviewTickets();
void OutOfMoney();  // the no-cash window
// At a race's set-up: removes the ticket file of the previous race; daily-double tickets bought in
// the first race survive into the second.
void RemoveTicketFile();
void RemoveTicketFile(PlayerChange& change);  // the same, staged in change

// --- Pieces shared by bet entry, the payoff and the tests.

inline constexpr std::size_t kBetSize = sizeof(Bet);  // one record of the ticket file

// A ticket whose horses run in the day's first and second races: it is kept for the second
// race's payoff and settled only there.
bool is_two_race_bet(std::uint8_t type);
// Horses in a race of today's card, counted from its lineup (0 for a race index past the card).
std::uint8_t race_field(std::uint8_t race);

// The post positions a ticket's second horses are chosen from: for a daily double the second race's
// field, any number; for every other kind the field of the race open, never the first horse.
struct SecondLeg {
  std::uint8_t field;  // positions 0..field-1 count
  int excluded;        // the position that cannot be chosen, -1 for none
};
SecondLeg second_leg(const Bet& bet);

// Calls fn(second, third) once per combination a two- or three-horse ticket buys (third = -1 for
// two-horse kinds); the single source of both the cost and the pool entries. Returns the count.
template <typename Fn>
unsigned for_each_combination(const Bet& bet, std::uint8_t field, Fn fn);

std::uint32_t ticket_cost(const Bet& bet);  // TotalCost of bet in the race open for betting
// "2,5,7", or "ALL" when all_count horses are marked; marks at field and above are ignored.
std::string horse_list_text(const std::uint8_t* marks, std::uint8_t field, std::uint8_t all_count);

// Companion files of the ticket file, beside it: the daily-double carry and the payoff's progress.
std::string daily_double_path();
std::string payoff_progress_path();

template <typename Fn>
unsigned for_each_combination(const Bet& bet, std::uint8_t field, Fn fn) {
  const BetTypeRule* rule = rule_for_code(bet.Type);
  if (rule == nullptr || rule->horses < 2) {
    return 0;
  }
  const SecondLeg leg = second_leg(bet);
  const bool has_third = rule->horses == 3;
  unsigned count = 0;
  for (int s = 0; s < leg.field && s < 12; ++s) {
    if (bet.SecondHorse[s] == 0) {
      continue;
    }
    if (!has_third) {
      fn(s, -1);
      ++count;
      continue;
    }
    for (int t = 0; t < field && t < 12; ++t) {
      if (bet.ThirdHorse[t] != 0 && t != s) {
        fn(s, t);
        ++count;
      }
    }
  }
  return count;
}

}  // namespace game
