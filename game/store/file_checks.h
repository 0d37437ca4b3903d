// Pure checks of the data files: each takes a file's bytes (and what it is read against) and says
// whether the game can use it, with one plain sentence for the sysop; the mend_* functions give the
// bytes mended and the bytes set aside. The game checks each day card on load with check_card, the
// same check that `tt_dos check` runs over every day file. No file is opened here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace game {

enum class Verdict : std::uint8_t {
  Ok,
  Warn,
  Fail,
  Left,  // not judged or not mended now, with the reason (a player online, say); no failure
};

// What a check found: the verdict and why (for Ok, a short account of what was found).
struct Finding {
  Verdict verdict = Verdict::Ok;
  std::string reason;
};

// --- A file's bytes as records, copied out (the bytes need not be aligned).
template <typename Record>
std::size_t whole_records(std::string_view bytes) {  // the records that are there whole
  return bytes.size() / sizeof(Record);
}
template <typename Record>
Record record_at(std::string_view bytes, std::size_t index) {  // index below whole_records
  Record record{};
  std::memcpy(&record, bytes.data() + index * sizeof(Record), sizeof(Record));
  return record;
}
std::string plural(std::size_t n, const char* one, const char* many);  // "1 horse", "3 horses"
bool has_money_fault(const PlayerData& player);  // cash or debt is not a number (NaN, infinity)

// --- Race cards. A card holds three races of 6 to 12 horses, each a record of horse.dat, none
// twice in a day.
enum class CardFault : std::uint8_t { None, HorseOutOfRange, HorseTwice, FieldSize };
struct CardReport {
  CardFault fault[3] = {};
  std::int32_t horse[3] = {};  // the record at fault, or the field size for FieldSize
  bool is_sound() const;
};
CardReport check_card(const DayData& day, std::int32_t horse_count);
// Every race at fault, "race 1 names horse 900, ...; race 3 has 4 horses (6 to 12 run)"; "" when
// sound.
std::string describe_card(const CardReport& report, std::int32_t horse_count);
std::string race_list_text(
    const bool (&races)[3]);  // "race 2", "races 1 and 3", "races 1, 2 and 3"
// The first table index of the day out of range ("race 2's track condition is 9"), or "".
std::string day_index_fault(const DayData& day);

// --- One check per data file. Missing files are given as nothing (an empty view with is_missing).
inline constexpr std::int32_t kCardHorsesNeeded = 36;  // three races of 12, no horse twice a day

Finding check_horse_file(std::string_view bytes, bool is_missing);
Finding check_player_file(std::string_view bytes, bool is_missing);
// is_today: the day file belongs to its player's current day (an older one is drawn anew at the
// next login, so its faults only warn).
Finding check_day_file(std::string_view bytes, std::int32_t horse_count, bool is_today);
Finding check_ticket_file(std::string_view bytes);
Finding check_race_progress_file(std::string_view bytes);
Finding check_payoff_progress_file(std::string_view bytes);
Finding check_high_score_file(std::string_view bytes);
Finding check_help_file(std::string_view bytes, bool is_missing);

// A top-three line whose race is still being recorded (a race-progress file at that stage): its
// Used already counts every runner, while only some of their histories name it yet.
struct PendingLine {
  std::uint32_t line = 0;
  std::uint8_t runners = 0;
};
Finding check_top_three_file(std::string_view bytes, bool is_missing, std::string_view horse_bytes,
                             const std::vector<PendingLine>& pending);

inline constexpr std::uint8_t kVoidTicketType = 0xFF;  // names no bet type: wins nothing
// Why a ticket record cannot be a ticket the game sold, or nullptr when it can (or it is void).
const char* ticket_fault(const Bet& bet);
// The record a voided ticket is replaced by where it lies, so that the positions the payoff counts
// keep naming the same tickets: no bet type, no money, "VOIDED" for its date. The payoff settles it
// to nothing, and nothing is ever paid back for it.
Bet void_ticket();
bool is_void_ticket(const Bet& bet);

// --- Mending. bytes is what the file should now hold; set_aside what was taken out or replaced,
// for the sysop to keep; what says it in a sentence.
struct Mended {
  std::string bytes;
  std::string set_aside;
  std::string what;
};
Mended mend_horse_file(std::string_view bytes);  // a partial record at the end set aside
// A partial record set aside, money that is not a number set to 0 but in the records of leave
// (players online, whose sessions hold their records).
Mended mend_player_file(std::string_view bytes, const std::set<std::uint32_t>& leave = {});
// Damaged tickets set aside and voided in place (void_ticket), a partial record at the end set
// aside.
Mended mend_ticket_file(std::string_view bytes);
Mended mend_high_score_file(std::string_view bytes);  // damaged entries set aside
Mended mend_top_three_file(std::string_view bytes, std::string_view horse_bytes,
                           const std::vector<PendingLine>& pending);  // Used counted again

// The help topics the program shows, each of which online.hlp should hold.
extern const char* const kHelpTopics[25];

}  // namespace game
