// Tickets: what a ticket costs, the paper ticket on screen, the confirmation, the money it adds to
// the day's pools and the ticket file. The ticket file temp/<record>.bet holds the race's tickets
// in order of purchase; daily doubles go also into temp/<record>.dbl, which outlives the second
// race's set-up so that they can be settled after that race. Cost and pools come from one
// enumeration of a ticket's combinations, so the money added to the pools always equals TotalCost.
// A purchase is one change of the player's files (player_journal.h): the ticket files, the cash in
// player.dat, the pools in the day file and his high-score entry land together or not at all.
#include "betting/tickets.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "door.h"
#include "screen/clock_input.h"
#include "screen/race_screen.h"
#include "store/day.h"
#include "store/high_scores.h"
#include "store/player_journal.h"
#include "store/shared_file.h"
#include "store/state.h"
#include "store/working_files.h"

namespace game {

namespace {

// Glyph rows hold five characters in arrays of six, so the sixth is zero and a row can be printed
// with %s as an ordinary string.
constexpr char X = static_cast<char>(219);

// The race number printed on a ticket: glyph k shows k + 1.
const char RaceNumberOnTicket[10][5][6] = {
    {{' ', ' ', X, ' ', ' '},
     {' ', ' ', X, ' ', ' '},
     {' ', ' ', X, ' ', ' '},
     {' ', ' ', X, ' ', ' '},
     {' ', ' ', X, ' ', ' '}},
    {{X, X, X, X, X},
     {' ', ' ', ' ', ' ', X},
     {X, X, X, X, X},
     {X, ' ', ' ', ' ', ' '},
     {X, X, X, X, X}},
    {{X, X, X, X, X},
     {' ', ' ', ' ', ' ', X},
     {' ', ' ', X, X, X},
     {' ', ' ', ' ', ' ', X},
     {X, X, X, X, X}},
    {{X, ' ', ' ', X, ' '},
     {X, ' ', ' ', X, ' '},
     {X, X, X, X, X},
     {' ', ' ', ' ', X, ' '},
     {' ', ' ', ' ', X, ' '}},
    {{X, X, X, X, X},
     {X, ' ', ' ', ' ', ' '},
     {X, X, X, X, X},
     {' ', ' ', ' ', ' ', X},
     {X, X, X, X, X}},
    {{X, X, X, X, X},
     {X, ' ', ' ', ' ', ' '},
     {X, X, X, X, X},
     {X, ' ', ' ', ' ', X},
     {X, X, X, X, X}},
    {{X, X, X, X, X},
     {' ', ' ', ' ', ' ', X},
     {' ', ' ', ' ', X, ' '},
     {' ', ' ', X, ' ', ' '},
     {' ', X, ' ', ' ', ' '}},
    {{X, X, X, X, X},
     {X, ' ', ' ', ' ', X},
     {X, X, X, X, X},
     {X, ' ', ' ', ' ', X},
     {X, X, X, X, X}},
    {{X, X, X, X, X},
     {X, ' ', ' ', ' ', X},
     {X, X, X, X, X},
     {' ', ' ', ' ', ' ', X},
     {X, X, X, X, X}},
    {{X, ' ', X, X, X},
     {X, ' ', X, ' ', X},
     {X, ' ', X, ' ', X},
     {X, ' ', X, ' ', X},
     {X, ' ', X, X, X}},
};

const char kBarCode[] = "\xBA\xB3\xBA\xBA\xDE\xDE\xDE\xB3\xB3\xB3\xDE\xDE\xBA\xB3";
const char kDashes[] = "-----------------------------";

// Swaps the extension of TicketPath, so temp/12.bet with ".dbl" becomes temp/12.dbl. A dot counts
// as the start of an extension only when it comes after the last slash; one in a directory name is
// left alone and the extension is simply appended.
std::string companion_path(const char* extension) {
  std::string path = TicketPath;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    path.resize(dot);
  }
  return path + extension;
}

// Runs the clock until a key or post time.
void wait_for_key_or_post_time() {
  // The condition is tested before the first pass, so at post time this returns at once without
  // waiting for a key. The key that ends the wait is dropped.
  while (DayDat.ToPostTime > 0) {
    if (clock_running_pass(1) != 0) {
      return;
    }
  }
}

void no_bets_notice() {
  ODWindow* window = od_window_create(25, 12, 55, 17, nullptr, 0x4F, 0x4F, 0x4F, 0);
  od_set_attrib(0x4F);
  od_set_cursor(13, 26);
  od_printf("You don't have any bets to");
  od_set_cursor(14, 26);
  od_printf("review!  Go to the Betting");
  od_set_cursor(15, 26);
  od_printf("Window first and make some");
  od_set_cursor(16, 26);
  od_printf("bets.");
  od_set_attrib(0x4E);
  od_set_cursor(17, 32);
  od_printf("[Press Any Key!]");
  ViewPause();
  od_window_remove(window);
}

}  // namespace

// An unknown code gives false, so callers treat such a ticket as belonging to a single race.
bool is_two_race_bet(std::uint8_t type) {
  const BetTypeRule* rule = rule_for_code(type);
  return rule != nullptr && rule->legs == Legs::FirstAndSecondRace;
}

// Counts up to the first -1 in the lineup: slots 0 to 7 filled and -1 in slot 8 give 8. The check
// on race keeps the index inside the card, and the limit of 12 ends the count when the lineup is
// full and has no -1.
std::uint8_t race_field(std::uint8_t race) {
  if (race > 2) {
    return 0;
  }
  std::uint8_t count = 0;
  while (count < 12 && DayDat.TodaysLineup[race].slot[count] != -1) {
    ++count;
  }
  return count;
}

// In a two-race ticket the second horse runs in another race, so it may carry the same number as
// the first and nothing is excluded.
SecondLeg second_leg(const Bet& bet) {
  if (is_two_race_bet(bet.Type)) {
    return {race_field(kSecondLegRace), -1};
  }
  return {HorsesThisRace, bet.FirstHorse};
}

// The empty callback makes for_each_combination a plain counter. With seconds 1 and 2 and thirds
// 1, 2 and 3 marked it counts 4, since a horse cannot be both second and third. It returns 0 for
// one-horse kinds, hence the fixed 1. UpdatePlayerBets adds one stake per pool, two for a box, so
// stakes_per_combination must follow the same rule or cost and pools drift apart. An unknown code
// costs 0, which CalculateTicketValue refuses.
std::uint32_t ticket_cost(const Bet& bet) {
  const BetTypeRule* rule = rule_for_code(bet.Type);
  if (rule == nullptr) {
    return 0;
  }
  const std::uint32_t combinations =
      rule->horses == 1 ? 1 : for_each_combination(bet, HorsesThisRace, [](int, int) {});
  return bet.BaseAmount * stakes_per_combination(*rule) * combinations;
}

std::string horse_list_text(const std::uint8_t* marks, std::uint8_t field, std::uint8_t all_count) {
  std::string text;
  unsigned count = 0;
  for (int p = 0; p < field && p < 12; ++p) {
    if (marks[p] != 0) {
      if (!text.empty()) {
        text += ',';
      }
      text += std::to_string(p + 1);
      ++count;
    }
  }
  // The caller supplies all_count because a horse may be excluded: in a field of 8 with the first
  // horse left out, 7 marks already mean ALL. The test for count > 0 keeps an empty field from
  // reading as ALL.
  return count == all_count && count > 0 ? std::string("ALL") : text;
}

std::string daily_double_path() {
  return companion_path(".dbl");
}
std::string payoff_progress_path() {
  return companion_path(".pay");
}

char CalculateTicketValue() {
  Ticket.TotalCost = ticket_cost(Ticket);
  if (Ticket.TotalCost == 0) {
    return 1;  // buys no combination at all
  }
  if (static_cast<double>(Ticket.TotalCost) <= PDat.CashOnHand) {
    return 0;
  }
  ODWindow* window = od_window_create(21, 9, 51, 16, nullptr, 0x1E, 0x1E, 0x1E, 0);
  od_set_attrib(0x1F);
  od_set_cursor(10, 25);
  od_printf("You can't afford this!");
  od_set_attrib(0x1E);
  od_set_cursor(12, 22);
  od_printf("This ticket costs $%ld", static_cast<long>(Ticket.TotalCost));
  od_set_cursor(13, 22);
  od_printf("And you only have $%.2lf", PDat.CashOnHand);
  od_set_attrib(0x1F);
  od_set_cursor(15, 23);
  od_printf("<Press Any Key to continue>");
  wait_for_key_or_post_time();
  od_window_remove(window);
  return 1;
}

// Works on the global Ticket. An unknown code is drawn as a one-horse ticket with a blank code.
// The prompt runs while the paper is still open, so a prompt that opens its own window has to
// remove it before returning, as TicketCorrect and TicketPayoff do.
char DisplayTicket(const std::function<char()>& prompt) {
  const BetTypeRule* rule = rule_for_code(Ticket.Type);
  const std::uint8_t horses = rule != nullptr ? rule->horses : 1;
  // A two-race ticket belongs to the day's first race, also when it is settled after the second.
  std::uint8_t glyph_index = is_two_race_bet(Ticket.Type) ? kFirstLegRace : DayDat.RacesCompleted;
  // The table has ten glyphs, so later races keep showing the tenth instead of reading past its
  // end.
  if (glyph_index > 9) {
    glyph_index = 9;
  }
  const auto& glyph = RaceNumberOnTicket[glyph_index];
  const char* code = rule != nullptr ? rule->code : "       ";

  std::string seconds;
  std::string thirds;
  if (horses >= 2) {
    const SecondLeg leg = second_leg(Ticket);
    const auto all = static_cast<std::uint8_t>(leg.excluded < 0 ? leg.field : leg.field - 1);
    seconds = horse_list_text(Ticket.SecondHorse, leg.field, all);
  }
  if (horses >= 3) {
    thirds = horse_list_text(Ticket.ThirdHorse, HorsesThisRace,
                             static_cast<std::uint8_t>(HorsesThisRace - 1));
  }
  const int w = static_cast<int>(seconds.size() > thirds.size() ? seconds.size() : thirds.size());
  // Centres the lines on the wider list; the 5 is the length of "with ". For "2,5,7" the width is
  // 5, so the column is 21 + 20 / 2 = 31. A daily double naming eleven of twelve horses, all but
  // number 1, has a list of 24 characters: it starts at column 21 and ends at 49, just inside the
  // window's edge at 50.
  const int column = 21 + (30 - w - 5) / 2;

  ODWindow* window = od_window_create(20, 4, 50, 20, nullptr, 0x70, 0x70, 0x70, 0);
  od_set_attrib(0x70);
  od_set_cursor(5, 21);
  od_printf(" RACE  %s    TROTTARINE", glyph[0]);
  od_set_cursor(6, 28);
  od_printf("%s", glyph[1]);
  od_set_cursor(7, 28);
  // The field's size is passed as the precision, so printing stops at its end even when no
  // terminating zero is stored. Ticket.Time is printed the same way below.
  od_printf("%s    %.*s", glyph[2], static_cast<int>(sizeof Ticket.Date), Ticket.Date);
  od_set_cursor(8, 28);
  od_printf("%s", glyph[3]);
  od_set_cursor(9, 28);
  od_printf("%s", glyph[4]);
  od_set_cursor(10, 21);
  od_printf("%s", kDashes);
  od_set_cursor(11, 22);
  od_printf("$%-4ld    %s    $%-4ld", static_cast<long>(Ticket.BaseAmount), code,
            static_cast<long>(Ticket.BaseAmount));
  od_set_cursor(12, column);
  // Horses are stored as positions from 0 and shown from 1.
  od_printf("Horse %d", Ticket.FirstHorse + 1);
  if (horses >= 2) {
    od_set_cursor(13, column);
    od_printf("with %s", seconds.c_str());
  }
  if (horses >= 3) {
    od_set_cursor(14, column);
    od_printf("with %s", thirds.c_str());
  }
  od_set_cursor(15, 21);
  od_printf("%s", kDashes);
  od_set_cursor(16, 34);
  od_printf("TOTAL $%ld", static_cast<long>(Ticket.TotalCost));
  od_set_cursor(18, 21);
  od_printf("%s", kBarCode);
  od_set_cursor(19, 21);
  od_printf("%s    %.*s", kBarCode, static_cast<int>(sizeof Ticket.Time), Ticket.Time);

  const char result = prompt();
  od_window_remove(window);
  return result;
}

char TicketCorrect() {
  ODWindow* window = od_window_create(19, 21, 51, 23, nullptr, 0x20, 0x20, 0x20, 0);
  od_set_attrib(0x20);
  od_set_cursor(22, 20);
  od_printf("Is this correct?  [Y]es or [N]o");
  // Starts as "no", so running out of time refuses the ticket. Keys other than Y and N are ignored
  // and the loop goes on.
  char answer = 1;
  while (DayDat.ToPostTime > 0) {
    const int key = std::toupper(static_cast<unsigned char>(clock_running_pass(1)));
    if (key == 'Y') {
      answer = 0;
      break;
    }
    if (key == 'N') {
      break;
    }
  }
  od_window_remove(window);
  return answer;
}

// A prompt for DisplayTicket: it writes on row 20, the bottom row of the ticket's window, and so
// expects that window to be open.
char ViewTicketPause() {
  od_set_attrib(0x7C);
  od_set_cursor(20, 28);
  od_printf("[Press Any Key!]");
  ViewPause();
  return 1;
}

void UpdatePlayerBets() {
  const std::uint32_t b = Ticket.BaseAmount;
  const std::uint8_t f = Ticket.FirstHorse;
  const BetTypeRule* rule = rule_for_code(Ticket.Type);
  if (f >= 12 || rule == nullptr) {
    return;
  }
  // Each pool in the row gets the full base amount, so a $2 bet listed in three pools adds $6.
  if (rule->horses == 1) {
    for (Pool pool : rule->pools) {
      add_stake(DayDat, pool, {f}, b);
    }
    return;
  }
  const bool is_box = rule->combination == Combination::Box;
  for_each_combination(Ticket, HorsesThisRace, [&](int s, int t) {
    // Two-horse kinds pass -1 as the third horse; it becomes 0 here so that no negative slot
    // reaches add_stake.
    const int third = t < 0 ? 0 : t;
    for (Pool pool : rule->pools) {
      add_stake(DayDat, pool, {f, s, third}, b);
      // A box also buys the first two horses the other way round: a $2 box of slots 0 and 3 adds
      // $2 on 0-3 and $2 on 3-0. The settlement swaps the same two slots.
      if (is_box) {
        add_stake(DayDat, pool, {s, f, third}, b);
      }
    }
  });
}

// Only writes the records; cash and pools are untouched. BuyTicket does not call this but stages
// the same appends in its own change, so a new rule about which file gets a ticket belongs in
// both.
int SaveTicket() {
  append_ticket(TicketPath, Ticket);
  if (is_two_race_bet(Ticket.Type)) {
    append_ticket(daily_double_path().c_str(), Ticket);
  }
  return 0;
}

// Does not check the price again: CalculateTicketValue must have returned 0 for this Ticket. Cash
// and pools are changed in memory first, because the steps that follow save the player, the day
// and the net worth from those values.
void BuyTicket() {
  PDat.CashOnHand -= Ticket.TotalCost;
  UpdatePlayerBets();
  PlayerChange change(record_number);
  change.append(TicketPath, &Ticket, sizeof Ticket, "SaveTicket");
  // The copy in the carry file is the one that gets settled; PayTickets passes over daily doubles
  // in the ticket file.
  if (is_two_race_bet(Ticket.Type)) {
    change.append(daily_double_path().c_str(), &Ticket, sizeof Ticket, "SaveTicket");
  }
  change.save_player(PDat);
  stage_day(change);
  change.merge_high_score(high_score_entry(net_worth(PDat)));
  change.commit("BuyTicket");
  show_money_line();
  od_kernel();  // the new cash goes to the caller at once, before the next prompt is drawn
}

// A negative result means there is no file and brings up the notice; 0 means the offset lies past
// the last record, which is how a loop over the tickets ends quietly.
char GetTicket(std::uint32_t offset) {
  const int found = read_ticket_record(TicketPath, offset, Ticket);
  if (found < 0) {
    no_bets_notice();
  }
  return found > 0 ? 1 : 0;
}

void ReviewTickets() {
  std::vector<std::string> files{TicketPath};
  if (DayDat.RacesCompleted == kSecondLegRace) {
    files.push_back(daily_double_path());  // paid after this race, so still the player's bets
  }
  bool has_file = false;
  for (const std::string& path : files) {
    std::uint32_t n = 0;
    // Reads directly instead of through GetTicket, which would show the notice for a missing
    // ticket file even when carried daily doubles follow. The notice waits until both files have
    // been tried. Each read overwrites the global Ticket.
    int found = read_ticket_record(path.c_str(), n, Ticket);  // -1: there is no such file
    has_file = has_file || found >= 0;
    for (; found == 1; found = read_ticket_record(path.c_str(), ++n, Ticket)) {
      DisplayTicket(ViewTicketPause);
    }
  }
  if (!has_file) {
    no_bets_notice();
  }
}

void OutOfMoney() {
  const bool has_credit = DayDat.AvailableCredit > 0;
  // Leaves the last row for the key prompt. The five common lines fill rows 7 to 11; three more
  // end at 14 and put the prompt on 15, five more end at 16 and put it on 17.
  const int bottom = has_credit ? 15 : 17;
  ODWindow* window = od_window_create(30, 6, 60, bottom, nullptr, 0x4F, 0x4F, 0x4F, 0);
  static const char* const kCommon[] = {"AHHHHHHHH!!!!!  You don't", "have any money left.  It",
                                        "won't do you much good to go",
                                        "to the betting window without", "any cash."};
  static const char* const kWithCredit[] = {
      "Perhaps you should go visit", "the bank and get a little", "cash from the ATM machine!"};
  static const char* const kMaxedOut[] = {
      "I wouldn't bother visiting", "the ATM machine either.  It", "looks like you're maxed out",
      "for today!  You are still", "welcome to watch the races."};
  od_set_attrib(0x4F);
  int row = 7;
  for (const char* line : kCommon) {
    od_set_cursor(row++, 31);
    od_printf("%s", line);
  }
  if (has_credit) {
    for (const char* line : kWithCredit) {
      od_set_cursor(row++, 31);
      od_printf("%s", line);
    }
  } else {
    for (const char* line : kMaxedOut) {
      od_set_cursor(row++, 31);
      od_printf("%s", line);
    }
  }
  od_set_attrib(0x4E);
  od_set_cursor(bottom, 37);
  od_printf("[Press Any Key!]");
  ViewPause();
  od_window_remove(window);
}

void RemoveTicketFile() {
  PlayerChange change(record_number);
  RemoveTicketFile(change);
  change.commit("RemoveTicketFile");
}

// Nothing is removed until the caller commits the change. DayDat.RacesCompleted must already stand
// at the race being set up, since it decides whether the daily doubles stay.
void RemoveTicketFile(PlayerChange& change) {
  change.remove(TicketPath);
  // The progress file names its race by number only. Left behind, it would match the same race of
  // a later day, and PayTickets would skip tickets and bring back the old cash.
  change.remove(payoff_progress_path().c_str());
  // The daily doubles of the first race wait for the second; at any other set-up they are either
  // settled already or left from an earlier day.
  if (DayDat.RacesCompleted != kSecondLegRace) {
    change.remove(daily_double_path().c_str());
  }
}

}  // namespace game
