// Stand-ins for activities that are still being built, so that every branch links. Each group is
// removed by the activity that replaces it; the file goes when the last group does.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdio>
#include <cstdlib>

#include "state.h"

// ---- race (race, track map, results and prices, horse histories)
#include "race.h"
#include "results.h"
#include "horse_history.h"
void RaceLoop(std::uint8_t horse_count) { }
void InitRaceFactors() { }
char BeatFactors(std::uint8_t slot) { return 0; }
void PayLoop(std::uint8_t horse_count) { }
void GetFinishResults(std::uint8_t horse_count) { }
void DisplayFinishResults() { }
double CalculatePayout(std::uint32_t WinningPool, std::uint32_t SumOfWinningPools, std::uint8_t NumberOfWinningPools, std::uint32_t TotalPool) { return 0; }
std::uint32_t SaveTopThreeLine() { return 0; }
void SaveHorseHistory(std::uint8_t horse_count) { }
#include "track_map.h"
const screen_cell desired_cell[kTrackRows][kTrackCols][3] = {};
// ---- end of group

// ---- play day (race screen, clock-running input, crowd, bank, racing form)
#include "play_loop.h"
#include "clock_input.h"
#include "crowd.h"
#include "bank.h"
#include "racing_form.h"
void playloop() { }
void DisplayPlayMenu() { }
void UpdatePostTime() { }
void UpdateOddsDisplay() { }
void UpdateMoneyDisplay() { }
void SetHorsesInGate() { }
void ChangeClockSpeed(char change) { }
std::uint8_t DisplayLineup(std::uint8_t race, std::uint8_t row, std::uint8_t column, std::uint8_t jockey_column) { return 0; }
char QuitFunction() { return 0; }
char clock_running_pass(char show_odds) { return 0; }
void ViewPause() { }
void GetNumbersAndUpdate(char* buffer, std::uint8_t row, std::uint8_t column, std::uint8_t attrib, std::uint8_t max_length, const char* valid_chars) { }
void ClearBetMatrix() { }
void GetSpectatorPerceptionFactor(std::uint8_t* SpectatorPerception, std::uint8_t race) { }
void GetDailyDoubleInfo() { }
void UpdateSpectatorBets(char ShowUpdate) { }
void MakeASpectatorBet() { }
void GoToBank() { }
void ViewRacingForm() { }
void PickHorseHistory(int race) { }
void show_history(HorseData* record, int row, char clear_window) { }
// ---- end of group

// ---- betting (menu, bet entry, tickets, payoff)
#include "betting_menu.h"
#include "bet_entry.h"
#include "tickets.h"
#include "ticket_payoff.h"
void BettingFunctions() { }
void BettingWindow() { }
std::uint32_t WaitInLine() { return 0; }
std::uint32_t GetBaseAmount() { return 0; }
char GetTypeOfBet() { return 0; }
char GetTypeOfCombination() { return 0; }
char GetHorseSelections() { return 0; }
char CalculateTicketValue() { return 0; }
char DisplayTicket(char (*prompt)()) { return 0; }
char TicketCorrect() { return 0; }
char ViewTicketPause() { return 0; }
void UpdatePlayerBets() { }
int SaveTicket() { return 0; }
char GetTicket(std::uint32_t offset) { return 0; }
void OutOfMoney() { }
void RemoveTicketFile() { std::remove(TicketPath); }
char TicketPayoff() { return 0; }
void PayTickets() { }
// ---- end of group

// ---- editors
#include "../editor/editor.h"
void trot_editor() { }
void HorseFile() { }
void PlayerFile() { }
// ---- end of group

