// The checks behind `tt_dos check` and the day card's check on load. Every function reads records
// out of the bytes it is given by copying them (the bytes need not be aligned), judges them and
// says what it found in a sentence that names records from 1 as a sysop counts them, except the
// files' own numbers (player records, horse records, top-three lines), which are given as stored.
#include "store/file_checks.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

// sizeof counts the label's terminating zero, so one is taken off before CR LF is added. This
// holds only while kVersionLabel is a char array: for a pointer, sizeof would give the pointer's
// own size.
constexpr std::size_t kHeaderLength = sizeof kVersionLabel - 1 + 2;  // the label and CR LF
constexpr int kMostWeeklyRecords = 10;
constexpr std::uint32_t kMostBase = 9999;         // four digits at the window
// With one horse fixed in first place, 11 can come second and 10 third: 11 x 10 = 110 combinations
// on one ticket.
constexpr std::uint32_t kMostCombinations = 110;  // a trifecta wheel over 12 horses

// A name field as text: up to its terminator or the field's end.
std::string name_text(const char* field, std::size_t size) {
  // strnlen stops at the field's size, so a name that fills its field with no terminator is taken
  // whole instead of being read on into the next field.
  return {field, strnlen(field, size)};
}

bool has_terminator(const char* field, std::size_t size) {
  return std::memchr(field, 0, size) != nullptr;
}

Finding ok(std::string reason) {
  return {Verdict::Ok, std::move(reason)};
}
Finding warn(std::string reason) {
  return {Verdict::Warn, std::move(reason)};
}
Finding fail(std::string reason) {
  return {Verdict::Fail, std::move(reason)};
}

// The remainder of the division by the record size is what a write cut short leaves behind: 400
// bytes of 190-byte horses hold two whole ones and give "20 bytes after the last whole horse".
template <typename Record>
std::string tail_text(std::string_view bytes, const char* what) {
  const std::size_t tail = bytes.size() % sizeof(Record);
  return plural(tail, "byte", "bytes") + " after the last whole " + what;
}

// The field ends at the first -1, and whatever stands after it is not counted. A full race has no
// end mark, so n < 12 must be tested before the slot is read. Other negative numbers count as
// runners here and are left for check_card to fault.
int field_size(const Lineup& race) {
  int n = 0;
  while (n < 12 && race.slot[n] != -1) {
    ++n;
  }
  return n;
}

// History references: uses[line] counts the history entries in use that name the line; entries
// naming a line past the end of the file are counted in dangling.
struct References {
  std::vector<unsigned> uses;
  std::size_t dangling = 0;
};

// An entry whose RaceTime is 0 is an unused place in the history and names no line. The comparison
// with lines also keeps the index inside uses: with no top-three file lines is 0, and every entry
// in use counts as dangling.
References count_references(std::size_t lines, std::string_view horse_bytes) {
  References refs;
  refs.uses.assign(lines, 0);
  for (std::size_t h = 0; h < whole_records<HorseData>(horse_bytes); ++h) {
    const auto horse = record_at<HorseData>(horse_bytes, h);
    for (const HorseHistoricalData& entry : horse.HorseHistory) {
      if (entry.RaceTime == 0) {
        continue;
      }
      if (entry.TopThreeFinishers < lines) {
        ++refs.uses[entry.TopThreeFinishers];
      } else {
        ++refs.dangling;
      }
    }
  }
  return refs;
}

// What Used of each line should be.
std::vector<std::uint8_t> expected_uses(const References& refs,
                                        const std::vector<PendingLine>& pending) {
  std::vector<std::uint8_t> used(refs.uses.size());
  for (std::size_t k = 0; k < used.size(); ++k) {
    // The result has one byte per line, so the count is capped: 300 references would otherwise
    // wrap round to 44.
    used[k] = static_cast<std::uint8_t>(refs.uses[k] > 255 ? 255 : refs.uses[k]);
  }
  for (const PendingLine& p : pending) {
    if (p.line < used.size()) {
      // The runners replace the count and are not added to it, because some histories may name the
      // line already. With 8 runners of whom 3 are recorded, the histories give 3 but Used should
      // say 8; adding would give 11.
      used[p.line] = p.runners;
    }
  }
  return used;
}

// Why an entry of highscor.dat cannot be shown, or nullptr.
const char* high_score_fault(const hscore& entry) {
  if (!has_terminator(entry.Name, sizeof entry.Name)) {
    return "its name has no end";
  }
  if (!std::isfinite(entry.NetWorth)) {
    return "its net worth is not a number";
  }
  return nullptr;
}

// Record 0 of player.dat as the first login writes it: the version label, CR LF, zeros.
std::string header_record() {
  // The string starts at the full record size and the label replaces as many bytes as it has
  // itself, so the length stays that of one record. mend_player_file relies on this when it writes
  // the header as the whole file.
  std::string header(sizeof(PlayerData), '\0');
  const std::string label = std::string(kVersionLabel) + "\r\n";
  header.replace(0, label.size(), label);
  return header;
}

}  // namespace

// isfinite is false for NaN and for both infinities. A range comparison would not do in its place,
// since every ordering comparison with NaN is false.
bool has_money_fault(const PlayerData& player) {
  return !std::isfinite(player.CashOnHand) || !std::isfinite(player.TotalDebt);
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// check_help_file looks for these strings exactly, capitals and spaces included. The size is fixed
// at 25, so an entry taken out without changing it leaves a null pointer at the end, which the
// check would then try to read as text. The check's closing sentence also names the number 25.
const char* const kHelpTopics[25] = {
    "FIRST HELP",
    "FIRST CLOCK",
    "CURRENT RACE INFO",
    "JOCKEYS AND ODDS",
    "MONEY LINE",
    "MAIN MENU LEFT",
    "MAIN MENU RIGHT",
    "FIRST BETTING MENU",
    "BETTING INFO",
    "FIRST BET",
    "BETTING TYPES",
    "BETTING WHEEL",
    "FIRST VIEW FORM",
    "FIRST VIEW HORSE",
    "RACING FORM",
    "RACING FORM DATE",
    "RACING FORM DISTANCE",
    "RACING FORM CONDITION",
    "RACING FORM FINISH",
    "RACING FORM LENGTHS",
    "RACING FORM JOCKEY",
    "RACING FORM TOP THREE",
    "NEW WEEK",
    "HORSE EDITOR",
    "PLAYER EDITOR",
};

bool CardReport::is_sound() const {
  for (const CardFault f : fault) {
    if (f != CardFault::None) {
      return false;
    }
  }
  return true;
}

// Only the first fault of each race is kept. The set of horses is shared by the three races, so a
// horse in races 1 and 3 is a fault of race 3. horse_count must be a real count:
// kHorseCountUnknown has no special case here and would put every horse out of range.
CardReport check_card(const DayData& day, std::int32_t horse_count) {
  CardReport report;
  std::set<std::int32_t> today;
  for (int r = 0; r < 3; ++r) {
    const Lineup& race = day.TodaysLineup[r];
    const int runners = field_size(race);
    if (runners < 6) {
      report.fault[r] = CardFault::FieldSize;
      // For this fault the field holds a number of runners and not a horse; describe_card reads it
      // by the kind of fault. The race's horses are not entered in today, so a later race naming
      // one of them is not faulted for it.
      report.horse[r] = runners;
      continue;
    }
    for (int s = 0; s < runners; ++s) {
      const std::int32_t horse = race.slot[s];
      // The range is tested first, so a number that is no horse never enters today. A negative
      // number met here is below -1, since field_size stops at -1.
      if (horse < 0 || horse >= horse_count) {
        report.fault[r] = CardFault::HorseOutOfRange;
      } else if (!today.insert(horse).second) {
        report.fault[r] = CardFault::HorseTwice;
      } else {
        continue;
      }
      report.horse[r] = horse;
      // The race is left at its first fault, and the horses in its later slots are not entered in
      // today. The card is unsound already, so is_sound gives the same answer either way.
      break;
    }
  }
  return report;
}

// The report must come from check_card with the same horse_count, because the sentence quotes that
// count next to the horse found beyond it. Races are counted from 1, while horse numbers are given
// as stored.
std::string describe_card(const CardReport& report, std::int32_t horse_count) {
  std::string all;
  for (int r = 0; r < 3; ++r) {
    if (report.fault[r] == CardFault::None) {
      continue;
    }
    std::string text = "race " + std::to_string(r + 1);
    const std::string horse = std::to_string(report.horse[r]);
    switch (report.fault[r]) {
      case CardFault::HorseOutOfRange:
        text.append(" names horse ").append(horse).append(", but horse.dat holds ");
        text.append(plural(static_cast<std::size_t>(horse_count), "horse", "horses"));
        break;
      case CardFault::HorseTwice:
        text.append(" names horse ").append(horse).append(" a second time today");
        break;
      case CardFault::FieldSize:
      case CardFault::None:
        text.append(" has ")
            .append(plural(static_cast<std::size_t>(report.horse[r]), "horse", "horses"))
            .append(" (6 to 12 run)");
        break;
    }
    all.append(all.empty() ? "" : "; ").append(text);
  }
  return all;
}

std::string race_list_text(const bool (&races)[3]) {
  std::vector<std::string> numbers;
  for (int r = 0; r < 3; ++r) {
    if (races[r]) {
      numbers.push_back(std::to_string(r + 1));
    }
  }
  if (numbers.empty()) {
    return "no race";
  }
  std::string text = numbers.size() == 1 ? "race " : "races ";
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    // The last number is joined by "and", those between by a comma. For three races, k = 1 gives
    // ", 2" and k = 2 gives " and 3", making "races 1, 2 and 3"; with two races, k = 1 is already
    // the last.
    text += (k == 0 ? "" : (k + 1 == numbers.size() ? " and " : ", ")) + numbers[k];
  }
  return text;
}

// The first fault found ends the search, so mending one may bring another to light. RacesCompleted
// may be 3, which means that the whole card is run.
std::string day_index_fault(const DayData& day) {
  if (day.RacesCompleted > 3) {
    return "it counts " + std::to_string(day.RacesCompleted) + " races run (at most 3)";
  }
  for (int r = 0; r < 3; ++r) {
    const Lineup& race = day.TodaysLineup[r];
    const std::string name = "race " + std::to_string(r + 1) + "'s ";
    if (race.TrackCondition > 3) {
      return name + "track condition is " + std::to_string(race.TrackCondition) + " (0 to 3)";
    }
    if (race.RaceLength > 7) {
      return name + "distance is " + std::to_string(race.RaceLength) + " (0 to 7)";
    }
    // Only the jockeys of slots in the field are judged; the places after the end mark may hold
    // anything. The number in the sentence is the jockey's place in the race, counted from 1.
    for (int s = 0; s < field_size(race); ++s) {
      if (race.jockey[s] > 19) {
        return name + "jockey " + std::to_string(s + 1) + " is " + std::to_string(race.jockey[s]) +
               " (0 to 19)";
      }
    }
  }
  return "";
}

Finding check_horse_file(std::string_view bytes, bool is_missing) {
  if (is_missing) {
    return fail("missing: there are no horses to race");
  }
  // A partial record is reported before the count is judged. An empty file has no remainder,
  // passes here and fails below with "only 0 horses"; 6650 bytes are 35 whole horses, one short of
  // a card.
  if (bytes.size() % sizeof(HorseData) != 0) {
    return fail(tail_text<HorseData>(bytes, "horse (190 bytes each)"));
  }
  const std::size_t count = whole_records<HorseData>(bytes);
  if (count < kCardHorsesNeeded) {
    return fail("only " + plural(count, "horse", "horses") + "; a day's card needs " +
                std::to_string(kCardHorsesNeeded));
  }
  return ok(plural(count, "horse", "horses"));
}

// Faults that fail the file are looked for before those that only warn, so a warning means that no
// failure was found. Record 0 is the header, which is why the loops over players start at 1.
Finding check_player_file(std::string_view bytes, bool is_missing) {
  if (is_missing) {
    return ok("not made yet; the first login makes it");
  }
  const std::size_t count = whole_records<PlayerData>(bytes);
  // This comes before the test for a partial record, so a file shorter than one record is reported
  // as lacking its header. It also makes sure that record 0 is there to compare further down.
  if (count == 0) {
    return fail("holds no header record; the next new player would take its place");
  }
  if (bytes.size() % sizeof(PlayerData) != 0) {
    return fail(tail_text<PlayerData>(bytes, "record (57 bytes each)"));
  }
  for (std::size_t k = 1; k < count; ++k) {
    const auto player = record_at<PlayerData>(bytes, k);
    if (has_money_fault(player)) {
      return fail("record " + std::to_string(k) + " (" + name_text(player.Name, 36) +
                  ") holds money that is not a number");
    }
  }
  if (std::memcmp(bytes.data(), header_record().data(), kHeaderLength) != 0) {
    return warn("record 0 is not the file's header (the game never reads it)");
  }
  std::set<std::string> names;
  for (std::size_t k = 1; k < count; ++k) {
    const auto player = record_at<PlayerData>(bytes, k);
    const std::string name = name_text(player.Name, sizeof player.Name);
    // Deleted records are passed over before their names are entered, so two of them with the same
    // name are not taken for a double. They still count in the number of players given at the end.
    if (is_deleted_name(name.c_str())) {
      continue;
    }
    if (!names.insert(name).second) {
      return warn("two records are named \"" + name + "\"; logins find only the first");
    }
  }
  return ok(plural(count - 1, "player", "players"));
}

Finding check_day_file(std::string_view bytes, std::int32_t horse_count, bool is_today) {
  // The same sentence fails today's file but only warns for an older one, with the reason added,
  // so every test below is written once for both cases.
  const auto fault = [is_today](std::string reason) {
    return is_today ? fail(std::move(reason))
                    : warn(reason + "; it is from an earlier day and is drawn anew at next login");
  };
  // The size must match exactly before anything is copied out, since record_at does not check that
  // the bytes reach that far.
  if (bytes.size() != sizeof(DayData)) {
    return fault(bytes.size() < sizeof(DayData)
                     ? "cut short: " + std::to_string(bytes.size()) + " of 9082 bytes"
                     : std::to_string(bytes.size() - sizeof(DayData)) + " bytes after the day");
  }
  const auto day = record_at<DayData>(bytes, 0);
  if (const std::string index = day_index_fault(day); !index.empty()) {
    return fault(index);
  }
  const CardReport card = check_card(day, horse_count);
  if (!card.is_sound()) {
    return fault(describe_card(card, horse_count));
  }
  // A finished day needs its own answer, because the sentence below adds one and would speak of
  // race 4 of 3.
  if (day.RacesCompleted == 3) {
    return ok("the day's three races are run");
  }
  return ok("race " + std::to_string(day.RacesCompleted + 1) + " of 3 is next");
}

// The ticket is zeroed first and snprintf writes only the word and its terminator, so each call
// gives the same field values. is_void_ticket compares all the bytes and depends on that.
Bet void_ticket() {
  Bet bet{};
  bet.Type = kVoidTicketType;
  std::snprintf(bet.Date, sizeof bet.Date, "VOIDED");
  return bet;
}

// A type of 0xFF alone does not make a ticket void. One that differs from the blank in any other
// byte is not recognised here, and ticket_fault then faults it for its bet type.
bool is_void_ticket(const Bet& bet) {
  const Bet blank = void_ticket();
  return std::memcmp(&bet, &blank, sizeof bet) == 0;
}

const char* ticket_fault(const Bet& bet) {
  // The void ticket must be let through first: its type is above 12 and its amount is 0, so the
  // tests below would call it damaged and each mend would set it aside again.
  if (is_void_ticket(bet)) {
    return nullptr;
  }
  if (bet.Type > 12) {
    return "its bet type is not one of the 13";
  }
  if (bet.FirstHorse >= 12) {
    return "its horse is past the twelfth";
  }
  // Zero has to be ruled out here, before the next test divides by the amount.
  if (bet.BaseAmount == 0 || bet.BaseAmount > kMostBase) {
    return "its amount is not 1 to 9999 dollars";
  }
  // The cost must be the amount times 1 to 110 combinations. At 2 dollars, 220 passes as 110
  // combinations, 222 is one too many and 5 leaves a remainder. A cost of 0 leaves no remainder,
  // so the first comparison is what catches it.
  if (bet.TotalCost < bet.BaseAmount || bet.TotalCost % bet.BaseAmount != 0 ||
      bet.TotalCost / bet.BaseAmount > kMostCombinations) {
    return "its total cost does not fit its amount";
  }
  for (int k = 0; k < 12; ++k) {
    if (bet.SecondHorse[k] > 1 || bet.ThirdHorse[k] > 1) {
      return "its horse marks are not marks";
    }
  }
  if (!has_terminator(bet.Date, sizeof bet.Date) || !has_terminator(bet.Time, sizeof bet.Time)) {
    return "its date or time has no end";
  }
  return nullptr;
}

// Damaged tickets are reported before a partial one at the end, and only the first is named. An
// empty file is in order and gives "0 tickets".
Finding check_ticket_file(std::string_view bytes) {
  const std::size_t count = whole_records<Bet>(bytes);
  std::size_t voided = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Bet bet = record_at<Bet>(bytes, k);
    if (const char* why = ticket_fault(bet)) {
      return fail("ticket " + std::to_string(k + 1) + " is damaged: " + why);
    }
    voided += is_void_ticket(bet) ? 1 : 0;
  }
  if (bytes.size() % sizeof(Bet) != 0) {
    return fail(tail_text<Bet>(bytes, "ticket (53 bytes each)"));
  }
  return ok(plural(count, "ticket", "tickets") +
            (voided > 0 ? " (" + std::to_string(voided) + " voided)" : ""));
}

Finding check_race_progress_file(std::string_view bytes) {
  if (bytes.size() != sizeof(RaceProgressRecord)) {
    return fail(std::to_string(bytes.size()) +
                " bytes, not 72; the game takes the race as not run");
  }
  const auto progress = record_at<RaceProgressRecord>(bytes, 0);
  // The stage is used below as an index into four names, so it must be known to be at most 3
  // before that line is reached.
  if (progress.race > 2 || progress.stage > 3) {
    return fail("its race or stage is out of range; the game takes the race as not run");
  }
  static const char* const kStages[] = {"not started", "running", "being recorded", "recorded"};
  return ok("race " + std::to_string(progress.race + 1) + " " + kStages[progress.stage]);
}

Finding check_payoff_progress_file(std::string_view bytes) {
  // Both faults end with this text. The number of tickets settled is the only mark of who was
  // paid, so with the record unreadable a new payoff could pay some tickets twice.
  const char* const left = "; which tickets were paid cannot be told, so it is left for the sysop";
  if (bytes.size() != sizeof(PayoffProgress)) {
    return fail(std::to_string(bytes.size()) + " bytes, not 13" + left);
  }
  const auto progress = record_at<PayoffProgress>(bytes, 0);
  if (progress.race > 2 || !std::isfinite(progress.cash)) {
    return fail(std::string("its race or cash is out of range") + left);
  }
  return ok("race " + std::to_string(progress.race + 1) + ", " +
            plural(progress.settled, "ticket", "tickets") + " paid");
}

Finding check_high_score_file(std::string_view bytes) {
  const std::size_t count = whole_records<hscore>(bytes);
  for (std::size_t k = 0; k < count; ++k) {
    if (const char* why = high_score_fault(record_at<hscore>(bytes, k))) {
      return fail("entry " + std::to_string(k + 1) + " is damaged: " + why);
    }
  }
  if (bytes.size() % sizeof(hscore) != 0) {
    return fail(tail_text<hscore>(bytes, "entry (48 bytes each)"));
  }
  // Too many entries only warn, and only once every whole entry has been judged and no partial one
  // is left over.
  if (count > kMostWeeklyRecords) {
    return warn(plural(count, "entry", "entries") + "; the next update keeps 10");
  }
  return ok(plural(count, "entry", "entries"));
}

Finding check_help_file(std::string_view bytes, bool is_missing) {
  if (is_missing) {
    return fail("missing: the first help window ends the caller's session");
  }
  std::string missing;
  std::size_t missing_count = 0;
  for (const char* topic : kHelpTopics) {
    // The tilde and CR LF are part of what is searched for, so that a short topic is not found
    // inside a longer one: without the line end, "FIRST BET" would match the heading "FIRST
    // BETTING MENU". Only the heading is looked for, not the text under it.
    std::string header = "~";
    header.append(topic).append("\r\n");
    if (bytes.find(header) == std::string_view::npos) {
      missing.append(missing.empty() ? "" : ", ").append(topic);
      ++missing_count;
    }
  }
  if (missing_count > 0) {
    return warn(plural(missing_count, "topic", "topics") + " missing (" + missing +
                "); their windows show nothing");
  }
  return ok("all 25 topics");
}

// A missing file comes in as no bytes, so there are no lines to compare and every history entry in
// use dangles. A wrong Used fails the file; dangling entries only warn, and mend_top_three_file
// does not change them.
Finding check_top_three_file(std::string_view bytes, bool is_missing, std::string_view horse_bytes,
                             const std::vector<PendingLine>& pending) {
  const std::size_t lines = whole_records<TopThreeData>(bytes);
  const References refs = count_references(lines, horse_bytes);
  if (bytes.size() % sizeof(TopThreeData) != 0) {
    return fail(tail_text<TopThreeData>(bytes, "line (41 bytes each)"));
  }
  const std::vector<std::uint8_t> used = expected_uses(refs, pending);
  std::size_t wrong = 0;
  std::size_t first = 0;
  for (std::size_t k = lines; k-- > 0;) {
    if (record_at<TopThreeData>(bytes, k).Used != used[k]) {
      ++wrong;
      first = k;
    }
  }
  if (wrong > 0) {
    return fail("Used of " + plural(wrong, "line", "lines") +
                " disagrees with the horses' histories (line " + std::to_string(first) + " says " +
                std::to_string(record_at<TopThreeData>(bytes, first).Used) + ", the histories " +
                std::to_string(used[first]) + ")");
  }
  if (refs.dangling > 0) {
    return warn(plural(refs.dangling, "history entry names", "history entries name") +
                (is_missing ? " top-three lines, but there is no topthree.dat"
                            : " a top-three line past the end of the file"));
  }
  if (is_missing) {
    return ok("not made yet; the first race makes it");
  }
  return ok(plural(lines, "line", "lines"));
}

// Whole horses keep their places and numbers. The sentence takes it for granted that there is a
// partial record, and a file with too few horses comes back just as short.
Mended mend_horse_file(std::string_view bytes) {
  const std::size_t keep = whole_records<HorseData>(bytes) * sizeof(HorseData);
  return {std::string(bytes.substr(0, keep)), std::string(bytes.substr(keep)),
          "the partial record at the end set aside"};
}

Mended mend_player_file(std::string_view bytes, const std::set<std::uint32_t>& leave) {
  const std::size_t count = whole_records<PlayerData>(bytes);
  if (count == 0) {
    // Fewer bytes than one record cannot be a header, so they are all set aside and a new one is
    // written. The next new player then becomes record 1 and does not take the header's place.
    return {header_record(), std::string(bytes), "its header record written"};
  }
  Mended mended{std::string(bytes.substr(0, count * sizeof(PlayerData))),
                std::string(bytes.substr(count * sizeof(PlayerData))), ""};
  std::size_t zeroed = 0;
  for (std::size_t k = 1; k < count; ++k) {
    auto player = record_at<PlayerData>(bytes, k);
    if (!has_money_fault(player) || leave.count(static_cast<std::uint32_t>(k)) != 0) {
      continue;
    }
    // The record keeps its place: its number names the player's day and ticket files.
    mended.set_aside.append(bytes.substr(k * sizeof(PlayerData), sizeof(PlayerData)));
    // Only the amount at fault becomes 0 and the other is kept: cash of NaN with a debt of 500
    // ends as cash 0 and debt 500. The record was set aside just before, while bytes still held it
    // unchanged.
    player.CashOnHand = std::isfinite(player.CashOnHand) ? player.CashOnHand : 0.0;
    player.TotalDebt = std::isfinite(player.TotalDebt) ? player.TotalDebt : 0.0;
    // The output begins as a copy of all the whole records, so record k lies at the same offset in
    // it and is overwritten there without moving its neighbours.
    std::memcpy(mended.bytes.data() + k * sizeof(PlayerData), &player, sizeof player);
    ++zeroed;
  }
  mended.what = zeroed > 0 ? "money that was not a number set to 0 in " +
                                 plural(zeroed, "record", "records") + ", the records set aside"
                           : "the partial record at the end set aside";
  if (zeroed > 0 && bytes.size() % sizeof(PlayerData) != 0) {
    mended.what += ", and the partial record at the end";
  }
  return mended;
}

// Each whole ticket puts exactly one record in the output, damaged or not. With the second of
// three damaged, the result is still 159 bytes and the third still starts at byte 106. Tickets
// already void have no fault and are copied as they are.
Mended mend_ticket_file(std::string_view bytes) {
  Mended mended;
  std::size_t damaged = 0;
  const Bet voided = void_ticket();
  for (std::size_t k = 0; k < whole_records<Bet>(bytes); ++k) {
    const std::string_view record = bytes.substr(k * sizeof(Bet), sizeof(Bet));
    if (ticket_fault(record_at<Bet>(bytes, k)) != nullptr) {
      // Voided where it lies: the payoff's count of settled positions goes on naming the same
      // tickets after it.
      mended.set_aside.append(record);
      mended.bytes.append(reinterpret_cast<const char*>(&voided), sizeof voided);
      ++damaged;
    } else {
      mended.bytes.append(record);
    }
  }
  mended.set_aside.append(bytes.substr(whole_records<Bet>(bytes) * sizeof(Bet)));
  mended.what = damaged > 0 ? plural(damaged, "damaged ticket", "damaged tickets") +
                                  " set aside and voided in place; no stake is paid back for " +
                                  (damaged == 1 ? "it" : "them")
                            : "the partial ticket at the end set aside";
  if (damaged > 0 && bytes.size() % sizeof(Bet) != 0) {
    mended.what += ", and the partial ticket at the end";
  }
  return mended;
}

Mended mend_high_score_file(std::string_view bytes) {
  Mended mended;
  std::size_t damaged = 0;
  for (std::size_t k = 0; k < whole_records<hscore>(bytes); ++k) {
    const std::string_view record = bytes.substr(k * sizeof(hscore), sizeof(hscore));
    if (high_score_fault(record_at<hscore>(bytes, k)) == nullptr) {
      mended.bytes.append(record);
      continue;
    }
    mended.set_aside.append(record);
    ++damaged;
    // The first two entries have roles (all-time high, last week's leader): emptied in place.
    if (k < 2) {
      // An entry of zeros passes high_score_fault, as its name ends at the first byte and its net
      // worth is 0. Later entries have no such place to keep: a damaged one is dropped and those
      // after it move up.
      mended.bytes.append(sizeof(hscore), '\0');
    }
  }
  mended.set_aside.append(bytes.substr(whole_records<hscore>(bytes) * sizeof(hscore)));
  mended.what = damaged > 0 ? plural(damaged, "damaged entry", "damaged entries") + " set aside"
                            : "the partial entry at the end set aside";
  return mended;
}

// The counts come from the same two functions as in check_top_three_file, so with the same horses
// and pending lines the check then finds every Used right. Leaving out a pending line would set it
// to the histories written so far, which is too low while its race is being recorded.
Mended mend_top_three_file(std::string_view bytes, std::string_view horse_bytes,
                           const std::vector<PendingLine>& pending) {
  const std::size_t lines = whole_records<TopThreeData>(bytes);
  const std::vector<std::uint8_t> used =
      expected_uses(count_references(lines, horse_bytes), pending);
  Mended mended{std::string(bytes.substr(0, lines * sizeof(TopThreeData))),
                std::string(bytes.substr(lines * sizeof(TopThreeData))),
                "Used counted again from the horses' histories"};
  // One byte is written for each line and the finishers beside it stay as they were. This depends
  // on Used being a single byte, as the counts are.
  for (std::size_t k = 0; k < lines; ++k) {
    mended.bytes[k * sizeof(TopThreeData) + offsetof(TopThreeData, Used)] =
        static_cast<char>(used[k]);
  }
  if (!mended.set_aside.empty()) {
    mended.what += "; the partial line at the end set aside";
  }
  return mended;
}

}  // namespace game
