// Bet entry inside the betting window: the base amount, the type of bet offered in this race,
// single, wheel or box, and the horses. Every step keeps the post-time clock running and ends at
// post time; a step that returns 1 drops the bet in progress. Fields accept only their own
// characters; numbers out of range select nothing.
#include "betting/bet_entry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "betting/tickets.h"
#include "common/timing.h"
#include "door.h"
#include "screen/clock_input.h"
#include "screen/help.h"
#include "store/bet_types.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kHorseChars[] = "AaLl0123456789, ";
constexpr char kSeparators[] = ", -/&.";
constexpr std::uint8_t kSingleWidth = 2;
constexpr std::uint8_t kListWidth = 26;
// The hint under the amount field, on the row where the type menu's first line comes next.
constexpr char kAmountHint[] = "Leave the Amount blank and press";
constexpr int kAmountHintWidth = sizeof kAmountHint - 1;

bool post_time() {
  return DayDat.ToPostTime <= 0;
}

// Caps the count at 2, so the third race and every later one get the same offer: 0, 1, 2, 3
// completed give 0, 1, 2, 2.
std::uint8_t race_open() {
  return DayDat.RacesCompleted > 2 ? 2 : DayDat.RacesCompleted;
}

bool offered(BetType type) {
  return is_offered(type, race_open());
}

// The row of the kind being entered; a Type byte that names no kind is entered as a win.
const BetTypeRule& entered_rule() {
  const BetTypeRule* rule = rule_for_code(Ticket.Type);
  return rule != nullptr ? *rule : rule_of(BetType::Win);
}

// Both rows are included. Blanks take the colour already set, so callers choose the attribute
// first.
void blank_rows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    od_set_cursor(row, 19);
    od_repeat(' ', 34);
  }
}

// The kind of bet chosen, in the ticket's heading padded to width, and rows 6..last_row cleared.
void show_bet_type(int width, int last_row) {
  od_set_attrib(0x3E);
  od_set_cursor(5, 33);
  od_printf("%-*s", width, entered_rule().name);
  blank_rows(6, last_row);
}

void blank_field(int row, std::uint8_t width) {
  od_set_attrib(0x0F);
  od_set_cursor(row, 19);
  od_repeat(' ', static_cast<std::uint8_t>(width + 1));
}

// Text without a number gives 0, which is never a horse because typed numbers start at 1; blank
// and unreadable entries therefore select nothing.
int number_in(const char* text) {
  int n = 0;
  return std::sscanf(text, "%d", &n) == 1 ? n : 0;
}

// The key of the next clock-running pass, in upper case (0 when none).
int next_key() {
  return std::toupper(static_cast<unsigned char>(clock_running_pass(1)));
}

// Reads one horse field at row; returns how many horses it marked.
std::uint8_t read_horses(int row, const HorseField& rule, std::uint8_t* marks) {
  const std::uint8_t width = rule.is_list ? kListWidth : kSingleWidth;
  char buffer[kListWidth + 1] = "";
  blank_field(row, width);
  // select_horses only adds marks, so those of an earlier pass through the form must be cleared
  // here; marks needs room for 12 entries.
  std::memset(marks, 0, 12);
  GetNumbersAndUpdate(buffer, static_cast<std::uint8_t>(row), 19, 0x0F, width, kHorseChars);
  return select_horses(buffer, rule, marks);
}

void draw_horse_form() {
  od_set_attrib(0x3E);
  od_set_cursor(7, 19);
  od_printf("Select Your Horse:");
  od_set_attrib(0x0F);
  od_set_cursor(8, 19);
  od_printf("   ");
  const BetTypeRule& rule = entered_rule();
  // Only the second and third legs can be lists; the first horse is a single number even in a
  // wheel.
  const std::uint8_t width = rule.combination == Combination::Wheel ? kListWidth : kSingleWidth;
  if (rule.horses >= 2) {
    od_set_attrib(0x3E);
    od_set_cursor(9, 19);
    od_printf("With:");
    blank_field(10, width);
  }
  if (rule.horses >= 3) {
    od_set_attrib(0x3E);
    od_set_cursor(11, 19);
    od_printf("With:");
    blank_field(12, width);
  }
}

// The first horse; 0 when the bet is dropped.
int read_first_horse() {
  int n = 0;
  // Asks again only for a number above the field. With 9 horses, "10" repeats the question, while
  // a blank or 0 leaves at once and drops the bet.
  do {
    char buffer[kSingleWidth + 1] = "";
    od_set_attrib(0x0F);
    od_set_cursor(8, 19);
    od_printf("   ");
    Ticket.FirstHorse = 0;
    GetNumbersAndUpdate(buffer, 8, 19, 0x0F, kSingleWidth, kHorseChars);
    n = number_in(buffer);
  } while (n > HorsesThisRace && !post_time());
  // Post time can end the loop with an out-of-range number still in n, which must not reach the
  // ticket.
  return n > HorsesThisRace ? 0 : n;
}

// One pass through the horse form: -1 dropped, 0 nothing selected (ask again), 1 complete.
int horse_form() {
  draw_horse_form();
  const int first = read_first_horse();
  if (first <= 0 || post_time()) {
    return -1;
  }
  // Typed numbers count from 1 and the ticket counts from 0, so horse 5 is stored as 4.
  Ticket.FirstHorse = static_cast<std::uint8_t>(first - 1);
  const BetTypeRule& rule = entered_rule();
  if (rule.horses == 1) {
    return 1;
  }
  const bool is_list = rule.combination == Combination::Wheel;
  // Must follow the storing of the first horse, since second_leg works from the ticket. The second
  // leg takes its field size and exclusion from here, while the third uses this race's field.
  const SecondLeg leg = second_leg(Ticket);
  const std::uint8_t seconds =
      read_horses(10, {is_list, leg.field, leg.excluded, -1}, Ticket.SecondHorse);
  // Post time may have cut the entry short, so marks already made must not pass for a finished
  // selection.
  if (post_time()) {
    return -1;
  }
  if (seconds == 0) {
    return 0;
  }
  if (rule.horses < 3) {
    return 1;
  }
  // Looks for a lone second horse, which a typed number may not repeat as third. With second horse
  // 3, a third of "3" is ignored, but "ALL" in a wheel still marks it. With several seconds
  // nothing is barred, as each can pair with another.
  int only_second = -1;
  if (seconds == 1) {
    for (int s = 0; s < HorsesThisRace; ++s) {
      if (Ticket.SecondHorse[s] != 0) {
        only_second = s;
      }
    }
  }
  // A single trifecta's third horse is never its second; a wheel's "ALL" keeps a lone second horse.
  const HorseField thirds{is_list, HorsesThisRace, Ticket.FirstHorse, only_second};
  const std::uint8_t count = read_horses(12, thirds, Ticket.ThirdHorse);
  if (post_time()) {
    return -1;
  }
  return count == 0 ? 0 : 1;
}

void stamp_ticket() {
  // One clock reading serves both fields, so date and time agree even around midnight.
  const std::int64_t now = door::calendar_now_s();
  std::memset(Ticket.Date, 0, sizeof Ticket.Date);
  std::memset(Ticket.Time, 0, sizeof Ticket.Time);
  door::format_local(Ticket.Date, sizeof Ticket.Date, "%d-%b-%y", now);
  door::format_local(Ticket.Time, sizeof Ticket.Time, "%X", now);
}

}  // namespace

std::uint8_t select_horses(const char* text, const HorseField& rule, std::uint8_t* marks) {
  // The marks arrays hold 12 positions, so a larger field is cut to stay inside them.
  const int field = rule.field > 12 ? 12 : rule.field;
  auto choose = [&](int n) {
    const int p = n - 1;
    // An exclusion of -1 never matches, because p is at least 0 once n is at least 1.
    if (n >= 1 && n <= field && p != rule.excluded && p != rule.single_excluded) {
      marks[p] = 1;
    }
  };
  if (!rule.is_list) {
    choose(number_in(text));
  } else {
    const char* cursor = text;
    while (*cursor != '\0') {
      // A length of 0 means two separators in a row, as in "1, 3"; such empty tokens are skipped.
      const std::size_t length = std::strcspn(cursor, kSeparators);
      // Tokens of three or more characters can only mean "ALL", judged by their first three
      // letters; "123" selects nothing.
      if (length >= 3) {
        if (std::toupper(static_cast<unsigned char>(cursor[0])) == 'A' &&
            std::toupper(static_cast<unsigned char>(cursor[1])) == 'L' &&
            std::toupper(static_cast<unsigned char>(cursor[2])) == 'L') {
          for (int p = 0; p < field; ++p) {
            if (p != rule.excluded) {
              marks[p] = 1;
            }
          }
        }
      } else if (length > 0) {
        // At most two characters get here, which leaves the third byte as the terminator.
        char token[3] = {};
        std::memcpy(token, cursor, length);
        choose(number_in(token));
      }
      cursor += length;
      // Steps over a separator but never past the terminator, where the loop has to stop.
      if (*cursor != '\0') {
        ++cursor;
      }
    }
  }
  // Counts marked positions rather than tokens, so "3,3" gives 1.
  std::uint8_t count = 0;
  for (int p = 0; p < field; ++p) {
    count = static_cast<std::uint8_t>(count + (marks[p] != 0 ? 1 : 0));
  }
  return count;
}

std::uint32_t GetBaseAmount() {
  Ticket.BaseAmount = 0;
  od_set_attrib(0x3E);
  od_set_cursor(4, 19);
  od_printf("Base Amount of Bet:");
  blank_rows(5, 5);
  od_set_attrib(0x3F);
  od_set_cursor(6, 19);
  od_printf("%s", kAmountHint);
  od_set_cursor(7, 19);
  od_printf("[ENTER] when finished betting");
  od_set_attrib(0x0F);
  od_set_cursor(4, 39);
  od_printf("$     ");
  first_time_help(FirstHelp::Bet);
  char buffer[5] = "";
  GetNumbersAndUpdate(buffer, 4, 40, 0x0F, 4, "0123456789");
  long amount = 0;
  if (std::sscanf(buffer, "%ld", &amount) == 1 && amount > 0) {
    Ticket.BaseAmount = static_cast<std::uint32_t>(amount);
  }
  od_set_attrib(0x3E);
  od_set_cursor(4, 39);
  od_printf("$%-4ld ", static_cast<long>(Ticket.BaseAmount));
  blank_rows(6, 7);
  return Ticket.BaseAmount;
}

char GetTypeOfBet() {
  char cancelled = 0;
  od_set_attrib(0x3E);
  od_set_cursor(5, 19);
  od_printf("Type of Bet:                    ");
  if (Ticket.BaseAmount > 1) {
    od_set_attrib(0x3F);
    for (std::uint8_t line = 0; line < kTypeMenuLines; ++line) {
      // The first line is as wide as the amount's hint it replaces.
      od_set_cursor(6 + line, 19);
      od_printf("%-*s", line == 0 ? kAmountHintWidth : 0,
                type_menu_line(line, race_open()).c_str());
    }
    od_set_cursor(9, 19);
    od_printf("[C]ancel this Bet  [H]elp");
    // Keys of kinds not offered in this race do nothing.
    bool chosen = false;
    while (!chosen && !post_time()) {
      const int key = next_key();
      const BetTypeRule* choice = menu_choice(static_cast<char>(key));
      if (choice != nullptr && offered(choice->type)) {
        Ticket.Type = code_of(choice->type);
        chosen = true;
      }
      if (key == 'C') {
        cancelled = 1;
        break;
      }
      if (key == 'H') {
        Help("BETTING TYPES", 1, 10, 3, 70, 22);
      }
    }
    if (!chosen) {
      cancelled = 1;  // C, or post time before a choice
    }
  } else {
    // Only a trifecta may be bought for $1.
    Ticket.Type = code_of(BetType::Trifecta);
    od_set_attrib(0x3F);
    od_draw_box(20, 6, 51, 10);
    od_set_cursor(7, 21);
    od_printf("For bets other than a Trifecta");
    od_set_cursor(8, 21);
    od_printf("you must bet more than $1.");
    if (!offered(BetType::Trifecta)) {
      od_set_attrib(0x34);
      od_set_cursor(9, 23);
      od_printf("NO TRIFECTAS IN THIS RACE");
      cancelled = 1;
    }
    TimedWait(4.0, TRUE);
  }
  show_bet_type(20, 10);
  return cancelled;
}

char GetTypeOfCombination() {
  // Starts as cancelled, so both C and post time need no further step; only S, W or B clears it.
  char cancelled = 1;
  const BetType single = entered_rule().type;
  const std::optional<BetType> wheel = variant_of(single, Combination::Wheel);
  const std::optional<BetType> box = variant_of(single, Combination::Box);
  od_set_attrib(0x3F);
  od_set_cursor(6, 19);
  od_printf("[S]ingle Bet  [W]heel  %s", box ? "[B]ox" : "");
  od_set_cursor(7, 19);
  od_printf("[C]ancel  [H]elp");
  while (!post_time()) {
    const int key = next_key();
    if (key == 'S') {
      cancelled = 0;
      break;
    }
    // An empty variant makes its key do nothing, and this test also guards the dereference below.
    // S leaves the type as it was.
    if ((key == 'W' && wheel) || (key == 'B' && box)) {
      Ticket.Type = code_of(key == 'W' ? *wheel : *box);
      cancelled = 0;
      break;
    }
    if (key == 'C') {
      break;
    }
    if (key == 'H') {
      Help("BETTING WHEEL", 1, 15, 7, 65, 22);
    }
  }
  show_bet_type(15, 7);
  return cancelled;
}

char GetHorseSelections() {
  int outcome = 0;
  // A pass that selects no second or third horse restarts the whole form, first horse included.
  while (outcome == 0) {
    outcome = horse_form();
    if (outcome == 0 && post_time()) {
      outcome = -1;
    }
  }
  // The ticket is stamped even when the bet was dropped, so callers must go by the return value
  // and not by the ticket's contents.
  stamp_ticket();
  od_set_attrib(0x3E);
  blank_rows(8, 12);
  return outcome < 0 ? 1 : 0;
}

}  // namespace game
