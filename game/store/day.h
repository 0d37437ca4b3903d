// The player's racing day: the day file, the new-week and new-day checks and drawing the race card.
#pragma once

#include <cstdint>

namespace game {

// At a new week resets cash to 1000.00 and debt to 0; always saves the player. True at a new week.
bool NewWeekTest();
void NewDayTest();  // sets the day-file paths, starts a new day when due, stamps the login, loads
void CreateDayData();    // a new day: counters reset, a new card drawn, saved
void GetTodaysLineup();  // draws the three races into DayDat.TodaysLineup; too few horses ends with
                         // 1
std::uint8_t GetTrackCondition(std::int8_t PreviousCondition);  // -1 for the day's first race
int SaveDayDat();  // writes DayDat whole to DayDatPath; 0
// 0 when read (and mended when it had to be: see day_mend.h), 1 when the day file did not open.
int LoadDayDat();

// Calendar time of the start of the week holding calendar_s: the Sunday before, 00:00 local time.
std::int64_t week_start_s(std::int64_t calendar_s);
// True once DayDat holds a real day (loaded from the day file or drawn), so that it may be saved.
bool day_is_established();
// Forgets the day state of a previous session in this process (paths and the established flag).
void reset_day_state();

}  // namespace game
