// The on-disk record types, packed byte for byte as they lie in the data files (little-endian, no
// padding), so that player.dat, horse.dat, topthree.dat, highscor.dat, the day files and the ticket
// files stay interchangeable with every other copy of the program. Each record is read and written
// whole; the static_asserts pin every size and offset.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace game {

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

#pragma pack(push, 1)

// One player of player.dat (record 0 is the file's header).
struct PlayerData {
  char Name[36];                // the caller's name, zero-terminated, the player's key
  std::int32_t LastTimePlayed;  // calendar time of the last login that passed the day check
  double CashOnHand;            // dollars
  double TotalDebt;             // dollars owed to the bank
  std::uint8_t NewbieHelp;      // one bit per first-time help topic already shown
};

// What the player is worth: cash on hand less the debt, in dollars. The high-roller list, the
// league's figures and every screen that shows a worth use this.
inline double net_worth(const PlayerData& player) {
  return player.CashOnHand - player.TotalDebt;
}

// One past race of a horse.
struct HorseHistoricalData {
  std::uint8_t RaceLength;          // 0..7
  std::int32_t RaceTime;            // calendar time the race started; > 0 in every entry in use
  std::uint8_t TrackCondition;      // 0..3
  std::uint8_t FinishOrder;         // 1 = won
  std::uint8_t FinishLengths;       // margin value
  std::uint8_t Jockey;              // 0..19
  std::uint32_t TopThreeFinishers;  // record number in topthree.dat
};

// One horse of horse.dat.
struct HorseData {
  char Name[32];
  std::int32_t Factor_Speed;
  std::int32_t Factor_Constitution;
  std::int32_t Factor_Endurance;
  std::int32_t Factor_Raining;
  std::int32_t Factor_Mud;
  std::int32_t Factor_Normal;
  std::int32_t Factor_Dry;
  HorseHistoricalData HorseHistory[10];  // entry 0 the most recent
};

// One line of topthree.dat.
struct TopThreeData {
  char TopThreeFinishers[40];  // "first,second,third", NUL-padded, no terminator when 40 long
  std::uint8_t Used;           // history entries that refer to this line; 0 = free
};

// A cell of the track map.
struct screen_cell {
  std::int8_t row;
  std::int8_t column;
};

// One race of the day's card.
struct Lineup {
  std::uint8_t TrackCondition;  // 0..3
  std::uint8_t RaceLength;      // 0..7
  std::int32_t slot[12];        // horse.dat record numbers; -1 after the last horse
  std::uint8_t jockey[12];      // jockey numbers 0..19
};

// A player's racing day: the card, the clock, the race state and the pools. Stored whole as the day
// file.
struct DayData {
  std::int32_t ToPostTime;       // -1 not set up, 240 at set-up, 0 post time
  std::uint8_t RacesCompleted;   // 0..3, also the current race's index
  std::uint8_t AvailableCredit;  // dollars the player may still borrow today
  std::uint32_t SpectatorBetsToMake;
  std::uint32_t SpectatorBetsMade;
  std::int32_t DailyDoubleRace1;  // winning slot of the first race
  Lineup TodaysLineup[3];
  screen_cell CurrentCell[12];
  std::uint8_t RunStroke[12];
  std::uint8_t FinishCounter;
  std::uint8_t Lengths;
  std::int8_t FinishOrder[12];  // -1 lap still to run, 0 running, 1..12 place
  std::uint8_t FinishLengths[12];
  std::int32_t RaceTime;  // calendar time the current race started
  std::uint32_t TotalBets_Win;
  std::uint32_t TotalBets_Place;
  std::uint32_t TotalBets_Show;
  std::uint32_t TotalBets_Quinella;
  std::uint32_t TotalBets_Exacta;
  std::uint32_t TotalBets_Trifecta;
  std::uint32_t TotalBets_DailyDouble;
  std::uint32_t Win[12];
  std::uint32_t Place[12];
  std::uint32_t Show[12];
  std::uint32_t Quinella[12][12];
  std::uint32_t Exacta[12][12];
  std::uint32_t Trifecta[12][12][12];
  std::uint32_t DailyDouble[12][12];  // [slot in race 1][slot in race 2]
};

// One ticket: the in-memory Ticket and a record of the ticket file.
struct Bet {
  std::uint32_t BaseAmount;  // dollars per combination
  std::uint32_t TotalCost;   // dollars paid for the ticket
  std::uint8_t Type;         // bet-type code 0..12
  char Date[10];             // "%d-%b-%y"
  char Time[9];              // "%X"
  std::uint8_t FirstHorse;   // slot 0..11
  std::uint8_t SecondHorse[12];
  std::uint8_t ThirdHorse[12];
};

// One entry of highscor.dat.
struct hscore {
  char Name[36];
  std::int32_t LastTimePlayed;
  double NetWorth;
};

// How far the current race got: temp/<record>.run, beside the day file. The race index, lineup and
// start time name the race it belongs to.
struct RaceProgressRecord {
  std::int32_t RaceTime;
  std::uint8_t race;  // DayDat.RacesCompleted of the race
  Lineup lineup;
  std::uint8_t stage;       // 0 not started, 1 running, 2 recording histories, 3 recorded
  std::uint32_t top_three;  // the race's top-three line, from stage 2 on
};

// How far the payoff of the race just run got: temp/<record>.pay.
struct PayoffProgress {
  std::uint8_t race;      // DayDat.RacesCompleted of the race being paid
  std::uint32_t settled;  // positions settled, ticket file first, then the daily doubles
  double cash;            // PDat.CashOnHand after them
};

#pragma pack(pop)

// The results of the race just run; memory only.
struct BetPayoffs {
  std::int32_t First;
  std::int32_t Second;
  std::int32_t Third;
  float First_Win;
  float First_Place;
  float First_Show;
  float Second_Place;
  float Second_Show;
  float Third_Show;
  float Quinella;
  float Exacta;
  float Trifecta;
  float DailyDouble;
};

static_assert(sizeof(PlayerData) == 57);
static_assert(offsetof(PlayerData, LastTimePlayed) == 36);
static_assert(offsetof(PlayerData, CashOnHand) == 40);
static_assert(offsetof(PlayerData, TotalDebt) == 48);
static_assert(offsetof(PlayerData, NewbieHelp) == 56);

static_assert(sizeof(HorseHistoricalData) == 13);
static_assert(offsetof(HorseHistoricalData, RaceTime) == 1);
static_assert(offsetof(HorseHistoricalData, TrackCondition) == 5);
static_assert(offsetof(HorseHistoricalData, FinishOrder) == 6);
static_assert(offsetof(HorseHistoricalData, FinishLengths) == 7);
static_assert(offsetof(HorseHistoricalData, Jockey) == 8);
static_assert(offsetof(HorseHistoricalData, TopThreeFinishers) == 9);

static_assert(sizeof(HorseData) == 190);
static_assert(offsetof(HorseData, Factor_Speed) == 32);
static_assert(offsetof(HorseData, Factor_Constitution) == 36);
static_assert(offsetof(HorseData, Factor_Endurance) == 40);
static_assert(offsetof(HorseData, Factor_Raining) == 44);
static_assert(offsetof(HorseData, Factor_Mud) == 48);
static_assert(offsetof(HorseData, Factor_Normal) == 52);
static_assert(offsetof(HorseData, Factor_Dry) == 56);
static_assert(offsetof(HorseData, HorseHistory) == 60);

static_assert(sizeof(TopThreeData) == 41);
static_assert(offsetof(TopThreeData, Used) == 40);

static_assert(sizeof(screen_cell) == 2);
static_assert(sizeof(Lineup) == 62);
static_assert(offsetof(Lineup, slot) == 2);
static_assert(offsetof(Lineup, jockey) == 50);

static_assert(sizeof(DayData) == 9082);
static_assert(offsetof(DayData, RacesCompleted) == 4);
static_assert(offsetof(DayData, AvailableCredit) == 5);
static_assert(offsetof(DayData, SpectatorBetsToMake) == 6);
static_assert(offsetof(DayData, SpectatorBetsMade) == 10);
static_assert(offsetof(DayData, DailyDoubleRace1) == 14);
static_assert(offsetof(DayData, TodaysLineup) == 18);
static_assert(offsetof(DayData, CurrentCell) == 204);
static_assert(offsetof(DayData, RunStroke) == 228);
static_assert(offsetof(DayData, FinishCounter) == 240);
static_assert(offsetof(DayData, Lengths) == 241);
static_assert(offsetof(DayData, FinishOrder) == 242);
static_assert(offsetof(DayData, FinishLengths) == 254);
static_assert(offsetof(DayData, RaceTime) == 266);
static_assert(offsetof(DayData, TotalBets_Win) == 270);
static_assert(offsetof(DayData, TotalBets_DailyDouble) == 294);
static_assert(offsetof(DayData, Win) == 298);
static_assert(offsetof(DayData, Place) == 346);
static_assert(offsetof(DayData, Show) == 394);
static_assert(offsetof(DayData, Quinella) == 442);
static_assert(offsetof(DayData, Exacta) == 1018);
static_assert(offsetof(DayData, Trifecta) == 1594);
static_assert(offsetof(DayData, DailyDouble) == 8506);

static_assert(sizeof(Bet) == 53);
static_assert(offsetof(Bet, TotalCost) == 4);
static_assert(offsetof(Bet, Type) == 8);
static_assert(offsetof(Bet, Date) == 9);
static_assert(offsetof(Bet, Time) == 19);
static_assert(offsetof(Bet, FirstHorse) == 28);
static_assert(offsetof(Bet, SecondHorse) == 29);
static_assert(offsetof(Bet, ThirdHorse) == 41);

static_assert(sizeof(RaceProgressRecord) == 72);
static_assert(offsetof(RaceProgressRecord, lineup) == 5);
static_assert(offsetof(RaceProgressRecord, stage) == 67);
static_assert(sizeof(PayoffProgress) == 13);
static_assert(offsetof(PayoffProgress, cash) == 5);

static_assert(sizeof(hscore) == 48);
static_assert(offsetof(hscore, LastTimePlayed) == 36);
static_assert(offsetof(hscore, NetWorth) == 40);

}  // namespace game
