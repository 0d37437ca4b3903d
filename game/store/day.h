// The player's racing day: the day file, the new-week and new-day checks and drawing the race card.
#pragma once

#include <cstdint>

#include "common/calendar.h"

namespace game {

class PlayerChange;

// At a new week resets cash to 1000.00 and debt to 0; always saves the player. True at a new week.
bool NewWeekTest();
bool NewWeekTest(PlayerChange& change);  // the same, the player staged in change
void NewDayTest();  // sets the day-file paths, starts a new day when due, stamps the login, loads
// The same, the new day and the stamped player staged in change, which it then commits (with
// whatever the week check staged in it) before it loads the day.
void NewDayTest(PlayerChange& change);
void CreateDayData();                      // a new day: counters reset, a new card drawn, saved
void CreateDayData(PlayerChange& change);  // the same, the day staged in change
void GetTodaysLineup();  // draws the three races into DayDat.TodaysLineup; too few horses ends with
                         // 1
std::uint8_t GetTrackCondition(std::int8_t PreviousCondition);  // -1 for the day's first race
int SaveDayDat();                      // writes DayDat whole to DayDatPath; 0
void stage_day(PlayerChange& change);  // DayDat staged in change as SaveDayDat writes it
// 0 when read (and mended when it had to be: see day_mend.h), 1 when the day file did not open.
int LoadDayDat();

// True once DayDat holds a real day (loaded from the day file or drawn), so that it may be saved.
bool day_is_established();
// Forgets the day state of a previous session in this process (paths and the established flag).
void reset_day_state();

}  // namespace game
