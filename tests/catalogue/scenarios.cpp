// The catalogue's scenarios: who logs in when, and what he types on which screen. Horse numbers
// are typed with two digits throughout, so that changing which horse a ticket names changes
// neither the number of keys nor the timing, and with it not the races' random draws. Start times
// are UTC (the harness pins the time zone).
#include "catalogue/catalogue.h"

namespace catalogue {
namespace {

Session game(std::int64_t start_s, std::string_view caller) {
  Session session;
  session.start_s = start_s;
  session.caller = std::string(caller);
  return session;
}

Session editor(std::int64_t start_s) {
  Session session = game(start_s, "Sysop");
  session.is_editor = true;
  return session;
}

// A player's first login of a week: the title, the new-week notice and, the first time ever, the
// race screen's first help (one page).
void first_login(Session& s) {
  s.on("Trottarine Horse Racing", " ")
      .on("A new week has begun", " ")
      .on("Welcome to the track!", " ");
}

// The closing screen's two pauses: the net worth, then the high-roller bulletin.
void closing(Session& s) {
  s.on("Your Net Worth:", " ").on("HIGH ROLLERS LIST", " ");
}

void quit(Session& s, std::int64_t after_ms = 0) {
  s.on("MAIN MENU", "q", after_ms).on("to Quit for now (Y/N)?", "y");
  closing(s);
}

// From the race screen to the betting window; a player's first visit shows the first-time help
// of the menu and of the window.
void to_window(Session& s, bool is_first_visit = false) {
  s.on("MAIN MENU", "b");
  if (is_first_visit) {
    s.on("This is the betting menu", " ");
  }
  s.on("Go to the Betting Window", "b");
  if (is_first_visit) {
    s.on("Type the base amount", " ");
  }
}

// One bet at the betting window: base amount, type key (none for a $1 trifecta), combination key
// (none for the single-horse types), the horse fields in order, then Yes at the confirmation.
void bet(Session& s, std::string_view amount, std::string_view type, std::string_view combination,
         std::initializer_list<std::string_view> horses) {
  s.on("Leave the Amount blank", std::string(amount) + "\r");
  if (!type.empty()) {
    s.on("[C]ancel this Bet", type);
  }
  if (!combination.empty()) {
    s.on("[S]ingle Bet", combination);
  }
  const char* prompt = "Select Your Horse:";
  for (std::string_view horse : horses) {
    s.on(prompt, std::string(horse) + "\r");
    prompt = "With:";
  }
  s.on("Is this correct?", "y");
}

// Leaves the betting window and the menu, and runs the clock at full speed to post time.
void leave_and_hurry(Session& s) {
  s.on("Leave the Amount blank", "\r").on("Go to the Betting Window", "q");
  s.on("MAIN MENU", "ffffff");
}

// After a race: a key on the results, then one on each ticket of the payoff.
void results_and_pay(Session& s, int race, int tickets) {
  s.on("RACE " + std::to_string(race) + " ", " ");
  for (int k = 0; k < tickets; ++k) {
    s.on("Press any key to continue....", " ");
  }
}

// Every bet code of the three races, singles, wheels and the box, most of them winners, the
// daily double paid after the second race of the same session; a $1 bet refused outside the
// third race, a cancelled bet, the review of bought tickets, and the closing screen's day box.
Scenario all_bets() {
  Scenario scenario{
      "all_bets", "all 13 bet codes with wheels and box, daily double paid in one session", {}};
  Session s = game(1709629200, "Ann Rider");  // 2024-03-05 09:00, a Tuesday
  first_login(s);
  to_window(s, true);
  bet(s, "5", "w", "", {"03"});
  bet(s, "4", "p", "", {"05"});
  bet(s, "3", "s", "", {"10"});
  bet(s, "2", "a", "", {"03"});
  bet(s, "2", "q", "s", {"05", "03"});
  bet(s, "2", "q", "w", {"03", "01,02,05"});
  bet(s, "10", "d", "s", {"03", "07"});
  bet(s, "2", "d", "w", {"04", "all"});
  s.on("Leave the Amount blank", "1\r").on("NO TRIFECTAS IN THIS RACE", " ");
  s.on("Leave the Amount blank", "7\r").on("[C]ancel this Bet", "c");
  s.on("Leave the Amount blank", "\r").on("Go to the Betting Window", "q");
  s.on("MAIN MENU", "f").on("You made the post time", " ").on("MAIN MENU", "fffff");
  results_and_pay(s, 1, 6);
  to_window(s);
  bet(s, "6", "e", "s", {"07", "01"});
  bet(s, "3", "e", "b", {"01", "07"});
  bet(s, "2", "e", "w", {"07", "01,02"});
  bet(s, "5", "w", "", {"06"});
  // The review shows the race's four tickets, then the two daily doubles carried from the first.
  s.on("Leave the Amount blank", "\r").on("Go to the Betting Window", "r");
  for (int k = 0; k < 6; ++k) {
    s.on("[Press Any Key!]", " ");
  }
  s.on("Go to the Betting Window", "q").on("MAIN MENU", "ffffff");
  results_and_pay(s, 2, 6);
  to_window(s);
  bet(s, "2", "t", "s", {"11", "10", "09"});
  bet(s, "2", "t", "w", {"11", "01,10", "all"});
  bet(s, "1", "", "s", {"03", "01", "02"});
  leave_and_hurry(s);
  results_and_pay(s, 3, 3);
  closing(s);
  scenario.sessions.push_back(s);
  return scenario;
}

// A daily double bought in the first race and paid after the second at the next login of the day,
// after a quit with the clock running; a new day (the bank, the racing form with the histories of
// the day before), a login after the day's three races, and a new week.
Scenario double_and_days() {
  Scenario scenario{"double_and_days",
                    "daily double across a quit and a login; bank, form, new day, new week",
                    {}};
  Session first = game(1709821800, "Carla Trot");  // 2024-03-07 14:30, a Thursday
  first_login(first);
  to_window(first, true);
  bet(first, "20", "d", "s", {"03", "09"});
  bet(first, "5", "w", "", {"03"});
  leave_and_hurry(first);
  results_and_pay(first, 1, 1);
  quit(first, 20000);
  scenario.sessions.push_back(first);

  Session again = game(1709842500, "Carla Trot");  // 20:15 the same day
  again.on("Trottarine Horse Racing", " ").on("MAIN MENU", "ffffff");
  results_and_pay(again, 2, 1);
  quit(again);
  scenario.sessions.push_back(again);

  Session next_day = game(1709885100, "Carla Trot");  // 2024-03-08 08:05, Friday
  next_day.on("Trottarine Horse Racing", " ");
  next_day.on("MAIN MENU", "$").on("Enter the", "250\r").on("is more", " ");
  next_day.on("Enter the", "150\r").on("is approved", " ");
  next_day.on("MAIN MENU", "v")
      .on("Type the race number", " ")
      .on("View Horses of which race", "1\r")
      .on("Type a horse's number", " ")
      .on("View History of which", "06\r")
      .on("Q) Quit            H) Help", "q")
      .on("View History of which", "\r")
      .on("View Horses of which race", "\r");
  next_day.on("MAIN MENU", "ffffff");
  next_day.on("RACE 1 ", " ").on("MAIN MENU", "ffffff");
  next_day.on("RACE 2 ", " ").on("MAIN MENU", "ffffff");
  next_day.on("RACE 3 ", " ");
  closing(next_day);
  scenario.sessions.push_back(next_day);

  Session closed = game(1709937600, "Carla Trot");  // 22:40 the same day: the day is over
  closed.on("Trottarine Horse Racing", " ");
  closing(closed);
  scenario.sessions.push_back(closed);

  Session new_week = game(1710068400, "Carla Trot");  // 2024-03-10 11:00, Sunday
  new_week.on("Trottarine Horse Racing", " ").on("A new week has begun", " ");
  quit(new_week);
  scenario.sessions.push_back(new_week);
  return scenario;
}

// The line drops three seconds into the first race; the next login runs the race on from where it
// stood. The line drops again on the first ticket of the payoff; the login after that pays only
// the tickets not yet paid, then the player quits in the second race.
Scenario hang_up_resume() {
  Scenario scenario{
      "hang_up_resume", "hang-ups in a race and in its payoff, each resumed at the next login", {}};
  Session racing = game(1710259200, "Dee Hangup");  // 2024-03-12 16:00, a Tuesday
  first_login(racing);
  to_window(racing, true);
  bet(racing, "8", "w", "", {"10"});
  bet(racing, "4", "s", "", {"03"});
  bet(racing, "2", "q", "w", {"08", "all"});
  leave_and_hurry(racing);
  racing.hang_up_on(" 1)-", 3000);
  scenario.sessions.push_back(racing);

  Session paying = game(1710261000, "Dee Hangup");  // 16:30
  paying.on("Trottarine Horse Racing", " ").on("RACE 1 ", " ");
  paying.hang_up_on("Press any key to continue....", 1000);
  scenario.sessions.push_back(paying);

  Session settled = game(1710261900, "Dee Hangup");  // 16:45
  settled.on("Trottarine Horse Racing", " ");
  results_and_pay(settled, 1, 2);
  quit(settled, 5000);
  scenario.sessions.push_back(settled);
  return scenario;
}

// The horse editor: the history shown, a horse added (a second one left unnamed ends adding), a
// factor edited and accepted, a history cleared, five horses deleted from a search's place, the
// help read, and Q, which packs horse.dat.
void horse_editor(Session& s) {
  constexpr char kKeys[] = "[A]dd";
  constexpr char kEditing[] = "Hit 'ESC' when finished editing";
  s.on(kKeys, "?").on(kKeys, "a");
  s.on(kEditing, "Quick Silver\t88\t").on(kEditing, "\x1b");
  s.on("Add this Record to the File?", "y").on(kEditing, "\x1b");
  s.on(kKeys, "e").on(kEditing, "\t\t75\t").on(kEditing, "\x1b").on("Accept these changes?", "y");
  s.on(kKeys, "s").on("Search for:", "Yar\r");
  s.on(kKeys, "!").on("Delete Race History", "t");
  s.on(kKeys, "s").on("Search for:", "Vel\r");
  for (int k = 0; k < 5; ++k) {
    s.on(kKeys, "d").on("Delete this Record?", "y");
  }
  s.on(kKeys, "h").on("The horse editor shows one horse", " ").on("A adds new horses", " ");
  s.on(kKeys, "q");
}

// The player editor, sorted on entry: the first player's cash edited and accepted, the next one
// deleted, a search, and back to the menu.
void player_editor(Session& s) {
  constexpr char kKeys[] = "[D]elete    [N]ext";
  constexpr char kEditing[] = "Hit 'ESC' when finished editing";
  s.on(kKeys, "e").on(kEditing, "\t\t2,500.75\t").on(kEditing, "\x1b");
  s.on("Accept these changes?", "y");
  s.on(kKeys, "n").on(kKeys, "d").on("Delete this Record?", "y");
  s.on(kKeys, "s").on("Search for:", "ad\r");
  s.on(kKeys, "l").on(kKeys, "q");
}

// A day raced by one player and three more who only log in, then the editors: the horse editor
// adds a horse, edits a factor, searches by a name's beginning, deletes five horses (one with a
// race history) and packs horse.dat on leaving; the player editor sorts the players on entry,
// edits a player's cash and deletes another. Two players log in again after the sort.
Scenario editors() {
  Scenario scenario{"editors", "horse editor and player editor after a raced day", {}};
  Session racing = game(1710324000, "Zed Rider");  // 2024-03-13 10:00, a Wednesday
  first_login(racing);
  racing.on("MAIN MENU", "ffffff").on("RACE 1 ", " ");
  racing.on("MAIN MENU", "ffffff").on("RACE 2 ", " ");
  racing.on("MAIN MENU", "ffffff").on("RACE 3 ", " ");
  closing(racing);
  scenario.sessions.push_back(racing);
  std::int64_t start_s = 1710325800;  // 10:30
  for (const char* name : {"adam smith", "Mary Lou", "bob"}) {
    Session visit = game(start_s, name);
    first_login(visit);
    quit(visit);
    scenario.sessions.push_back(visit);
    start_s += 1800;
  }

  Session sysop = editor(1710331200);  // 12:00
  sysop.on("Trottarine System Editor", "h");
  horse_editor(sysop);
  sysop.on("Trottarine System Editor", "p");
  player_editor(sysop);
  sysop.on("Trottarine System Editor", "x");
  scenario.sessions.push_back(sysop);

  // Mary Lou's record moved in the sort, and her day with it: she finds her own first race open.
  // Zed Rider's record was deleted: he comes back as a new player.
  Session moved = game(1710333000, "Mary Lou");  // 12:30
  moved.on("Trottarine Horse Racing", " ");
  quit(moved);
  scenario.sessions.push_back(moved);
  Session deleted = game(1710334800, "Zed Rider");  // 13:00
  first_login(deleted);
  quit(deleted);
  scenario.sessions.push_back(deleted);
  return scenario;
}

}  // namespace

Scenario racing_week(std::int64_t start_s, std::int64_t sunday_s) {
  Scenario scenario{"racing_week", "a racing day, the next day, a new week and the editors", {}};
  Session first = game(start_s, "Far Rider");
  first_login(first);
  to_window(first, true);
  bet(first, "5", "w", "", {"01"});
  bet(first, "2", "d", "s", {"01", "01"});
  leave_and_hurry(first);
  results_and_pay(first, 1, 1);
  first.on("MAIN MENU", "v")
      .on("Type the race number", " ")
      .on("View Horses of which race", "1\r")
      .on("Type a horse's number", " ")
      .on("View History of which", "01\r")
      .on("Q) Quit            H) Help", "q")
      .on("View History of which", "\r")
      .on("View Horses of which race", "\r");
  first.on("MAIN MENU", "ffffff");
  results_and_pay(first, 2, 1);
  quit(first);
  scenario.sessions.push_back(first);

  Session evening = game(start_s + 10 * 3600, "Far Rider");  // the third race, later that day
  evening.on("Trottarine Horse Racing", " ").on("MAIN MENU", "ffffff").on("RACE 3 ", " ");
  closing(evening);
  scenario.sessions.push_back(evening);

  Session next_day = game(start_s + 86400, "Far Rider");
  next_day.on("Trottarine Horse Racing", " ");
  quit(next_day);
  scenario.sessions.push_back(next_day);

  Session new_week = game(sunday_s, "Far Rider");
  new_week.on("Trottarine Horse Racing", " ").on("A new week has begun", " ");
  quit(new_week);
  scenario.sessions.push_back(new_week);

  Session sysop = editor(sunday_s + 3600);
  sysop.on("Trottarine System Editor", "h").on("[A]dd", "?").on("[A]dd", "q");
  sysop.on("Trottarine System Editor", "p").on("[1/1]", "q");
  sysop.on("Trottarine System Editor", "x");
  scenario.sessions.push_back(sysop);
  return scenario;
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {all_bets(), double_and_days(), hang_up_resume(),
                                            editors()};
  return all;
}

}  // namespace catalogue
