// Mending a day on load. The order matters: a day file cut short first keeps what it holds (a day
// whose count of races run is lost stays closed), then the caller's adjustment, the table indexes
// and the card are put right. Voiding pays the stakes back and saves the player before the ticket
// files go, so a process killed in between can only pay a stake back twice, never lose it; the day
// is saved last.
//
// Which tickets are open: the ticket file's from the position the payoff file says was settled
// (the file goes with the ticket file at each race's set-up, so it always speaks of the same
// tickets), and on the day's second race also the daily doubles carried from the first, which the
// payoff settles after the ticket file's. On the first race those are copies of ticket-file
// records, and after the second they are settled.
#include "store/day_mend.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "door.h"
#include "store/card_draw.h"
#include "store/file_bytes.h"
#include "store/file_checks.h"
#include "store/record_files.h"
#include "store/shared_file.h"

namespace game {

namespace {

constexpr std::size_t kKnowsRacesRun = offsetof(DayData, RacesCompleted) + 1;
constexpr std::size_t kKnowsCredit = offsetof(DayData, AvailableCredit) + 1;
constexpr std::size_t kPoolsStart = offsetof(DayData, TotalBets_Win);
constexpr std::size_t kMostTicketBytes = 1 << 20;
constexpr int kJockeyCount = 20;

std::string with_extension(const std::string& path, const char* extension) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? path.substr(0, dot) : path) + extension;
}

// Table indexes brought into range, so that no screen indexes past a table. True when any moved.
bool clamp_indexes(DayData& day) {
  const DayData before = day;
  if (day.RacesCompleted > 3) {
    day.RacesCompleted = 3;
  }
  for (Lineup& race : day.TodaysLineup) {
    if (race.TrackCondition > 3) {
      race.TrackCondition = 2;
    }
    if (race.RaceLength > 7) {
      race.RaceLength = 0;
    }
    for (std::uint8_t& jockey : race.jockey) {
      jockey = static_cast<std::uint8_t>(jockey % kJockeyCount);
    }
  }
  return std::memcmp(&before, &day, sizeof day) != 0;
}

// Redraws the horses and jockeys of the races marked; the others keep theirs, and no horse of
// theirs is drawn again.
void redraw_races(DayData& day, const bool (&redraw)[3], std::int32_t horse_count) {
  const auto count = static_cast<std::uint16_t>(horse_count < 65535 ? horse_count : 65535);
  std::vector<bool> taken(count, false);
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; !redraw[r] && s < 12 && day.TodaysLineup[r].slot[s] != -1; ++s) {
      const std::int32_t horse = day.TodaysLineup[r].slot[s];
      if (horse >= 0 && horse < count) {
        taken[static_cast<std::size_t>(horse)] = true;
      }
    }
  }
  for (int r = 0; r < 3; ++r) {
    if (redraw[r]) {
      draw_race(day.TodaysLineup[r], taken, count);
    }
  }
}

// Stakes of the tickets still open, from the records of file at positions from `from` on.
struct Stakes {
  std::uint64_t dollars = 0;
  std::size_t tickets = 0;
  std::size_t damaged = 0;  // records that are no ticket; nothing is paid back for them
};

// Returns the number of whole records in the file.
std::size_t add_stakes(const std::string& path, std::size_t from, Stakes& stakes) {
  std::string bytes;
  if (read_whole_file(path, bytes, kMostTicketBytes) != ReadStatus::Read) {
    return 0;
  }
  for (std::size_t k = from; k < bytes.size() / sizeof(Bet); ++k) {
    Bet bet{};
    std::memcpy(&bet, bytes.data() + k * sizeof(Bet), sizeof bet);
    if (ticket_fault(bet) != nullptr) {
      ++stakes.damaged;
    } else {
      stakes.dollars += bet.TotalCost;
      ++stakes.tickets;
    }
  }
  return bytes.size() / sizeof(Bet);
}

Stakes open_stakes(const DayData& day, const DayFiles& files) {
  std::size_t settled = 0;
  std::string pay;
  if (read_whole_file(files.payoff, pay, 64) == ReadStatus::Read &&
      pay.size() == sizeof(PayoffProgress)) {
    PayoffProgress progress{};
    std::memcpy(&progress, pay.data(), sizeof progress);
    settled = progress.settled;
  }
  Stakes stakes;
  const std::size_t in_ticket_file = add_stakes(files.tickets, settled, stakes);
  if (day.RacesCompleted == 1) {
    add_stakes(files.daily_doubles, settled > in_ticket_file ? settled - in_ticket_file : 0,
               stakes);
  }
  return stakes;
}

// Pays back the stakes of the open tickets; returns what to tell the log.
std::string return_stakes(const Stakes& stakes, std::uint32_t record, PlayerData* player) {
  std::string what = "; " + std::to_string(stakes.tickets) +
                     (stakes.tickets == 1 ? " open ticket voided" : " open tickets voided");
  if (stakes.damaged > 0) {
    what += " (" + std::to_string(stakes.damaged) + " damaged, nothing paid back for them)";
  }
  if (stakes.dollars == 0) {
    return what;
  }
  PlayerData stored{};
  std::uint32_t number = record;
  if (player == nullptr && record >= 1 && static_cast<std::int64_t>(record) < HowManyPlayers()) {
    LoadPlayerRecord(&stored, &number);
    player = &stored;
  }
  if (player == nullptr) {
    return what + ", but there is no player record " + std::to_string(record) + " to pay back $" +
           std::to_string(stakes.dollars) + " to";
  }
  player->CashOnHand += static_cast<double>(stakes.dollars);
  SavePlayerRecord(player, &number);
  return what + ", $" + std::to_string(stakes.dollars) + " paid back";
}

// Voids the bets of the day: stakes back, ticket, payoff and race-progress files gone, the pools
// emptied and the current race to be set up again.
std::string void_bets(DayData& day, const DayFiles& files, std::uint32_t record,
                      PlayerData* player) {
  std::string what = return_stakes(open_stakes(day, files), record, player);
  for (const std::string* path :
       {&files.tickets, &files.daily_doubles, &files.payoff, &files.progress}) {
    remove_data_file(path->c_str());
  }
  std::memset(reinterpret_cast<char*>(&day) + kPoolsStart, 0, sizeof day - kPoolsStart);
  day.ToPostTime = -1;
  return what;
}

// What of a day file cut short can be kept; sets *void_all when its bets cannot stand.
std::string keep_short_day(DayData& day, std::size_t size, bool* void_all) {
  std::string what = "cut short at " + std::to_string(size) + " of 9082 bytes";
  if (size < kKnowsRacesRun) {
    // How far the day got is lost with the count: the day stays closed until tomorrow rather than
    // offering its races again.
    day.RacesCompleted = 3;
    what += "; it no longer says how many races were run, so the day stays closed";
  }
  if (size < kKnowsCredit) {
    day.AvailableCredit = 0;
  }
  *void_all = true;  // the pools and the race past the cut are gone
  return what;
}

// What mending one day did so far.
struct Repairs {
  std::string what;  // sentences joined by "; "
  bool has_changed = false;
  bool void_all = false;  // the day's open bets cannot stand
  void add(const std::string& sentence) {
    what += (what.empty() ? "" : "; ") + sentence;
    has_changed = true;
  }
};

// Redraws the races of the card that horse.dat cannot run; a race that bets were placed on voids
// them. False when a race must be redrawn but there are too few horses.
bool mend_card(DayData& day, std::int32_t horse_count, Repairs& repairs) {
  if (horse_count == kHorseCountUnknown) {
    return true;
  }
  const CardReport card = check_card(day, horse_count);
  if (card.is_sound()) {
    return true;
  }
  if (horse_count < kCardHorsesNeeded) {
    return false;
  }
  bool redraw[3] = {};
  for (int r = 0; r < 3; ++r) {
    redraw[r] = card.fault[r] != CardFault::None;
    // Tickets are on the race open for betting, and the first race's daily doubles on the second.
    const bool has_bets_on_it =
        (r == day.RacesCompleted && day.ToPostTime >= 0) || (r == 1 && day.RacesCompleted <= 1);
    repairs.void_all |= redraw[r] && has_bets_on_it;
  }
  repairs.add(describe_card(card, horse_count) + ": redrawn");
  redraw_races(day, redraw, horse_count);
  return true;
}

}  // namespace

DayFiles day_files_for(const std::string& day_path) {
  return {day_path, with_extension(day_path, ".bet"), with_extension(day_path, ".dbl"),
          with_extension(day_path, ".pay"), with_extension(day_path, ".run")};
}

std::vector<std::uint32_t> day_file_records(const std::string& dir) {
  std::vector<std::uint32_t> records;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits > 9 || name[0] == '0' || name.substr(digits) != ".dat") {
      continue;
    }
    records.push_back(static_cast<std::uint32_t>(std::stoul(name.substr(0, digits))));
  }
  std::sort(records.begin(), records.end());
  return records;
}

DayMend load_and_mend_day(const DayFiles& files, std::int32_t horse_count, std::uint32_t record,
                          PlayerData* player, DayData& day,
                          const std::function<void(DayData&)>& adjust) {
  DayMend mend;
  std::string bytes;
  if (read_whole_file(files.day, bytes, sizeof(DayData) + 1) != ReadStatus::Read) {
    mend.is_missing = true;
    return mend;
  }
  day = DayData{};
  std::memcpy(&day, bytes.data(), std::min(bytes.size(), sizeof day));
  Repairs repairs;
  repairs.has_changed = bytes.size() != sizeof day;
  if (bytes.size() < sizeof day) {
    repairs.add(keep_short_day(day, bytes.size(), &repairs.void_all));
  } else if (bytes.size() > sizeof day) {
    repairs.add("longer than a day; the rest dropped");
  }
  if (adjust) {
    const DayData before = day;
    adjust(day);
    repairs.has_changed |= std::memcmp(&before, &day, sizeof day) != 0;
  }
  if (clamp_indexes(day)) {
    repairs.add("table indexes out of range put right");
  }
  if (!mend_card(day, horse_count, repairs)) {
    mend.needs_horses = true;
    return mend;
  }
  if (repairs.void_all) {
    repairs.what += void_bets(day, files, record, player);
    repairs.has_changed = true;
  }
  if (repairs.has_changed) {
    if (replace_whole_file(files.day.c_str(), &day, sizeof day) != SaveResult::Saved) {
      FileError(3, files.day.c_str(), "LoadDayDat");
    }
    mend.what = repairs.what.empty() ? "renumbered with horse.dat" : repairs.what;
    door::log_line(("Day file " + files.day + ": " + mend.what).c_str());
  }
  return mend;
}

}  // namespace game
