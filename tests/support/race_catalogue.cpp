// The race catalogue's days. Each day starts from its seed and login time with a stable whose
// factors are drawn from that seed, logs the player in through the game's own login and day check
// (which draw the card), and plays the whole day through playloop with no key pressed. A watcher
// called at every input poll writes down what happens: the start of each race, each horse's finish
// as the caller would first see it, and the results once the results box is on the screen. Only
// the virtual clock runs, so a day takes a fraction of a second.
#include "support/race_catalogue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/r250.h"
#include "crowd/crowd.h"
#include "door.h"
#include "screen/race_screen.h"
#include "session/play_loop.h"
#include "store/day.h"
#include "store/player_file.h"
#include "store/records.h"
#include "store/state.h"
#include "support/harness.h"

namespace test {
namespace {

using namespace game;

struct CatalogueDay {
  int seed;
  std::int64_t login_s;  // calendar time of the login; the harness keeps local time at UTC
  int horses;            // horses in the stable
};

// Three days, nine races between them: every distance, every field size from 6 to 12 and every
// track condition, different stable sizes and times of day (the last day runs from a leap day into
// March).
constexpr CatalogueDay kDays[] = {
    {9, 836422200, 48},    // 1996-07-03 19:30:00
    {51, 1009181100, 36},  // 2001-12-24 08:05:00
    {54, 1709250600, 60},  // 2024-02-29 23:50:00
};

std::string local_time(std::int64_t calendar_s) {
  char text[32];
  door::format_local(text, sizeof text, "%Y-%m-%d %H:%M:%S", calendar_s);
  return text;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// horse.dat with the stable's factors drawn as the horse editor draws a new horse's, and a help
// file that holds none of the topics a login or a day shows, so that nothing waits for a key.
void write_stable(int horses) {
  std::FILE* file = std::fopen("horse.dat", "wb");
  for (int n = 0; n < horses; ++n) {
    HorseData horse{};
    std::snprintf(horse.Name, sizeof horse.Name, "Horse %02d", n);
    for (std::int32_t* factor :
         {&horse.Factor_Speed, &horse.Factor_Constitution, &horse.Factor_Endurance,
          &horse.Factor_Raining, &horse.Factor_Mud, &horse.Factor_Normal, &horse.Factor_Dry}) {
      *factor = static_cast<std::int32_t>(r250n(101));
    }
    std::fwrite(&horse, sizeof horse, 1, file);
  }
  std::fclose(file);
  file = std::fopen("online.hlp", "wb");
  std::fputs("~NOTHING SHOWN\r\nThe catalogue's days read no help.\r\n", file);
  std::fclose(file);
}

// Writes down one day's races as the watcher sees them.
class DayRecorder {
 public:
  explicit DayRecorder(Harness& h) : h_(h) {}
  void poll();
  const std::string& text() const { return text_; }

 private:
  void start_race();
  void write_results();

  Harness& h_;
  std::string text_;
  std::int32_t race_time_ = 0;  // RaceTime of the race last seen starting
  std::int64_t start_ms_ = 0;   // virtual time at which it was seen
  std::int8_t order_[12] = {};
  std::int64_t finish_ms_[12] = {};
  bool is_written_ = true;
};

void DayRecorder::poll() {
  if (DayDat.ToPostTime != 0 || DayDat.RacesCompleted > 2) {
    return;
  }
  if (DayDat.RaceTime != race_time_) {
    start_race();
  }
  const std::int64_t now_ms = h_.now_ms();
  for (int slot = 0; slot < HorsesThisRace; ++slot) {
    if (DayDat.FinishOrder[slot] > 0 && order_[slot] <= 0) {
      finish_ms_[slot] = now_ms - start_ms_;
    }
    order_[slot] = DayDat.FinishOrder[slot];
  }
  // The results box's title line: the prices are worked out and the pools are final.
  const std::string title = "RACE " + std::to_string(DayDat.RacesCompleted + 1) + "    ";
  if (!is_written_ && h_.screen_shows(title)) {
    write_results();
    is_written_ = true;
  }
}

void DayRecorder::start_race() {
  race_time_ = DayDat.RaceTime;
  start_ms_ = h_.now_ms();
  std::memcpy(order_, DayDat.FinishOrder, sizeof order_);
  for (std::int64_t& ms : finish_ms_) {
    ms = -1;
  }
  is_written_ = false;
}

void DayRecorder::write_results() {
  const int race = DayDat.RacesCompleted;
  const Lineup& lineup = DayDat.TodaysLineup[race];
  std::string& out = text_;
  out += printed("race %d: %s, %s, %d horses, off at %s\n", race + 1,
                 sz_RaceLength[lineup.RaceLength & 7], sz_TrackCondition[lineup.TrackCondition & 3],
                 HorsesThisRace, local_time(DayDat.RaceTime).c_str());
  out += printed(
      "  crowd %u of %u bets; pools: win %u, place %u, show %u, quinella %u, exacta %u, "
      "trifecta %u, daily double %u\n",
      DayDat.SpectatorBetsMade, DayDat.SpectatorBetsToMake, DayDat.TotalBets_Win,
      DayDat.TotalBets_Place, DayDat.TotalBets_Show, DayDat.TotalBets_Quinella,
      DayDat.TotalBets_Exacta, DayDat.TotalBets_Trifecta, DayDat.TotalBets_DailyDouble);
  for (int place = 1; place <= HorsesThisRace; ++place) {
    for (int slot = 0; slot < HorsesThisRace; ++slot) {
      if (DayDat.FinishOrder[slot] == place) {
        out += printed("  %2d. #%-2d %-10s %-11s margin %2d, at %7.3f s\n", place, slot + 1,
                       Horse[slot].Name, Jockeys[lineup.jockey[slot] % 20],
                       DayDat.FinishLengths[slot], static_cast<double>(finish_ms_[slot]) / 1000.0);
      }
    }
  }
  const BetPayoffs& p = Payoffs;
  out += printed("  win #%d %.2f; place #%d %.2f, #%d %.2f; show #%d %.2f, #%d %.2f, #%d %.2f\n",
                 p.First + 1, p.First_Win, p.First + 1, p.First_Place, p.Second + 1, p.Second_Place,
                 p.First + 1, p.First_Show, p.Second + 1, p.Second_Show, p.Third + 1, p.Third_Show);
  if (BetTypeFactor[race][3] != 0) {
    out += printed("  quinella %.2f\n", p.Quinella);
  }
  if (BetTypeFactor[race][4] != 0) {
    out += printed("  exacta %.2f\n", p.Exacta);
  }
  if (BetTypeFactor[race][5] != 0) {
    out += printed("  trifecta %.2f\n", p.Trifecta);
  }
  if (race == 1) {
    out += printed("  daily double #%d-#%d %.2f\n", DayDat.DailyDoubleRace1 + 1, p.First + 1,
                   p.DailyDouble);
  }
}

std::string play_day(const CatalogueDay& day, int number) {
  Harness h("Catalogue Player");
  h.set_calendar_time(day.login_s);
  r250_init(day.seed);
  write_stable(day.horses);
  reset_day_state();
  DayDat = DayData{};
  Quit = 0;
  restart_post_time_clock();
  restart_crowd_schedule();
  DayRecorder recorder(h);
  h.watch([&recorder] { recorder.poll(); });
  const int code = h.run([] {
    ProcessPlayerDat();
    PDat.NewbieHelp = 0xFF;  // a first-time player would be shown help pages that wait for keys
    NewWeekTest();
    NewDayTest();
    playloop();
  });
  std::string text = printed("day %d: seed %d, login at %s, %d horses in the stable\n", number,
                             day.seed, local_time(day.login_s).c_str(), day.horses);
  text += recorder.text();
  if (code != -1 || DayDat.RacesCompleted != 3) {
    text +=
        printed("the day ended early: errorlevel %d after %d races\n", code, DayDat.RacesCompleted);
  }
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string record_race_catalogue() {
  std::string text =
      "# The race catalogue: seeded racing days played with nobody at the keys. Written by\n"
      "# record_race_catalogue (make race-catalogue); never edit it by hand. A finish \"at\" is\n"
      "# the virtual seconds from the off (the two-second pause at the gate included) to the "
      "first\n"
      "# moment the caller's screen can show it; margins are the race's FinishLengths.\n";
  int number = 1;
  for (const CatalogueDay& day : kDays) {
    text += play_day(day, number++);
  }
  return text;
}

std::string first_catalogue_difference(const std::string& recorded, const std::string& played) {
  const std::vector<std::string> expected = lines_of(recorded);
  const std::vector<std::string> actual = lines_of(played);
  std::string day = "the heading";
  std::string race;
  for (std::size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
    const bool same = i < expected.size() && i < actual.size() && expected[i] == actual[i];
    if (!same) {
      const char* want = i < expected.size() ? expected[i].c_str() : "(the catalogue ends)";
      const char* got = i < actual.size() ? actual[i].c_str() : "(the days played end)";
      return printed("line %zu differs, in %s%s\n  recorded: %s\n  played:   %s\n", i + 1,
                     day.c_str(), race.c_str(), want, got);
    }
    if (expected[i].rfind("day ", 0) == 0) {
      day = expected[i].substr(0, expected[i].find(':'));
      race.clear();
    } else if (expected[i].rfind("race ", 0) == 0) {
      race = ", " + expected[i].substr(0, expected[i].find(':'));
    }
  }
  return "";
}

}  // namespace test
