// Stand-ins for activities that are still being built, so that every branch links. Each group is
// removed by the activity that replaces it; the file goes when the last group does.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <cstdio>
#include <cstdlib>

#include "state.h"

// ---- frame (command line, title screens, files, random numbers, timing, money text, records, login, day, help, high scores)
#include "command_line.h"
#include "title_screens.h"
#include "shared_file.h"
#include "r250.h"
#include "timing.h"
#include "money_text.h"
#include "record_files.h"
#include "player_file.h"
#include "day.h"
#include "help.h"
#include "high_scores.h"
char ProcessCmdLine(int ac, char** av) { return 0; }
void CommandLineHelp() { std::exit(0); }
int initialize() { return 0; }
void TitleScreen() { }
void FinalFunction() { }
void EndTitleScreen() { }
std::FILE* ExclusiveFileOpen(const char* pszFileName, const char* pszMode, int* phHandle) { return 0; }
void ExclusiveFileClose(std::FILE* pfFile, int hHandle) { }
void FileError(int FError, const char* PathInfo, const char* FunctionName) { }
void r250_init(int seed) { }
std::uint16_t r250() { return 0; }
unsigned r250n(std::uint16_t n) { return 0; }
void slice(int factor) { }
void tinyslice(int factor) { }
void TimedWait(double wait_length, char KeyPressEnds) { }
int ascMoney(char* pszMoneyText, double MoneyAmount, int maxchars, char dollarsign) { return 0; }
int my_strrem(char* string, char char_to_remove) { return 0; }
std::int32_t HowManyHorses() { return 0; }
void GetHorseRecord(HorseData* record, std::int32_t* index) { }
void PutHorseRecord(HorseData* record, std::int32_t* index) { }
std::int32_t HowManyPlayers() { return 0; }
int LoadPlayerRecord(PlayerData* record, std::uint32_t* index) { return 0; }
int SavePlayerRecord(PlayerData* record, std::uint32_t* index) { return 0; }
void SortHorseData() { }
void SortPlayerData() { }
int FindRecord(const char* search, HorseData* record, std::int32_t* index, std::int32_t max_index) { return 0; }
int FindPlayerRecord(const char* search, PlayerData* record, std::uint32_t* index, std::int32_t max_index) { return 0; }
bool is_deleted_name(const char* name) { return 0; }
int ProcessPlayerDat() { return 0; }
void NewWeekTest() { }
void NewDayTest() { }
void CreateDayData() { }
void GetTodaysLineup() { }
std::uint8_t GetTrackCondition(std::int8_t PreviousCondition) { return 0; }
int SaveDayDat() { return 0; }
int LoadDayDat() { return 0; }
void Help(const char* help_header, std::uint8_t in_play_loop, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) { }
void UpdateHighScores(double net_worth) { }
void GenerateHighScoreText() { }
// ---- end of group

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
