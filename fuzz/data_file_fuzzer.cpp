// Any bytes as one of the game's data files, read by the code that reads that file in the game:
// TROTT_DATA_FILE picks the row of kReaders. The input is written into a door session of the test
// harness (a scratch directory with the other files the reader needs, a virtual clock, a scripted
// caller), then the reader runs; a session that the reader ends through FileError is an answer,
// not a fault. A harness failure (a busy loop) aborts, as a crash does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "betting/ticket_payoff.h"
#include "betting/tickets.h"
#include "crowd/crowd.h"
#include "door.h"
#include "horse_records.h"
#include "player_editor.h"
#include "race/horse_history.h"
#include "race/race_progress.h"
#include "race/racing_form.h"
#include "race/results.h"
#include "screen/help.h"
#include "screen/race_screen.h"
#include "store/day.h"
#include "store/high_scores.h"
#include "store/player_file.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

constexpr int kHorses = 40;
constexpr std::size_t kProgressRecordSize =
    72;  // temp/<n>.run: RaceTime, race, Lineup, stage, line

void write_bytes(const char* name, std::string_view bytes) {
  if (std::FILE* out = std::fopen(name, "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
}

template <typename Record>
void write_records(const char* name, const Record* records, std::size_t count) {
  write_bytes(name, {reinterpret_cast<const char*>(records), count * sizeof(Record)});
}

// The files every reader may lean on: a player, a stable whose first horses have raced, the lines
// of those races, and a day with three races of eight horses.
void prepare_other_files() {
  PlayerData players[2] = {};
  std::memcpy(players[0].Name, "Trottarine 'Lite' v1.0\r\n", 24);
  std::snprintf(players[1].Name, sizeof players[1].Name, "Fuzz Caller");
  players[1].CashOnHand = 1000.0;
  write_records("player.dat", players, 2);
  HorseData horses[kHorses] = {};
  for (int k = 0; k < kHorses; ++k) {
    std::snprintf(horses[k].Name, sizeof horses[k].Name, "Horse %02d", k);
    horses[k].Factor_Speed = 50;
    for (int entry = 0; entry < 3 && k < 8; ++entry) {
      HorseHistoricalData& past = horses[k].HorseHistory[entry];
      past.RaceTime = 1700000000 + entry;
      past.FinishOrder = static_cast<std::uint8_t>(k + 1);
      past.TopThreeFinishers = static_cast<std::uint32_t>(entry);
    }
  }
  write_records("horse.dat", horses, kHorses);
  TopThreeData lines[3] = {};
  for (TopThreeData& line : lines) {
    std::snprintf(line.TopThreeFinishers, sizeof line.TopThreeFinishers, "Horse 00,Horse 01");
    line.Used = 8;
  }
  write_records("topthree.dat", lines, 3);
  std::filesystem::create_directory("temp");
  std::filesystem::remove("temp/1.dat");
  std::filesystem::remove("temp/1.bet");
  std::filesystem::remove("temp/1.dbl");
  std::filesystem::remove("temp/1.pay");
  std::filesystem::remove("temp/1.run");
  std::filesystem::remove("highscor.dat");
}

// The crowd's view of the day's races, worked out from the prepared stable as a session does when
// it opens a race (the first race's field for the daily double, then the race's own), so that the
// crowd can choose its horses.
void open_race() {
  GetDailyDoubleInfo();
  GetSpectatorPerceptionFactor(SpectatorPerceptionFactor, DayDat.RacesCompleted);
}

// The program-wide state as a logged-in player on the day's second race has it.
void reset_state() {
  reset_day_state();
  std::snprintf(DayDatPath, sizeof DayDatPath, "temp/1.dat");
  std::snprintf(TicketPath, sizeof TicketPath, "temp/1.bet");
  record_number = 1;
  PDat = PlayerData{};
  std::snprintf(PDat.Name, sizeof PDat.Name, "Fuzz Caller");
  PDat.CashOnHand = 1000.0;
  DayDat = DayData{};
  DayDat.RacesCompleted = 1;
  DayDat.RaceTime = 1700003600;
  for (Lineup& race : DayDat.TodaysLineup) {
    for (int slot = 0; slot < 12; ++slot) {
      race.slot[slot] = slot < 8 ? slot : -1;
    }
  }
  for (int slot = 0; slot < 8; ++slot) {
    DayDat.FinishOrder[slot] = static_cast<std::int8_t>(slot + 1);
  }
  HorsesThisRace = 8;
  Payoffs = BetPayoffs{};
  Payoffs.First = 0;
  Payoffs.Second = 1;
  Payoffs.Third = 2;
  Payoffs.First_Win = 6.2F;
  Payoffs.DailyDouble = 30.0F;
  Ticket = Bet{};
}

void read_player_file(std::string_view input) {
  write_bytes("player.dat", input);
  std::snprintf(od_control.user_name, sizeof od_control.user_name, "Fuzz Caller");
  ProcessPlayerDat();
  UpdateMoneyDisplay();
  const std::int32_t count = HowManyPlayers();
  if (count > 1) {
    std::uint32_t first = 1;
    PlayerData record{};
    LoadPlayerRecord(&record, &first);
    std::snprintf(od_control.user_name, sizeof od_control.user_name, "%.35s", record.Name);
    ProcessPlayerDat();
    SortPlayerData();
    FindPlayerRecord("F", &record, &first, HowManyPlayers());
    editor::player_name_stored("fuzz caller", HowManyPlayers());
  }
}

void read_horse_file(std::string_view input) {
  write_bytes("horse.dat", input);
  const std::int32_t count = HowManyHorses();
  for (std::int32_t k = 0; k < count && k < 12; ++k) {
    HorseData horse{};
    GetHorseRecord(&horse, &k);
    perception_from(horse, 0);
    show_history(&horse, 9, 1);
  }
  if (count > 0) {
    DisplayLineup(0, 5, 6, 43);
    SortHorseData();
    HorseData found{};
    std::int32_t index = 0;
    FindRecord("h", &found, &index, count);
    std::int32_t left = count;
    editor::PackHorseData(&found, &left);
  }
}

void read_day_file(std::string_view input) {
  write_bytes("temp/1.dat", input);
  if (LoadDayDat() != 0) {
    return;
  }
  for (std::uint8_t race = 0; race < 3; ++race) {
    DisplayLineup(race, 5, 6, 43);
  }
  const std::uint8_t race = DayDat.RacesCompleted < 3 ? DayDat.RacesCompleted : 2;
  HorsesThisRace = DisplayLineup(race, 5, 6, 43);
  UpdateOddsDisplay();
  current_race_progress();
  if (DayDat.RacesCompleted < 3 && HorsesThisRace > 0) {
    GetFinishResults(HorsesThisRace);
    DisplayFinishResults();
  }
}

void read_ticket_files(std::string_view input) {
  if (!input.empty()) {
    DayDat.RacesCompleted = static_cast<std::uint8_t>(input[0] % 3);
    input.remove_prefix(1);
  }
  write_bytes("temp/1.bet", input);
  write_bytes("temp/1.dbl", input);
  ReviewTickets();
  PayTickets();
}

void read_payoff_progress(std::string_view input) {
  Bet tickets[3] = {};
  for (std::uint8_t k = 0; k < 3; ++k) {
    tickets[k].Type = static_cast<std::uint8_t>(k * 4);  // win, quinella, daily double
    tickets[k].BaseAmount = 2;
    tickets[k].TotalCost = 2;
    tickets[k].SecondHorse[1] = 1;
  }
  write_records("temp/1.bet", tickets, 3);
  write_records("temp/1.dbl", tickets + 2, 1);
  write_bytes("temp/1.pay", input);
  PayTickets();
}

void read_race_progress(std::string_view input) {
  // A whole record names the race it belongs to; make that race the current one, so that the rest
  // of the record is believed.
  if (input.size() >= kProgressRecordSize) {
    std::memcpy(&DayDat.RaceTime, input.data(), sizeof DayDat.RaceTime);
    DayDat.RacesCompleted = static_cast<std::uint8_t>(input[4]);
    if (DayDat.RacesCompleted < 3) {
      std::memcpy(&DayDat.TodaysLineup[DayDat.RacesCompleted], input.data() + 5, sizeof(Lineup));
    }
  }
  write_bytes("temp/1.run", input);
  current_race_progress();
  if (DayDat.RacesCompleted < 3) {
    SaveHorseHistory(HorsesThisRace);
  }
}

void read_high_scores(std::string_view input) {
  write_bytes("highscor.dat", input);
  GenerateHighScoreText();
  UpdateHighScores(123.45);
  GenerateHighScoreText();
}

void read_top_three_file(std::string_view input) {
  write_bytes("topthree.dat", input);
  for (std::int32_t k = 0; k < 8; ++k) {
    HorseData horse{};
    GetHorseRecord(&horse, &k);
    show_history(&horse, 9, 1);
  }
  TopThreeData line{};
  for (std::uint32_t k = 0; k < 4; ++k) {
    read_top_three_line(k, &line, "fuzz");
  }
  release_top_three_line(1, "fuzz", false);
  store_top_three_line(line);
  HorseData raced{};
  std::int32_t first = 0;
  GetHorseRecord(&raced, &first);
  editor::DeleteHorseHistory(&raced);
}

// The first line names the topic, the next four bytes the window (left, top, right, bottom), the
// rest is online.hlp. Shown as the racing form shows its help, with the clock running: the caller's
// keys turn the pages, and post time closes the viewer once they run out.
void read_help_file(std::string_view input) {
  const auto end = input.find('\n');
  const std::string topic(input.substr(0, end));
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  std::int16_t frame[4] = {10, 3, 70, 19};
  for (std::int16_t& side : frame) {
    if (!input.empty()) {
      side = static_cast<std::int16_t>(static_cast<std::uint8_t>(input[0]) % 82);
      input.remove_prefix(1);
    }
  }
  write_bytes("online.hlp", input);
  DayDat.ToPostTime = 240;
  ClockSpeed = 64;
  Help(topic.c_str(), 255, frame[0], frame[1], frame[2], frame[3]);
}

struct Reader {
  const char* file;
  void (*read)(std::string_view input);
  std::size_t keys;  // typed ahead (fewer than the door keeps waiting)
};

constexpr Reader kReaders[] = {
    {"player.dat", read_player_file, 0},
    {"horse.dat", read_horse_file, 0},
    {"the day file", read_day_file, 0},
    {"the ticket files", read_ticket_files, 0},
    {"the payoff's progress file", read_payoff_progress, 0},
    {"the race's progress file", read_race_progress, 0},
    {"highscor.dat", read_high_scores, 0},
    {"topthree.dat", read_top_three_file, 0},
    {"online.hlp", read_help_file, 200},
};

// The harness works in a scratch directory of its own; the fuzzer's own files (corpus, crashes)
// are named from the directory it was started in, which is where each input leaves it again.
class InScratchDirectory {
 public:
  InScratchDirectory() : started_in_(std::filesystem::current_path()) {
    std::filesystem::current_path(harness().dir());
  }
  ~InScratchDirectory() { std::filesystem::current_path(started_in_); }
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

  static test::Harness& harness() {
    static test::Harness h("Fuzz Caller");
    return h;
  }

 private:
  std::filesystem::path started_in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Reader& reader = kReaders[TROTT_DATA_FILE];
  const InScratchDirectory here;
  test::Harness& h = InScratchDirectory::harness();
  h.new_session("Fuzz Caller");
  h.type(std::string(reader.keys, ' '));
  prepare_other_files();
  reset_state();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  h.run([&] {
    open_race();
    reader.read(input);
  });
  // Every wait ends by itself (a timed wait, post time), so a harness failure (a session still
  // waiting, a busy loop) is a fault of the reader.
  if (testing::Test::HasFailure()) {
    std::abort();
  }
  return 0;
}
