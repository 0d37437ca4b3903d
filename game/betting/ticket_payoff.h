// Settling the player's tickets against the race's results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/records.h"

namespace game {

// Settles Ticket, adds its winnings to PDat.CashOnHand and shows the verdict; returns 1. With the
// ticket's position among the race's tickets, the cash after it is saved as the payoff's progress
// (PayTickets passes it); without, nothing is saved.
char TicketPayoff(std::optional<std::uint32_t> position);
// The payoff's last step: shows and settles every ticket of the race just run, each exactly once
// even when a session broken off during the payoff resumes it.
void PayTickets();

// What one ticket wins: the money and up to three message lines (the first is the loser's line when
// nothing is won). dd_race1 is the slot that won the day's first race.
struct Settlement {
  double amount = 0.0;
  std::string lines[3];
};
Settlement settle_ticket(const Bet& bet, const BetPayoffs& payoffs, std::int32_t dd_race1);

inline constexpr double kCashCap =
    5000.00;  // the most cash a player holds once a ticket is settled

}  // namespace game
