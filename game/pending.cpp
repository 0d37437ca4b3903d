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


// ---- betting (menu, bet entry, tickets, payoff)
// ---- end of group
