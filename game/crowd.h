// The simulated crowd whose bets fill the pools and move the odds while the post-time clock runs.
#pragma once

#include <cstdint>

void ClearBetMatrix();  // empties the pools for a new race (the daily double survives race 2's set-up)
void GetSpectatorPerceptionFactor(std::uint8_t* SpectatorPerception, std::uint8_t race);
void GetDailyDoubleInfo();              // second race's horse count and perception
void UpdateSpectatorBets(char ShowUpdate);  // places the bets due; 1 also redraws the odds
void MakeASpectatorBet();
