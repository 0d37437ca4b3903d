// The data files of the check: each read whole under the game's own lock and judged by the pure
// checks of store/file_checks.h, in the order a sysop reads them: the two databases, each player's
// day file with its tickets and progress files, topthree.dat, highscor.dat and online.hlp. Every
// fault of a file is reported, not only the first: the partial record at the end of a file and
// what its whole records hold are judged apart, and records one by one. Tickets are also priced
// again from the bet-type table against their race's field. A mend takes the file's lock again,
// checks the bytes it then holds and replaces them whole, so a caller who played meanwhile loses
// nothing; what it takes out goes to the backup as a .bad file.
#include "file_survey.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "betting/tickets.h"
#include "door.h"
#include "online_checks.h"
#include "store/bet_types.h"
#include "store/day_mend.h"
#include "store/file_bytes.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/state.h"

namespace app {

using namespace game;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostFileBytes = std::size_t{64} << 20;  // no data file comes near this
constexpr char kTempDir[] = "temp";
constexpr char kUnreadable[] =
    "cannot be read: no permission, or another node held it past the wait";

// What the checks of single files are read against.
struct Survey {
  std::string horses;
  std::string players;
  std::string top_three;
  ReadStatus horses_read = ReadStatus::Missing;
  ReadStatus players_read = ReadStatus::Missing;
  ReadStatus top_three_read = ReadStatus::Missing;
  std::vector<PendingLine> pending;  // races being recorded, from their progress files
  std::int64_t today_s = 0;          // the start of today, local time
  std::vector<OnlinePlayer> online;  // players online as player.dat was read
};

// The online player whose record is record, if any.
const OnlinePlayer* online_with(const Survey& s, std::uint32_t record) {
  for (const OnlinePlayer& player : s.online) {
    if (player.record == record && record != 0) {
      return &player;
    }
  }
  return nullptr;
}

std::set<std::uint32_t> online_records(const std::vector<OnlinePlayer>& online) {
  std::set<std::uint32_t> records;
  for (const OnlinePlayer& player : online) {
    records.insert(player.record);
  }
  return records;
}

std::int32_t horse_count(const Survey& s) {
  return static_cast<std::int32_t>(s.horses.size() / sizeof(HorseData));
}

std::int64_t start_of_today() {
  door::LocalTime t = door::to_local(door::calendar_now_s());
  t.hour = t.minute = t.second = 0;
  return door::from_local(t);
}

// Reads path whole; *status tells a missing or unreadable file from an empty one.
std::string read_file(const std::string& path, ReadStatus* status = nullptr) {
  std::string bytes;
  const ReadStatus read = read_whole_file(path, bytes, kMostFileBytes);
  if (status != nullptr) {
    *status = read;
  }
  return bytes;
}

// The whole records and the partial one after them, judged apart.
template <typename Record>
std::string_view whole_part(std::string_view bytes) {
  return bytes.substr(0, whole_records<Record>(bytes) * sizeof(Record));
}
template <typename Record>
std::string_view tail_part(std::string_view bytes) {
  return bytes.substr(whole_records<Record>(bytes) * sizeof(Record));
}

// The findings that did not pass; the passing one alone when all did.
std::vector<Finding> faults_or(std::vector<Finding> found, Finding passed) {
  std::erase_if(found, [](const Finding& f) { return f.verdict == Verdict::Ok; });
  if (found.empty()) {
    found.push_back(std::move(passed));
  }
  return found;
}

// The progress file's record, when it is whole.
bool read_progress(const std::string& path, RaceProgressRecord* progress) {
  const std::string bytes = read_file(path);
  if (bytes.size() != sizeof *progress) {
    return false;
  }
  std::memcpy(progress, bytes.data(), sizeof *progress);
  return true;
}

std::vector<PendingLine> pending_lines() {
  std::vector<PendingLine> pending;
  for (const std::uint32_t record : day_file_records(kTempDir)) {
    RaceProgressRecord progress{};
    const DayFiles files =
        day_files_for(std::string(kTempDir) + "/" + std::to_string(record) + ".dat");
    if (read_progress(files.progress, &progress) && progress.stage == 2) {
      std::uint8_t runners = 0;
      while (runners < 12 && progress.lineup.slot[runners] != -1) {
        ++runners;
      }
      pending.push_back({progress.top_three, runners});
    }
  }
  return pending;
}

// The whole of a held file; false when it cannot be read.
bool read_held(HeldFile& file, std::string* bytes) {
  const long size = file ? file.size() : -1;
  if (size < 0) {
    return false;
  }
  bytes->assign(static_cast<std::size_t>(size), '\0');
  return size == 0 || file.read_at(0, bytes->data(), bytes->size());
}

// horse.dat (held by the caller) is held while topthree.dat and the progress files are read, so
// that no race adds a history in between (the game writes a race's top-three line and progress
// file first, then the histories).
Survey take_survey(HeldFile& horses) {
  Survey s;
  s.top_three = read_file("topthree.dat", &s.top_three_read);
  s.pending = pending_lines();
  if (read_held(horses, &s.horses)) {
    s.horses_read = ReadStatus::Read;
  } else {
    s.horses = read_file("horse.dat", &s.horses_read);
  }
  s.players = read_file("player.dat", &s.players_read);
  s.online = online_players(s.players);
  s.today_s = start_of_today();
  return s;
}

// The player record, when player.dat holds it.
bool player_record(const Survey& s, std::uint32_t record, PlayerData* player) {
  if (record == 0 || (static_cast<std::size_t>(record) + 1) * sizeof *player > s.players.size()) {
    return false;
  }
  std::memcpy(player, s.players.data() + record * sizeof *player, sizeof *player);
  return true;
}

// --- Every fault of a file.

std::vector<Finding> horse_findings(std::string_view bytes, bool is_there) {
  if (!is_there || bytes.size() % sizeof(HorseData) == 0) {
    return {check_horse_file(bytes, !is_there)};
  }
  return faults_or(
      {check_horse_file(bytes, false), check_horse_file(whole_part<HorseData>(bytes), false)}, {});
}

// player.dat: its partial record, every record whose money is not a number, and what the store's
// check says of the whole records once their money is read as a number.
std::vector<Finding> player_findings(std::string_view bytes, bool is_there) {
  const std::size_t count = whole_records<PlayerData>(bytes);
  if (!is_there || count == 0) {
    return {check_player_file(bytes, !is_there)};
  }
  std::vector<Finding> found;
  if (bytes.size() % sizeof(PlayerData) != 0) {
    found.push_back(check_player_file(bytes, false));
  }
  std::string whole(whole_part<PlayerData>(bytes));
  std::string money;
  std::size_t money_faults = 0;
  for (std::size_t k = 1; k < count; ++k) {
    auto player = record_at<PlayerData>(whole, k);
    if (has_money_fault(player)) {
      money.append(money.empty() ? "" : ", ")
          .append(std::to_string(k) + " (" + std::string(player.Name, strnlen(player.Name, 36)) +
                  ")");
      ++money_faults;
      player.CashOnHand = player.TotalDebt = 0.0;
      std::memcpy(whole.data() + k * sizeof player, &player, sizeof player);
    }
  }
  if (money_faults > 0) {
    found.push_back({Verdict::Fail, std::string(money_faults == 1 ? "record " : "records ") +
                                        money + (money_faults == 1 ? " holds" : " hold") +
                                        " money that is not a number"});
  }
  const Finding rest = check_player_file(whole, false);
  found.push_back(rest);
  return faults_or(found, rest);
}

// A day file: its size, then its tables, then the card of every race, each fault on its own.
std::vector<Finding> day_findings(std::string_view bytes, std::int32_t horses, bool is_today) {
  const Finding first = check_day_file(bytes, horses, is_today);
  if (first.verdict == Verdict::Ok || bytes.size() != sizeof(DayData)) {
    return {first};
  }
  std::vector<Finding> found{first};
  const auto day = record_at<DayData>(bytes, 0);
  const CardReport card = check_card(day, horses);
  const std::string suffix =
      is_today ? "" : "; it is from an earlier day and is drawn anew at next login";
  for (int r = 0; r < 3; ++r) {
    CardReport one;
    one.fault[r] = card.fault[r];
    one.horse[r] = card.horse[r];
    const std::string text = describe_card(one, horses);
    if (!text.empty() && first.reason.rfind(text, 0) != 0) {
      found.push_back({first.verdict, text + suffix});
    }
  }
  return found;
}

// The race a ticket file's tickets were bought for, with its day, so they can be priced again;
// nothing when the day file cannot tell (missing, damaged, or no race open).
struct TicketRace {
  DayData day;
  std::uint8_t race;
};
std::optional<TicketRace> ticket_race(const std::string& ticket_path) {
  const fs::path path = ticket_path;
  const std::string day_bytes = read_file((path.parent_path() / path.stem()).string() + ".dat");
  if (day_bytes.size() != sizeof(DayData)) {
    return std::nullopt;
  }
  TicketRace found{record_at<DayData>(day_bytes, 0), 0};
  const DayData& day = found.day;
  // A race not yet set up still has the last race's tickets, until its set-up removes them.
  const int race = path.extension() == ".dbl"                      ? kFirstLegRace
                   : day.ToPostTime < 0 || day.RacesCompleted == 3 ? day.RacesCompleted - 1
                                                                   : day.RacesCompleted;
  if (race < 0 || race > 2) {
    return std::nullopt;
  }
  found.race = static_cast<std::uint8_t>(race);
  return found;
}

// What each ticket should have cost, by the bet-type table over its race's field (the cost the
// window charged); 0 for a ticket the store's check already finds damaged.
std::vector<std::uint32_t> ticket_costs(std::string_view bytes, const TicketRace& race) {
  const DayData saved_day = DayDat;
  const std::uint8_t saved_field = HorsesThisRace;
  DayDat = race.day;
  HorsesThisRace = race_field(race.race);
  std::vector<std::uint32_t> costs;
  for (std::size_t k = 0; k < whole_records<Bet>(bytes); ++k) {
    const auto bet = record_at<Bet>(bytes, k);
    costs.push_back(ticket_fault(bet) == nullptr ? ticket_cost(bet) : 0);
  }
  DayDat = saved_day;
  HorsesThisRace = saved_field;
  return costs;
}

std::string cost_fault(const Bet& bet, std::uint32_t cost) {
  if (cost == bet.TotalCost || ticket_fault(bet) != nullptr) {
    return "";
  }
  const BetTypeRule* rule = rule_for_code(bet.Type);
  if (cost == 0) {
    return std::string("its ") + rule->name + " names no horses its race has";
  }
  return "it says it cost $" + std::to_string(bet.TotalCost) + ", but its bet (" + rule->name +
         ", $" + std::to_string(bet.BaseAmount) + " a combination) costs $" + std::to_string(cost);
}

std::vector<Finding> ticket_findings(const std::string& path, std::string_view bytes) {
  std::vector<Finding> found;
  const auto race = ticket_race(path);
  const std::vector<std::uint32_t> costs =
      race ? ticket_costs(bytes, *race) : std::vector<std::uint32_t>{};
  for (std::size_t k = 0; k < whole_records<Bet>(bytes); ++k) {
    const auto bet = record_at<Bet>(bytes, k);
    std::string why = ticket_fault(bet) != nullptr ? std::string(ticket_fault(bet)) : "";
    if (why.empty() && race) {
      why = cost_fault(bet, costs[k]);
    }
    if (!why.empty()) {
      found.push_back({Verdict::Fail, "ticket " + std::to_string(k + 1) + " is damaged: " + why});
    }
  }
  found.push_back(check_ticket_file(tail_part<Bet>(bytes)));
  return faults_or(found, check_ticket_file(bytes));
}

std::vector<Finding> top_three_findings(const Survey& s, std::string_view bytes, bool is_there) {
  return faults_or(
      {check_top_three_file(tail_part<TopThreeData>(bytes), false, "", {}),
       check_top_three_file(whole_part<TopThreeData>(bytes), !is_there, s.horses, s.pending)},
      check_top_three_file(bytes, !is_there, s.horses, s.pending));
}

// highscor.dat: each damaged entry, the partial one, and a list longer than the week's ten.
std::vector<Finding> high_score_findings(std::string_view bytes) {
  std::vector<Finding> found;
  std::string sound;
  for (std::size_t k = 0; k < whole_records<hscore>(bytes); ++k) {
    const std::string_view entry = bytes.substr(k * sizeof(hscore), sizeof(hscore));
    const Finding one = check_high_score_file(entry);
    if (one.verdict == Verdict::Ok) {
      sound.append(entry);
      continue;
    }
    const std::size_t why = one.reason.find(": ");
    found.push_back({Verdict::Fail, "entry " + std::to_string(k + 1) + " is damaged" +
                                        (why == std::string::npos ? "" : one.reason.substr(why))});
  }
  found.push_back(check_high_score_file(tail_part<hscore>(bytes)));
  found.push_back(check_high_score_file(sound));
  return faults_or(found, check_high_score_file(bytes));
}

std::vector<Finding> findings_of(FileKind kind, const Survey& s, const std::string& path,
                                 std::string_view bytes, bool is_there) {
  switch (kind) {
    case FileKind::Horses:
      return horse_findings(bytes, is_there);
    case FileKind::Players:
      return player_findings(bytes, is_there);
    case FileKind::Tickets:
      return ticket_findings(path, bytes);
    case FileKind::RaceProgress:
      return {check_race_progress_file(bytes)};
    case FileKind::Payoff:
      return {check_payoff_progress_file(bytes)};
    case FileKind::TopThree:
      return top_three_findings(s, bytes, is_there);
    case FileKind::HighScores:
      if (!is_there) {
        return {{Verdict::Ok, "not made yet; the first visit makes it"}};
      }
      return high_score_findings(bytes);
    case FileKind::Help:
      return {check_help_file(bytes, !is_there)};
    case FileKind::Day:
    case FileKind::Door:
      break;
  }
  return {Finding{}};
}

// --- Mending.

// Tickets: the store's mend sets damaged ones aside; a ticket whose cost alone is wrong keeps its
// bet and gets the cost its bet has (what the window charged), so that voiding it pays back what
// was paid.
Mended mend_tickets(const std::string& path, std::string_view bytes) {
  const auto race = ticket_race(path);
  if (!race) {
    return mend_ticket_file(bytes);
  }
  const std::vector<std::uint32_t> costs = ticket_costs(bytes, *race);
  std::string priced(bytes);
  std::size_t put_right = 0;
  for (std::size_t k = 0; k < costs.size(); ++k) {
    auto bet = record_at<Bet>(bytes, k);
    if (!cost_fault(bet, costs[k]).empty()) {
      bet.TotalCost = costs[k];  // 0 for a ticket of no horses: the store's mend sets it aside
      std::memcpy(priced.data() + k * sizeof bet, &bet, sizeof bet);
      put_right += costs[k] > 0 ? 1 : 0;
    }
  }
  Mended mended = mend_ticket_file(priced);
  if (put_right > 0) {
    const std::string costs_text =
        plural(put_right, "ticket's cost", "tickets' costs") + " put right from its bet";
    const bool has_other = check_ticket_file(priced).verdict != Verdict::Ok;
    mended.what = has_other ? costs_text + "; " + mended.what : costs_text;
    mended.set_aside = has_other ? mended.set_aside : std::string();
  }
  return mended;
}

Mended mend_kind(FileKind kind, const Survey& s, const std::string& path, std::string_view bytes) {
  switch (kind) {
    case FileKind::Horses:
      return mend_horse_file(bytes);
    case FileKind::Players:
      return mend_player_file(bytes, online_records(online_players(bytes)));
    case FileKind::Tickets:
      return mend_tickets(path, bytes);
    case FileKind::TopThree:
      return mend_top_three_file(bytes, s.horses, s.pending);
    case FileKind::HighScores:
      return mend_high_score_file(bytes);
    default:
      break;
  }
  return {std::string(bytes), "", ""};
}

bool passes(const std::vector<Finding>& findings) {
  return std::all_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.verdict == Verdict::Ok; });
}

// One item a finding; the first carries the mend, when the kind's mend would change the bytes.
std::vector<CheckItem> items_for(const Survey& s, const std::string& path, FileKind kind,
                                 std::string_view bytes, bool is_there) {
  const std::vector<Finding> findings = findings_of(kind, s, path, bytes, is_there);
  std::vector<CheckItem> items;
  items.reserve(findings.size());
  for (const Finding& finding : findings) {
    items.push_back({path, finding, Mend::None, {}, kind});
  }
  if (passes(findings)) {
    return items;
  }
  items[0].touches = {path};
  if (kind == FileKind::RaceProgress) {
    items[0].mend = Mend::SetAside;
  } else if (is_there && mend_kind(kind, s, path, bytes).bytes != bytes) {
    items[0].mend = Mend::Records;
  }
  return items;
}

// A file checked by its kind alone: the databases, tickets, progress files and the shared files.
std::vector<CheckItem> file_items(const Survey& s, const std::string& path, FileKind kind) {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;
  switch (kind) {
    case FileKind::Horses:
      bytes = s.horses;
      status = s.horses_read;
      break;
    case FileKind::Players:
      bytes = s.players;
      status = s.players_read;
      break;
    case FileKind::TopThree:
      bytes = s.top_three;
      status = s.top_three_read;
      break;
    default:
      bytes = read_file(path, &status);
      break;
  }
  if (status == ReadStatus::Unreadable) {
    return {{path, {Verdict::Fail, kUnreadable}, Mend::None, {}, kind}};
  }
  return items_for(s, path, kind, bytes, status == ReadStatus::Read);
}

std::vector<CheckItem> day_items(const Survey& s, std::uint32_t record, const DayFiles& files) {
  PlayerData player{};
  const bool has_player = player_record(s, record, &player);
  const bool is_today = has_player && calendar_from_file(player.LastTimePlayed) >= s.today_s;
  ReadStatus status = ReadStatus::Missing;
  const std::string bytes = read_file(files.day, &status);
  if (status == ReadStatus::Unreadable) {
    return {{files.day, {Verdict::Fail, kUnreadable}, Mend::None, {}, FileKind::Day}};
  }
  if (!has_player) {
    return {{files.day,
             {Verdict::Warn, "there is no player record " + std::to_string(record) +
                                 ", so the game never reads it"},
             Mend::None,
             {},
             FileKind::Day}};
  }
  std::vector<CheckItem> items;
  for (const Finding& finding : day_findings(bytes, horse_count(s), is_today)) {
    items.push_back({files.day, finding, Mend::None, {}, FileKind::Day});
  }
  if (items[0].finding.verdict == Verdict::Fail) {
    items[0].mend = Mend::DayFile;
    items[0].touches = {files.day,    files.tickets,  files.daily_doubles,
                        files.payoff, files.progress, "player.dat"};
  }
  return items;
}

void append(std::vector<CheckItem>& items, std::vector<CheckItem> more) {
  for (CheckItem& item : more) {
    items.push_back(std::move(item));
  }
}

// The day files and the files beside them, player by player.
void add_player_files(const Survey& s, std::vector<CheckItem>& items) {
  std::map<std::uint32_t, DayFiles> players;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kTempDir, error)) {
    const fs::path name = entry.path().filename();
    const std::string stem = name.stem().string();
    if (!stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos &&
        stem[0] != '0' && stem.size() < 10) {
      players.emplace(static_cast<std::uint32_t>(std::stoul(stem)),
                      day_files_for(std::string(kTempDir) + "/" + stem + ".dat"));
    }
  }
  for (const auto& [record, files] : players) {
    if (const OnlinePlayer* player = online_with(s, record)) {
      items.push_back(left_player_files(*player, files.day));
      continue;
    }
    if (std::optional<CheckItem> left = left_for_journal(record, files.day)) {
      items.push_back(std::move(*left));
      continue;
    }
    if (fs::exists(files.day, error)) {
      append(items, day_items(s, record, files));
    }
    const std::pair<const std::string*, FileKind> companions[] = {
        {&files.tickets, FileKind::Tickets},
        {&files.daily_doubles, FileKind::Tickets},
        {&files.progress, FileKind::RaceProgress},
        {&files.payoff, FileKind::Payoff}};
    for (const auto& [path, kind] : companions) {
      if (fs::exists(*path, error)) {
        append(items, file_items(s, *path, kind));
      }
    }
  }
}

bool write_aside(const std::string& backup_dir, const std::string& file, const std::string& bytes) {
  if (bytes.empty()) {
    return true;
  }
  const fs::path path = fs::path(backup_dir) / (file + ".bad");
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<long>(bytes.size()));
  return static_cast<bool>(out.flush());
}

MendResult left(std::string why) {
  return {Outcome::Left, std::move(why) + "; left as it was"};
}

// Mends the held file from the bytes it holds now: a caller may have played since the check.
std::optional<MendResult> mend_held(HeldFile& file, const CheckItem& item, const Survey& s,
                                    const std::string& backup_dir) {
  std::string bytes;
  if (!read_held(file, &bytes)) {
    return left(std::string("it cannot be read to mend (") + door::file_fault_text(file.fault()) +
                ")");
  }
  if (passes(findings_of(item.kind, s, item.file, bytes, true))) {
    return std::nullopt;
  }
  const Mended mended = mend_kind(item.kind, s, item.file, bytes);
  if (!write_aside(backup_dir, item.file, mended.set_aside)) {
    return left("what it would set aside cannot be written to " + backup_dir);
  }
  if (!file.replace(mended.bytes.data(), mended.bytes.size())) {
    return left(std::string("it cannot be written (") + door::file_fault_text(file.fault()) + ")");
  }
  std::string what = mended.set_aside.empty()
                         ? mended.what
                         : mended.what + " (in " + backup_dir + "/" + item.file + ".bad)";
  if (item.kind == FileKind::Players && bytes.size() % sizeof(PlayerData) != 0) {
    what += set_aside_files_of_lost_record(
        static_cast<std::uint32_t>(bytes.size() / sizeof(PlayerData)), backup_dir);
  }
  return MendResult{Outcome::Fixed, what};
}

std::optional<MendResult> mend_records(const CheckItem& item, const std::string& backup_dir) {
  Survey s;
  // Used is counted from the histories while horse.dat is held, as the check counted it.
  HeldFile horses;
  if (item.kind == FileKind::TopThree) {
    horses = HeldFile::open("horse.dat", "rb");
    read_held(horses, &s.horses);
  }
  HeldFile file = HeldFile::open(item.file.c_str(), "rb+");
  std::error_code error;
  if (!file && !fs::exists(item.file, error)) {
    return std::nullopt;  // gone meanwhile: nothing left to mend
  }
  if (!file) {
    return left(std::string("it cannot be opened to mend (") + door::file_fault_text(file.fault()) +
                ")");
  }
  // With both files held no race can write its line now; one that wrote it already is a caller's.
  if (item.kind == FileKind::TopThree && anyone_playing()) {
    return left(
        "callers are playing, and a race being recorded counts its runners first; run check "
        "again when nobody plays");
  }
  if (item.kind == FileKind::TopThree) {
    s.pending = pending_lines();
  }
  return mend_held(file, item, s, backup_dir);
}

std::optional<MendResult> mend_day(const CheckItem& item) {
  const std::string stem = fs::path(item.file).stem().string();
  DayData day{};
  const DayMend mend =
      load_and_mend_day(day_files_for(item.file), HowManyHorses(),
                        static_cast<std::uint32_t>(std::stoul(stem)), nullptr, day);
  if (mend.needs_horses) {
    return MendResult{Outcome::Left,
                      "horse.dat holds too few horses to draw a race: add horses first "
                      "(tt_dos local edit), then repair again"};
  }
  if (mend.what.empty()) {
    return std::nullopt;
  }
  return MendResult{Outcome::Fixed, mend.what};
}

std::optional<MendResult> set_aside(const CheckItem& item, const std::string& backup_dir) {
  if (!write_aside(backup_dir, item.file, read_file(item.file))) {
    return left("it cannot be copied to " + backup_dir);
  }
  remove_data_file(item.file.c_str());
  std::error_code error;
  if (fs::exists(item.file, error)) {
    return left("it cannot be removed");
  }
  return MendResult{Outcome::Fixed, "set aside (in " + backup_dir + "/" + item.file +
                                        ".bad); the game takes its race as not yet run"};
}

// A sort of player.dat broken off: the players' files are half moved, and judged once it is done.
CheckItem renumbering_item() {
  return {"temp/",
          {Verdict::Left,
           "a sort of the players was broken off; their files are judged once the next login, "
           "the player editor or check --repair has completed it"},
          Mend::None,
          {},
          FileKind::Day};
}

// A sort or pack of horse.dat broken off: the day cards are staged in temp/cards/ to follow it.
CheckItem card_renumbering_item() {
  return {"temp/",
          {Verdict::Left,
           "a sort of the horses was broken off; the day cards are judged once the next login, "
           "the horse editor or check --repair has completed it"},
          Mend::None,
          {},
          FileKind::Day};
}

// A disagreement in topthree.dat while a caller plays may be his race being recorded.
std::vector<CheckItem> top_three_items(const Survey& s) {
  std::vector<CheckItem> items = file_items(s, "topthree.dat", FileKind::TopThree);
  const bool is_playing = anyone_playing();
  for (CheckItem& item : items) {
    if (item.finding.verdict == Verdict::Fail && is_playing) {
      item.finding = {Verdict::Left, item.finding.reason +
                                         ", but callers are playing and a race being recorded "
                                         "counts its runners first; run check again when "
                                         "nobody plays"};
      item.mend = Mend::None;
    }
  }
  return items;
}

}  // namespace

std::vector<CheckItem> check_data_files() {
  // horse.dat stays held until the players' files are read: a sort of player.dat, which would
  // renumber them meanwhile, holds it too.
  HeldFile horses = HeldFile::open("horse.dat", "rb");
  const Survey s = take_survey(horses);
  std::vector<CheckItem> items;
  append(items, file_items(s, "horse.dat", FileKind::Horses));
  append(items, file_items(s, "player.dat", FileKind::Players));
  if (player_renumbering_is_pending()) {
    items.push_back(renumbering_item());
  } else if (horse_renumbering_is_pending()) {
    items.push_back(card_renumbering_item());
  } else {
    add_player_files(s, items);
  }
  horses.close();
  append(items, top_three_items(s));
  append(items, file_items(s, "highscor.dat", FileKind::HighScores));
  append(items, file_items(s, "online.hlp", FileKind::Help));
  return items;
}

std::optional<MendResult> mend_file(const CheckItem& item, const std::string& backup_dir) {
  switch (item.mend) {
    case Mend::Records:
      return mend_records(item, backup_dir);
    case Mend::DayFile:
      return mend_day(item);
    case Mend::SetAside:
      return set_aside(item, backup_dir);
    case Mend::None:
      break;
  }
  return std::nullopt;
}

}  // namespace app
