// The play loop: the player's day race by race. Each race is set up, drawn on the race screen
// (screen/race_screen.cpp), and its menu keys are served while the post-time clock counts down and
// the player bets, reads the form, borrows or asks for help; at post time the race runs on the
// track and its results and payoff follow.
// DayDat.ToPostTime drives each race: -1 not set up, 240 at set-up, counting down, 0 post time. A
// race found at 0 on entry (a session that ended at or after post time) goes straight to the race,
// whose saved state is left untouched here. A race's set-up (the last race's tickets and progress
// gone, the pools emptied, the clock started) and the save after a race are each one change of the
// player's files.
#include "session/play_loop.h"
#include "screen/race_screen.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "betting/bank.h"
#include "betting/betting_menu.h"
#include "betting/tickets.h"
#include "common/money_text.h"
#include "common/timing.h"
#include "crowd/crowd.h"
#include "door.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/racing_form.h"
#include "race/results.h"
#include "screen/clock_input.h"
#include "screen/help.h"
#include "session/title_screens.h"
#include "store/day.h"
#include "store/day_mend.h"
#include "store/high_scores.h"
#include "store/player_journal.h"
#include "store/state.h"

namespace game {

namespace {

void remove_window(ODWindow* window) {
  if (window != nullptr) {
    od_window_remove(window);
  }
}

// The race screen's help key: its pages, one after another.
constexpr HelpPage kRaceScreenHelp[] = {
    {"CURRENT RACE INFO", 3, 3, 70, 17}, {"JOCKEYS AND ODDS", 40, 5, 70, 18},
    {"MONEY LINE", 33, 19, 79, 23},      {"MAIN MENU LEFT", 29, 16, 60, 23},
    {"MAIN MENU RIGHT", 2, 14, 31, 23},
};

void act_on_menu_key(char key) {
  switch (key) {
    case 'B':
      BettingFunctions();
      break;
    case 'V':
      ViewRacingForm();
      break;
    case 'H':
      show_help_pages(kRaceScreenHelp, 1);
      break;
    case 'F':
      ChangeClockSpeed(1);
      first_time_help(FirstHelp::Clock);
      break;
    case '$':
      GoToBank();
      break;
    case 'S':
      ChangeClockSpeed(0);
      break;
    case 'Q':
      Quit = QuitFunction();
      break;
    default:
      break;
  }
}

void set_up_race() {
  DayDat.ToPostTime = kPostTimeStart;
  SetHorsesInGate();
  ClearBetMatrix();
  PlayerChange change(record_number);
  RemoveTicketFile(change);
  change.remove(day_files_for(DayDatPath).progress.c_str());  // the last race's progress
  stage_day(change);
  change.commit("playloop");
}

void betting_phase() {
  while (Quit == 0 && DayDat.ToPostTime > 0) {
    first_time_help(FirstHelp::RaceScreen);
    const char key = clock_running_pass(1);
    act_on_menu_key(static_cast<char>(std::toupper(static_cast<unsigned char>(key))));
  }
}

void run_race_at_post_time(Race& race) {
  od_set_attrib(0x4F);
  od_draw_box(30, 12, 50, 14);
  od_set_cursor(13, 32);
  od_printf("IT'S POST TIME!!!");
  TimedWait(4.0, TRUE);
  race.RaceLoop(HorsesThisRace);
  PayLoop(HorsesThisRace);
  DayDat.ToPostTime = -1;
  ++DayDat.RacesCompleted;
}

}  // namespace

void playloop() {
  Race race;  // kept for the session: the finish line's colour carries from one race to the next
  while (DayDat.RacesCompleted < 3 && Quit == 0) {
    od_set_attrib(0x0F);
    od_disp_emu("\f", TRUE);
    if (DayDat.ToPostTime < 0) {
      set_up_race();
    }
    if (DayDat.RacesCompleted == 0) {
      GetDailyDoubleInfo();
    }
    ClockSpeed = 1;
    GetSpectatorPerceptionFactor(SpectatorPerceptionFactor, DayDat.RacesCompleted);
    DisplayPlayMenu();
    betting_phase();
    if (Quit != 1) {
      run_race_at_post_time(race);
    }
    PlayerChange change(record_number);
    stage_day(change);
    change.save_player(PDat);
    change.commit("playloop");
  }
  UpdateHighScores(net_worth(PDat));
  EndTitleScreen();
}

char QuitFunction() {
  ODWindow* window = od_window_create(28, 16, 52, 19, "", 0x4F, 0x4F, 0x4F, 0);
  od_set_attrib(0x4F);
  od_set_cursor(17, 29);
  od_printf("Are you sure you want");
  od_set_cursor(18, 29);
  od_printf("to Quit for now (Y/N)?");
  while (DayDat.ToPostTime > 0) {
    const char key =
        static_cast<char>(std::toupper(static_cast<unsigned char>(clock_running_pass(1))));
    if (key == 'Y') {
      remove_window(window);
      return 1;
    }
    if (key == 'N') {
      remove_window(window);
      return 0;
    }
  }
  remove_window(window);
  return 0;
}

}  // namespace game
