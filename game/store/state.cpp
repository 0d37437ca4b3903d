// Definitions of the program-wide records and the constant tables declared in state.h.
#include "store/state.h"

namespace game {

// Storage for the state the game's activities share through the extern declarations in state.h.
// Including that header also matters for the const tables: a namespace-scope const is private to
// its file unless an extern declaration came first.
long seed_long = 0;
std::int16_t seed_int = 0;
char RunEditor = 0;

PlayerData PDat = {};
std::uint32_t record_number = 0;

DayData DayDat = {};
char DayDatPath[80] = "";
char TicketPath[80] = "";

char Quit = 0;
// Starts at 1, the slowest speed state.h lists; 0 is not one of them.
int ClockSpeed = 1;
std::uint8_t HorsesThisRace = 0;
HorseData Horse[12] = {};

std::uint8_t SpectatorPerceptionFactor[12] = {};
// Signed, but perception stops at 100 and an int8_t holds 127.
std::int8_t Race2SpectatorPerceptionFactor[12] = {};
std::uint8_t Race2HorsesThisRace = 0;

Bet Ticket = {};
BetPayoffs Payoffs = {};

const char sz_TrackCondition[4][8] = {"Raining", "Muddy", "Normal", "Dry"};

// The longest text, "5 1/2 furlongs", has 14 characters and fills a 15-byte row with its
// terminator.
const char sz_RaceLength[8][15] = {"5 1/2 furlongs", "6 furlongs", "6 1/2 furlongs", "7 furlongs",
                                   "7 1/2 furlongs", "1 mile",     "1 1/16 mile",    "1 1/8 mile"};

const char Jockeys[20][12] = {"A. Marchand", "B. Okafor",   "C. Lindqvst", "D. Ferreira",
                              "E. Halloran", "F. Nakamura", "G. Petrov",   "H. Osei",
                              "I. Castillo", "J. Brennan",  "K. Varga",    "L. Duchamp",
                              "M. Rossetti", "N. Adeyemi",  "O. Kowalski", "P. Ibarra",
                              "R. Tremblay", "S. Moreau",   "T. Whitlock", "V. Szabo"};

// As many entries as Jockeys, so an index 0..19 fits both.
const std::int8_t JockeyAbility[20] = {20, 15, 30, 25, 50, 60, 10, 70, 90, 80,
                                       22, 55, 78, 42, 75, 45, 85, 95, 40, 5};

// Columns: Win, Place, Show, Quinella, Exacta, Trifecta, Daily Double.
const std::uint8_t BetTypeFactor[3][7] = {
    {50, 50, 50, 100, 0, 0, 75},  // first race
    {50, 50, 50, 0, 100, 0, 0},   // second race
    {50, 50, 50, 0, 0, 100, 0},   // third race
};

}  // namespace game
