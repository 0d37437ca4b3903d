// Mending a day on load. The order matters: a day file cut short first keeps what it holds (a day
// whose count of races run is lost stays closed), then the caller's adjustment, the table indexes
// and the card are put right.
//
// Only what is damaged is touched: a race the card cannot run is redrawn alone, and only the
// tickets that bet on a redrawn race are voided. Which tickets those are, by the day's state (k the
// current race, T its clock):
// - the current race redrawn while it is set up (T >= 0): every open ticket of the ticket file, and
//   on the day's second race the daily doubles carried from the first; the race is then set up
//   again, so the ticket, payoff and race-progress files go;
// - the day's second race redrawn while the first is set up: the first race's daily doubles, voided
//   where they lie in the ticket file (the first race's payoff counts positions there) and their
//   copies in the carried file; the first race keeps its other tickets, its pools and its clock;
// - the day's second race redrawn before it is set up (k = 1, T = -1): the carried daily doubles.
// A race already run is redrawn for the racing form's sake and voids nothing.
//
// The voided tickets, the stakes paid back, the payoff file's cash and the mended day are one
// change of the player's files (player_journal.h): a kill at any moment pays a stake back once or
// not yet, never twice. When a payoff under way ends with its race, the cash it had reached comes
// first; when it goes on, its file is paid the stakes too.
//
// Which tickets are open: the ticket file's from the position the payoff file says was settled,
// when it speaks of the current race, and the carried daily doubles past those it says were
// settled after the ticket file's. A daily double in the ticket file is settled only through its
// carried copy, so it is open on the first race whatever the payoff file says. A voided ticket
// becomes void_ticket() and is never paid back again, so a mend run twice pays nothing twice.
#include "store/day_mend.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/file_money.h"
#include "door.h"
#include "store/bet_types.h"
#include "store/card_draw.h"
#include "store/file_bytes.h"
#include "store/file_checks.h"
#include "store/player_journal.h"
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

bool is_two_race(const Bet& bet) {
  const BetTypeRule* rule = rule_for_code(bet.Type);
  return rule != nullptr && rule->legs == Legs::FirstAndSecondRace;
}

// A ticket file's records, to be voided where they lie.
struct TicketFile {
  std::string bytes;
  bool is_there = false;
  bool has_changed = false;

  std::size_t count() const { return bytes.size() / sizeof(Bet); }
  Bet at(std::size_t k) const {
    Bet bet{};
    std::memcpy(&bet, bytes.data() + k * sizeof(Bet), sizeof bet);
    return bet;
  }
  void put_void(std::size_t k) {
    const Bet voided = void_ticket();
    std::memcpy(bytes.data() + k * sizeof(Bet), &voided, sizeof voided);
    has_changed = true;
  }
};

TicketFile read_tickets(const std::string& path) {
  TicketFile file;
  file.is_there = read_whole_file(path, file.bytes, kMostTicketBytes) == ReadStatus::Read;
  return file;
}

// What voiding found: the stakes to pay back and the tickets it counted.
struct Voided {
  std::uint64_t dollars = 0;
  std::size_t tickets = 0;
  std::size_t damaged = 0;  // records that are no ticket; nothing is paid back for them
};

// Voids record k of file when it is a ticket, adding its stake when it is to be paid back.
void void_record(TicketFile& file, std::size_t k, bool pays_back, Voided& voided) {
  const Bet bet = file.at(k);
  if (is_void_ticket(bet)) {
    return;  // voided before: paid back then, or never
  }
  if (ticket_fault(bet) != nullptr) {
    ++voided.damaged;
  } else if (pays_back) {
    voided.dollars += bet.TotalCost;
    ++voided.tickets;
  }
  file.put_void(k);
}

// The payoff file, when it speaks of the current race: how far its payoff got, and the cash after
// the tickets it settled, which wins over the player's record (the payoff writes the two together).
struct Payoff {
  bool is_current = false;
  PayoffProgress progress{};
};

Payoff read_payoff(const DayData& day, const DayFiles& files) {
  Payoff payoff;
  std::string pay;
  if (read_whole_file(files.payoff, pay, 64) == ReadStatus::Read &&
      pay.size() == sizeof(PayoffProgress)) {
    std::memcpy(&payoff.progress, pay.data(), sizeof payoff.progress);
    payoff.is_current = payoff.progress.race == day.RacesCompleted;
  }
  return payoff;
}

// Which bets a redrawn card voids; see the top of the file.
struct VoidPlan {
  bool current_race = false;   // the race set up now: all its open tickets, and it is set up again
  bool daily_doubles = false;  // the first race's daily doubles, wherever they lie
  bool carried_doubles = false;  // the daily doubles carried to the second race
};

VoidPlan plan_voiding(const DayData& day, const bool (&redrawn)[3]) {
  VoidPlan plan;
  const int k = day.RacesCompleted;
  const bool is_set_up = day.ToPostTime >= 0;
  if (k < 3 && redrawn[k] && is_set_up) {
    plan.current_race = true;
    plan.carried_doubles = k == kSecondLegRace;
  }
  if (redrawn[kSecondLegRace] && k == kFirstLegRace && is_set_up) {
    plan.daily_doubles = true;
  }
  if (redrawn[kSecondLegRace] && k == kSecondLegRace && !is_set_up) {
    plan.carried_doubles = true;
  }
  return plan;
}

// Voids what the plan says in the two ticket files.
Voided void_tickets(const DayData& day, const VoidPlan& plan, std::size_t settled,
                    TicketFile& tickets, TicketFile& carried) {
  Voided voided;
  const bool on_first_race = day.RacesCompleted == kFirstLegRace;
  for (std::size_t k = 0; k < tickets.count(); ++k) {
    const bool is_open = k >= settled || (on_first_race && is_two_race(tickets.at(k)));
    if (is_open && (plan.current_race || (plan.daily_doubles && is_two_race(tickets.at(k))))) {
      void_record(tickets, k, true, voided);
    }
  }
  if (plan.carried_doubles || (on_first_race && (plan.current_race || plan.daily_doubles))) {
    const std::size_t in_ticket_file = tickets.count();
    const std::size_t carried_settled = settled > in_ticket_file ? settled - in_ticket_file : 0;
    for (std::size_t k = 0; k < carried.count(); ++k) {
      // On the first race the carried file holds copies of ticket-file records, paid back there.
      if (on_first_race || k >= carried_settled) {
        void_record(carried, k, !on_first_race, voided);
      }
    }
  }
  return voided;
}

// What to tell the log of the tickets voided.
std::string voided_text(const Voided& voided) {
  std::string what = std::to_string(voided.tickets) +
                     (voided.tickets == 1 ? " open ticket voided" : " open tickets voided");
  if (voided.damaged > 0) {
    what += " (" + std::to_string(voided.damaged) + " damaged, nothing paid back for them)";
  }
  return what;
}

// Stages the stakes paid back into *player (the session's record), or with player null into that
// record of player.dat. When the voiding ends a payoff under way (ends_payoff), the cash it had
// reached is the player's first; when the payoff goes on, its file gets the stakes too, since its
// cash wins over the record's when it resumes. Returns what to tell the log.
std::string stage_refund(const Voided& voided, const Payoff& payoff, bool ends_payoff,
                         std::uint32_t record, PlayerData* player, const DayFiles& files,
                         PlayerChange& change) {
  std::string what = voided_text(voided);
  const bool takes_payoff_cash = ends_payoff && payoff.is_current;
  if (voided.dollars == 0 && !takes_payoff_cash) {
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
           std::to_string(voided.dollars) + " to";
  }
  const auto refund = static_cast<double>(voided.dollars);
  if (takes_payoff_cash) {
    player->CashOnHand =
        money_from_file(payoff.progress.cash, MoneyField::Cash, files.payoff.c_str());
  } else if (payoff.is_current && voided.dollars > 0) {
    PayoffProgress progress = payoff.progress;
    progress.cash = file_from_money(
        money_from_file(progress.cash, MoneyField::Cash, files.payoff.c_str()) + refund,
        MoneyField::Cash, files.payoff.c_str());
    change.replace(files.payoff.c_str(), &progress, sizeof progress, "PayTickets");
  }
  player->CashOnHand += refund;
  change.save_player(*player);
  return voided.dollars == 0 ? what : what + ", $" + std::to_string(voided.dollars) + " paid back";
}

void stage_tickets(const std::string& path, const TicketFile& file, PlayerChange& change) {
  if (file.has_changed) {
    change.replace(path.c_str(), file.bytes.data(), file.bytes.size(), "LoadDayDat");
  }
}

// Voids the bets the plan names (see the top of the file), staged in change; returns what to tell
// the log.
std::string void_bets(DayData& day, const VoidPlan& plan, const DayFiles& files,
                      std::uint32_t record, PlayerData* player, PlayerChange& change) {
  if (!plan.current_race && !plan.daily_doubles && !plan.carried_doubles) {
    return "";
  }
  TicketFile tickets = read_tickets(files.tickets);
  TicketFile carried = read_tickets(files.daily_doubles);
  const Payoff payoff = read_payoff(day, files);
  // Before its race is set up, the ticket file holds the race before it, settled.
  const std::size_t settled = day.ToPostTime < 0 && !plan.current_race
                                  ? tickets.count()
                                  : (payoff.is_current ? payoff.progress.settled : 0);
  const Voided voided = void_tickets(day, plan, settled, tickets, carried);
  std::string what =
      "; " + stage_refund(voided, payoff, plan.current_race, record, player, files, change);
  if (plan.current_race) {
    // The race starts again from its set-up with its new horses: nothing of its old run is kept.
    for (const std::string* path :
         {&files.tickets, &files.daily_doubles, &files.payoff, &files.progress}) {
      change.remove(path->c_str());
    }
    std::memset(reinterpret_cast<char*>(&day) + kPoolsStart, 0, sizeof day - kPoolsStart);
    day.ToPostTime = -1;
    return day.RacesCompleted < 3
               ? what + "; race " + std::to_string(day.RacesCompleted + 1) + " is set up again"
               : what;
  }
  stage_tickets(files.tickets, tickets, change);
  stage_tickets(files.daily_doubles, carried, change);
  return what + " (the daily doubles on race 2)";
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
  bool void_all = false;  // the day's open bets cannot stand (a day cut short)
  bool redrawn[3] = {};   // races drawn anew
  void add(const std::string& sentence) {
    what += (what.empty() ? "" : "; ") + sentence;
    has_changed = true;
  }
};

// Redraws the races of the card that horse.dat cannot run, and only those. False when a race must
// be redrawn but there are too few horses.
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
  for (int r = 0; r < 3; ++r) {
    repairs.redrawn[r] = card.fault[r] != CardFault::None;
  }
  repairs.add(describe_card(card, horse_count) + ": " + race_list_text(repairs.redrawn) +
              " redrawn");
  redraw_races(day, repairs.redrawn, horse_count);
  return true;
}

// The bets of a day cut short: every ticket not yet settled, as if its current race were redrawn.
std::string void_cut_day(DayData& day, const DayFiles& files, std::uint32_t record,
                         PlayerData* player, PlayerChange& change) {
  VoidPlan plan;
  plan.current_race = true;
  plan.carried_doubles = day.RacesCompleted == kSecondLegRace;
  return void_bets(day, plan, files, record, player, change);
}

}  // namespace

bool is_day_sound(const DayData& day, std::int32_t horse_count) {
  DayData clamped = day;
  return !clamp_indexes(clamped) &&
         (horse_count == kHorseCountUnknown || check_card(day, horse_count).is_sound());
}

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
  // The mended day, the voided tickets, the stakes paid back and what the payoff file says land
  // together: one change of the player's files.
  PlayerChange change(record);
  if (repairs.void_all) {
    repairs.what += void_cut_day(day, files, record, player, change);
  } else {
    repairs.what +=
        void_bets(day, plan_voiding(day, repairs.redrawn), files, record, player, change);
  }
  if (repairs.has_changed && change.empty()) {
    // The day alone: its replacement is whole by itself.
    if (replace_whole_file(files.day.c_str(), &day, sizeof day) != SaveResult::Saved) {
      FileError(3, files.day.c_str(), "LoadDayDat");
    }
  } else if (repairs.has_changed) {
    change.replace(files.day.c_str(), &day, sizeof day, "LoadDayDat");
    change.commit("LoadDayDat");
  }
  if (repairs.has_changed) {
    mend.what = repairs.what.empty() ? "renumbered with horse.dat" : repairs.what;
    door::log_line(("Day file " + files.day + ": " + mend.what).c_str());
  }
  return mend;
}

}  // namespace game
