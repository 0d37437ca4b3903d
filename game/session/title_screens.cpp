// The frame of a game session: the start-up sequence, the title screen, the closing screen with the
// net worth and the high-roller bulletin, and the session-end hook that saves the day and the
// player on every way out, both in one change. The hook saves only what start-up has established:
// no player record until the login's checks are on the disk (before that the record in memory may
// be unread or hold a week's reset not yet saved), no day file before the day state was loaded or
// drawn, and nothing while a change is being committed. Both screens carry the sysop's home-page
// line (door.cfg's HomePage), or one naming the door and its version.
#include "session/title_screens.h"

#include <cstring>
#include <string>

#include "common/money_text.h"
#include "common/timing.h"
#include "door.h"
#include "screen/help.h"
#include "screen/menu_colours.h"
#include "session/league_page.h"
#include "store/day.h"
#include "store/high_scores.h"
#include "store/player_file.h"
#include "store/player_journal.h"
#include "store/record_files.h"
#include "store/state.h"
#include "trott_version.h"

namespace game {

namespace {

// The title screen's maker lines start in this column; a home-page line longer than the room left
// from there to column 80 is centred instead.
constexpr int kTitleColumn = 27;
constexpr std::size_t kTitleRoom = 80 - kTitleColumn + 1;

void print_centred(int row, const char* text) {
  od_set_cursor(row, 40 - static_cast<int>(std::strlen(text)) / 2);
  od_printf("%s", text);
}

// True from the start of the login until its week and day checks are committed.
bool is_logging_in = false;

// Marks the login for as long as it lives, also when the session ends inside it.
class LoggingIn {
 public:
  LoggingIn() { is_logging_in = true; }
  ~LoggingIn() { is_logging_in = false; }
  LoggingIn(const LoggingIn&) = delete;
  LoggingIn& operator=(const LoggingIn&) = delete;
};

std::string home_page_line() {
  if (od_control.od_home_page[0] != 0) {
    return od_control.od_home_page;
  }
  return std::string("Trottarine ") + kTrottVersion + ", a horse-racing door";
}

}  // namespace

int initialize() {
  od_control.od_status_on = FALSE;
  od_control.od_before_exit = FinalFunction;
  use_menu_colours();
  TitleScreen();
  {
    const LoggingIn logging_in;
    ProcessPlayerDat();
    check_week_and_day();
  }
  return 0;
}

void check_week_and_day() {
  PlayerChange change(record_number);
  if (NewWeekTest(change)) {
    Help("NEW WEEK", FALSE, 10, 11, 70, 16);
  }
  NewDayTest(change);
}

void TitleScreen() {
  od_set_attrib(0x0F);
  od_disp_emu("\f", TRUE);
  od_set_attrib(0x0B);
  od_set_cursor(2, 28);
  od_printf("Trottarine Horse Racing");
  od_set_attrib(0x07);
  print_centred(3, kVersionLabel);
  print_centred(4, "The Trottarine project");
  const std::string home_page = home_page_line();
  if (home_page.size() <= kTitleRoom) {
    od_set_cursor(6, kTitleColumn);
    od_printf("%s", home_page.c_str());
  } else {
    print_centred(6, home_page.c_str());
  }
  od_set_cursor(7, 20);
  TimedWait(5.0, TRUE);
}

void FinalFunction() {
  PlayerChange change(record_number);
  if (day_is_established()) {
    stage_day(change);
  }
  if (record_number >= 1 && !is_logging_in) {
    change.save_player(PDat);
  }
  change.commit("FinalFunction");  // does nothing inside another commit
  od_clr_scr();
}

void EndTitleScreen() {
  int row = 2;
  od_set_attrib(0x0F);
  od_disp_emu("\f", TRUE);
  od_set_attrib(0x0F);
  od_set_cursor(row++, 31);
  od_printf("Thanks for playing");
  print_centred(row++, kVersionLabel);
  ++row;
  const std::string home_page = home_page_line();
  const char* const contact_lines[6] = {
      "The Trottarine project", "", home_page.c_str(), "", "", "",
  };
  od_set_attrib(0x07);
  for (const char* line : contact_lines) {
    print_centred(row++, line);
  }
  ++row;
  char worth[32] = "";
  ascMoney(worth, net_worth(PDat), 21, 0);
  const int line_length = static_cast<int>(std::strlen(worth)) + 16;
  od_set_attrib(0x0B);
  od_set_cursor(row++, 40 - line_length / 2);
  od_printf("Your Net Worth: ");
  od_set_attrib(0x0A);
  od_printf("%s", worth);
  ++row;
  if (DayDat.RacesCompleted == 3) {
    od_set_attrib(0x1E);
    od_draw_box(20, 14, 60, 19);
    const char* closed[4] = {"Trottarine is now closed for the day",
                             "and the horses have ran their last",
                             "race.  Be sure to come again tomorrow", "for more racing action!"};
    for (int k = 0; k < 4; ++k) {
      od_set_cursor(15 + k, 21);
      od_printf("%s", closed[k]);
    }
    row = 22;
  }
  od_set_attrib(0x0F);
  od_set_cursor(row, 1);
  od_printf("\n\rPress any key to continue...");
  TimedWait(25.0, TRUE);
  GenerateHighScoreText();
  od_set_attrib(0x0F);
  od_send_file("highscor");
  od_printf("\n\rPress any key to continue...");
  TimedWait(30.0, TRUE);
  ShowLeaguePage();
}

}  // namespace game
