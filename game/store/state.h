// The game's program-wide records and constant tables, defined once in state.cpp. Everything that
// more than one activity reads or writes lives here, grouped by the activity that owns it; state
// private to one activity stays in that activity's file.
#pragma once

#include <cstdint>

#include "store/records.h"

namespace game {

// Version label: title screen, closing screen and the header record of player.dat.
inline constexpr char kVersionLabel[] = "Trottarine 'Lite' v1.0";

// --- Program entry.
extern long seed_long;         // calendar time read at start-up
extern std::int16_t seed_int;  // seed_long / 2 truncated to 16 bits; handed to r250_init
extern char RunEditor;         // 1 when the command line chose the editors

// --- Player login.
extern PlayerData PDat;              // the current player's record
extern std::uint32_t record_number;  // its record number in player.dat; 0 until login is done

// --- The player's day.
extern DayData DayDat;       // the day state, stored whole as the day file
extern char DayDatPath[80];  // <cwd>/temp/<record_number>.dat; empty until the day check
extern char TicketPath[80];  // <cwd>/temp/<record_number>.bet

// --- The race screen and the race.
extern char Quit;                    // 1 once the player confirmed quitting
extern int ClockSpeed;               // post-time clock seconds per real second: 1, 2, 4, .. 64
extern std::uint8_t HorsesThisRace;  // horses in the current race, 6..12
extern HorseData Horse[12];          // the current race's horses by slot

// --- The crowd.
class Crowd;
// The crowd's batch schedule. Program-wide because every clock-running wait, on whatever screen,
// lets the crowd bet (UpdateSpectatorBets); kept for the program run, never saved. The class and
// this one instance are in crowd/crowd.h and crowd.cpp.
extern Crowd crowd;
extern std::uint8_t SpectatorPerceptionFactor[12];      // perception 10..100 per horse of this race
extern std::int8_t Race2SpectatorPerceptionFactor[12];  // the same for the day's second race
extern std::uint8_t Race2HorsesThisRace;                // horses in the day's second race

// --- Tickets and payoffs.
extern Bet Ticket;          // the ticket being bought, reviewed or settled
extern BetPayoffs Payoffs;  // the results of the race just run

// --- Constant tables.
extern const char sz_TrackCondition[4][8];  // "Raining", "Muddy", "Normal", "Dry"
extern const char sz_RaceLength[8][15];     // "5 1/2 furlongs" .. "1 1/8 mile"
extern const char Jockeys[20][12];          // an initial, a blank and a surname
extern const std::int8_t JockeyAbility[20];
// The bet-type table's names and ticket codes as 19-byte rows indexed by the Bet record's Type;
// defined with that table in bet_types.cpp.
extern const char (&sz_bet_type)[13][19];  // names shown in the betting window
extern const char (&sz_TType)[13][19];     // 7-character codes printed on tickets
// Per race open for betting (0..2) and pool (Win, Place, Show, Quinella, Exacta, Trifecta, Daily
// Double): the crowd's weight in percent for bets of that pool; 0 = not offered in that race.
extern const std::uint8_t BetTypeFactor[3][7];

}  // namespace game
