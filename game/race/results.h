// After a race: the finish order, the payoff prices from the pools, the results box and the payoff.
#pragma once

#include <cstdint>

namespace game {

void PayLoop(std::uint8_t horse_count);  // results, prices, histories, ticket payoff
void GetFinishResults(
    std::uint8_t horse_count);  // fills Payoffs (and DailyDoubleRace1 after race 1)
void DisplayFinishResults();    // the results box
// The price of a $2 ticket from the pools, with the track's take and the $2.10 floor.
double CalculatePayout(std::uint32_t WinningPool, std::uint32_t SumOfWinningPools,
                       std::uint8_t NumberOfWinningPools, std::uint32_t TotalPool);

}  // namespace game
