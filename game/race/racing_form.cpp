// The racing form: a race prompt, a race's lineup with a horse prompt, and a horse's last ten
// races, all with the post-time clock and the crowd running; every screen closes by itself at post
// time. show_history is shared with the horse editor and takes history entries from disk as they
// come: values outside the tables are shown as '?' rather than looked up.
#include "race/racing_form.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#include "common/file_time.h"
#include "common/timing.h"
#include "door.h"
#include "screen/clock_input.h"
#include "screen/help.h"
#include "screen/race_screen.h"
#include "store/record_files.h"
#include "store/state.h"

namespace game {

namespace {

constexpr char kDigits[] = "0123456789";
constexpr int kHistoryRows = 10;

// Indexed by an entry's RaceLength. The longest text, "1-1/16m", fills its eight bytes with the
// terminator and sets the 7-character column in show_history_line.
const char abbrev_Length[8][8] = {"5-1/2f", "6f", "6-1/2f",  "7f",
                                  "7-1/2f", "1m", "1-1/16m", "1-1/8m"};
constexpr char abbrev_Condition[] = "RMND";

// The help pages of the horse-history screen.
constexpr HelpPage kHistoryHelp[] = {
    {"RACING FORM", 10, 9, 70, 19},           {"RACING FORM DATE", 2, 10, 31, 14},
    {"RACING FORM DISTANCE", 11, 10, 44, 14}, {"RACING FORM CONDITION", 14, 10, 54, 18},
    {"RACING FORM FINISH", 17, 10, 47, 15},   {"RACING FORM LENGTHS", 19, 10, 68, 23},
    {"RACING FORM JOCKEY", 6, 10, 36, 15},    {"RACING FORM TOP THREE", 19, 10, 47, 15},
};

// Calls slice only when the session is not local, so a history list on the local console is drawn
// without this pause.
void pace_for_modem() {
  if (!od_control.od_force_local) {
    slice(1);
  }
}

// Leaves the attribute set for whatever is printed next. The text goes through "%s", so a percent
// sign in it is printed as it stands.
void print_in(std::uint8_t attribute, const char* text) {
  od_set_attrib(attribute);
  od_printf("%s", text);
}

void remove_window(ODWindow* window) {
  if (window != nullptr) {
    od_window_remove(window);
  }
}

// A prompt of the racing form for a number of up to two digits, read at (row, column) in colour.
struct NumberPrompt {
  std::function<unsigned()> draw;  // draws the prompt; returns the highest number it takes
  FirstHelp help;                  // its first-time help
  std::uint8_t row, column, colour;
};

// Asks prompt's numbers, the prompt drawn anew on each pass with the clock running, until it is
// left blank (or 0) or post time comes; hands each number from 1 to the highest to pick.
void ask_numbers(const NumberPrompt& prompt, const std::function<void(unsigned)>& pick) {
  while (DayDat.ToPostTime > 0) {
    clock_running_tick(1);
    char buffer[3] = "0";
    const unsigned highest = prompt.draw();
    first_time_help(prompt.help);
    GetNumbersAndUpdate(buffer, prompt.row, prompt.column, prompt.colour, 2, kDigits);
    unsigned number = 0;
    std::sscanf(buffer, "%u", &number);
    if (number == 0) {
      break;
    }
    if (number <= highest && DayDat.ToPostTime > 0) {
      pick(number);
    }
  }
}

// Prints one history row in two parts. False means the top-three line could not be read; by then
// the left part of the row is already on the screen.
bool show_history_line(const HorseHistoricalData& entry, int row) {
  pace_for_modem();
  od_set_cursor(row, 1);
  char date[16] = "";
  door::format_local(date, sizeof date, "%d%b%y", calendar_from_file(entry.RaceTime));
  char margin[8];
  // The stored margin counts half lengths: 0 prints N, 1 prints H, and larger values lose any odd
  // half, so 7 prints as 3.
  if (entry.FinishLengths == 0) {
    std::snprintf(margin, sizeof margin, "N");
  } else if (entry.FinishLengths == 1) {
    std::snprintf(margin, sizeof margin, "H");
  } else {
    std::snprintf(margin, sizeof margin, "%d", entry.FinishLengths / 2);
  }
  const char* length = entry.RaceLength < 8 ? abbrev_Length[entry.RaceLength] : "?";
  const char condition = entry.TrackCondition < 4 ? abbrev_Condition[entry.TrackCondition] : '?';
  const char* jockey = entry.Jockey < 20 ? Jockeys[entry.Jockey] : "?";
  od_set_attrib(0x0E);
  od_set_cursor(row, 2);
  od_printf("%7s %7s %c %2d-%-3s %-11s", date, length, condition, entry.FinishOrder, margin,
            jockey);
  TopThreeData top_three{};
  if (!read_top_three_line(entry.TopThreeFinishers, &top_three, "show_history")) {
    return false;
  }
  od_set_attrib(0x07);
  // Padded and cut to exactly 40 characters. The left part normally ends in column 37, so this
  // text takes columns 39 to 78 and stays inside the window's right edge at 80.
  od_printf(" %-40.40s", top_three.TopThreeFinishers);
  return true;
}

// The horse-history window over the lineup, until Q or post time.
void view_horse(std::int32_t record) {
  HorseData horse{};
  GetHorseRecord(&horse, &record);
  char title[33];
  std::snprintf(title, sizeof title, "%.31s", horse.Name);
  ODWindow* window = od_window_create(1, 8, 80, 21, title, 0x0E, 0x0F, 0x0E, 0);
  od_set_attrib(0x0E);
  show_history(&horse, 9, 0);
  od_set_attrib(0x0F);
  od_set_cursor(20, 2);
  od_printf("Q) Quit            H) Help");
  while (DayDat.ToPostTime > 0) {
    // The odds column is covered here, so the crowd bets without redrawing it.
    const int key = std::toupper(static_cast<unsigned char>(clock_running_pass(0)));
    if (key == 'Q') {
      break;
    }
    if (key == 'H') {
      show_help_pages(kHistoryHelp, 255);
    }
  }
  remove_window(window);
}

}  // namespace

void ViewRacingForm() {
  ODWindow* window = od_window_create(3, 19, 49, 22, "View Racing Form", 0x1F, 0x1F, 0x1F, 0);
  const auto draw = [] {
    od_set_cursor(20, 4);
    print_in(0x1F, "View Horses of which race ");
    od_set_attrib(0x1E);
    od_printf("[1 thru %d]:    ", 3);
    od_set_cursor(21, 4);
    print_in(0x1F, "Leave blank and Press ");
    print_in(0x1E, "[ENTER]");
    print_in(0x1F, " when finished.");
    return 3U;
  };
  ask_numbers({draw, FirstHelp::ViewForm, 20, 42, 0x1F},
              [](unsigned race) { PickHorseHistory(static_cast<int>(race) - 1); });
  remove_window(window);
}

void PickHorseHistory(int race) {
  if (race < 0 || race > 2) {
    return;
  }
  const Lineup& lineup = DayDat.TodaysLineup[race];
  char title[40];
  std::snprintf(title, sizeof title, "RACE %d: %s", race + 1, sz_RaceLength[lineup.RaceLength & 7]);
  ODWindow* window = od_window_create(5, 4, 57, 20, title, 0x3F, 0x3F, 0x3F, 0);
  const auto draw = [race] {
    od_set_attrib(0x3F);
    const unsigned horses = DisplayLineup(static_cast<std::uint8_t>(race), 5, 6, 43);
    od_set_cursor(18, 6);
    print_in(0x3F, "View History of which ");
    print_in(0x3E, "Horse #:   ");
    od_set_cursor(19, 6);
    print_in(0x3F, "Press ");
    print_in(0x3E, "[ENTER]");
    print_in(0x3F, " when finished.");
    return horses;
  };
  ask_numbers({draw, FirstHelp::ViewHorse, 18, 36, 0x3F},
              [&lineup](unsigned number) { view_horse(lineup.slot[number - 1]); });
  remove_window(window);
}

void show_history(HorseData* record, int row, char clear_window) {
  if (clear_window == 1) {
    for (int i = 0; i < kHistoryRows; ++i) {
      pace_for_modem();
      od_set_attrib(0x0E);
      od_set_cursor(row + i, 1);
      od_clr_line();
    }
  }
  int shown = 0;
  // The count is tested first, so no entry past the tenth is read. The first entry without a
  // positive time ends the list, even if later ones are filled.
  while (shown < kHistoryRows && calendar_from_file(record->HorseHistory[shown].RaceTime) > 0) {
    // Returns instead of breaking out: if the very first row fails, shown is still 0 and the
    // message below would wrongly say the horse has never raced.
    if (!show_history_line(record->HorseHistory[shown], row + shown)) {
      return;
    }
    ++shown;
  }
  if (shown == 0) {
    od_set_attrib(0x0E);
    od_set_cursor(row, 2);
    od_printf("This Horse has not been raced yet.");
  }
}

}  // namespace game
