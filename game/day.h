// The player's racing day: the day file, the new-week and new-day checks and drawing the race card.
#pragma once

#include <cstdint>

void NewWeekTest();     // new week: cash 1000.00, debt 0, "NEW WEEK" help; always saves the player
void NewDayTest();      // sets the day-file paths, starts a new day when due, stamps the login, loads
void CreateDayData();   // a new day: counters reset, a new card drawn, saved
void GetTodaysLineup(); // draws the three races into DayDat.TodaysLineup; too few horses ends with 1
std::uint8_t GetTrackCondition(std::int8_t PreviousCondition);  // -1 for the day's first race
int SaveDayDat();       // writes DayDat whole to DayDatPath; 0
int LoadDayDat();       // 0 when read, 1 when the day file did not open
