// The pure checks of the data files, each with small damaged fixtures: what each check says of a
// sound file and of each kind of damage, and what each mend keeps and sets aside.
#include "store/file_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "store/state.h"

using namespace game;

namespace {

// Lays the records end to end as raw memory, so a check can work out their count only from the
// byte length. Callers that pass a braced list must name the record type, because it cannot be
// deduced from braces.
template <typename Record>
std::string bytes_of(const std::vector<Record>& records) {
  std::string bytes;
  for (const Record& r : records) {
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

// Copies the record out with memcpy, because the string's buffer need not be aligned for Record.
// The index is not checked against the length, so a caller must first make sure that (index + 1) *
// sizeof r bytes are there.
template <typename Record>
Record record_of(const std::string& bytes, std::size_t index) {
  Record r{};
  std::memcpy(&r, bytes.data() + index * sizeof r, sizeof r);
  return r;
}

std::string horses(int count) {
  return std::string(static_cast<std::size_t>(count) * sizeof(HorseData), '\0');
}

PlayerData header() {
  PlayerData h{};
  // The text is exactly 24 bytes without its closing zero; the rest of the record stays zero. The
  // copy starts at the record's first byte, whatever fields lie there.
  std::memcpy(&h, "Trottarine 'Lite' v1.0\r\n", 24);
  return h;
}

PlayerData player(const char* name, double cash = 500.0) {
  PlayerData p{};
  std::snprintf(p.Name, sizeof p.Name, "%s", name);
  p.CashOnHand = cash;
  return p;
}

Bet ticket(std::uint8_t type, std::uint32_t base, std::uint32_t cost) {
  Bet b{};
  b.Type = type;
  b.BaseAmount = base;
  b.TotalCost = cost;
  std::snprintf(b.Date, sizeof b.Date, "10-Jan-24");
  std::snprintf(b.Time, sizeof b.Time, "12:00:00");
  return b;
}

// A card of three races of 8 horses, records 0..23.
DayData day_card() {
  DayData d{};
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 12; ++s) {
      // Race index 2, slot 5 gets 2 * 8 + 5 = 21, and slots 8 to 11 get -1 for no horse. No number
      // is used twice, so a repeated horse can come only from a case's own damage.
      d.TodaysLineup[r].slot[s] = s < 8 ? r * 8 + s : -1;
    }
  }
  return d;
}

struct Expect {
  Verdict verdict;
  const char* reason_part;  // a piece of the reason
};

void expect_finding(const Finding& found, const Expect& want, const std::string& label) {
  EXPECT_EQ(found.verdict, want.verdict) << label << ": " << found.reason;
  EXPECT_NE(found.reason.find(want.reason_part), std::string::npos)
      << label << ": " << found.reason;
}

}  // namespace

TEST(FileChecks, HorseFileNeedsWholeRecordsAndACard) {
  // An absent file and a file of no bytes look alike in the bytes, hence the separate is_missing
  // flag. 36 horses pass and 35 fail, which pins the limit; the partial case has 40 whole records
  // so that its tail is the only fault.
  struct Case {
    const char* label;
    std::string bytes;
    bool is_missing;
    Expect expect;
  } cases[] = {
      {"missing", "", true, {Verdict::Fail, "missing"}},
      {"36", horses(36), false, {Verdict::Ok, "36 horses"}},
      {"35", horses(35), false, {Verdict::Fail, "only 35 horses"}},
      {"partial", horses(40) + "12345", false, {Verdict::Fail, "5 bytes after the last whole"}},
  };
  for (const Case& c : cases) {
    expect_finding(check_horse_file(c.bytes, c.is_missing), c.expect, c.label);
  }
  const Mended mended = mend_horse_file(horses(40) + "12345");
  EXPECT_EQ(mended.bytes, horses(40));
  EXPECT_EQ(mended.set_aside, "12345");
}

TEST(FileChecks, PlayerFile) {
  // NaN makes every ordered comparison false, so a check that only looked for amounts beyond a
  // limit would let it through.
  const PlayerData nan_cash = player("Nan", std::numeric_limits<double>::quiet_NaN());
  const PlayerData inf_debt = [] {
    PlayerData p = player("Inf");
    p.TotalDebt = std::numeric_limits<double>::infinity();
    return p;
  }();
  PlayerData deleted = player("*DELETED*");
  // Reasons number the records with the header as record 0: header, Ann and the infinite debt give
  // "record 2". The player count leaves the header out but includes deleted records. Damaged money
  // and a partial record fail the file, while a wrong header or a repeated name only warns.
  struct Case {
    const char* label;
    std::string bytes;
    Expect expect;
  } cases[] = {
      {"sound",
       bytes_of<PlayerData>({header(), player("Ann"), player("Bob")}),
       {Verdict::Ok, "2 players"}},
      {"empty", "", {Verdict::Fail, "no header record"}},
      {"partial",
       bytes_of<PlayerData>({header(), player("Ann")}) + "abc",
       {Verdict::Fail, "3 bytes after"}},
      {"cash", bytes_of<PlayerData>({header(), nan_cash}), {Verdict::Fail, "record 1 (Nan)"}},
      {"debt",
       bytes_of<PlayerData>({header(), player("Ann"), inf_debt}),
       {Verdict::Fail, "record 2 (Inf)"}},
      {"header",
       bytes_of<PlayerData>({player("Ann"), player("Bob")}),
       {Verdict::Warn, "record 0 is not the file's header"}},
      {"twice",
       bytes_of<PlayerData>({header(), player("Ann"), player("Bob"), player("Ann")}),
       {Verdict::Warn, "\"Ann\""}},
      {"deleted twice",
       bytes_of<PlayerData>({header(), deleted, deleted}),
       {Verdict::Ok, "2 players"}},
  };
  for (const Case& c : cases) {
    expect_finding(check_player_file(c.bytes, false), c.expect, c.label);
  }
  expect_finding(check_player_file("", true), {Verdict::Ok, "not made yet"}, "missing");

  // Money that is not a number becomes 0; the record keeps its place and a copy is set aside.
  const std::string damaged = bytes_of<PlayerData>({header(), nan_cash, player("Ann")}) + "xy";
  const Mended mended = mend_player_file(damaged);
  // ASSERT, because record_of below would read past the end of a shorter result. The three records
  // are the header, Nan and Ann; the tail "xy" is cut off.
  ASSERT_EQ(mended.bytes.size(), 3 * sizeof(PlayerData));
  EXPECT_EQ(record_of<PlayerData>(mended.bytes, 1).CashOnHand, 0.0);
  EXPECT_STREQ(record_of<PlayerData>(mended.bytes, 1).Name, "Nan");
  EXPECT_EQ(record_of<PlayerData>(mended.bytes, 2).CashOnHand, 500.0);
  EXPECT_EQ(mended.set_aside.size(), sizeof(PlayerData) + 2);
  EXPECT_EQ(check_player_file(mended.bytes, false).verdict, Verdict::Ok);
  // A file of no bytes fails the check for want of a header record, so passing here means that the
  // mend puts one in.
  EXPECT_EQ(check_player_file(mend_player_file("").bytes, false).verdict, Verdict::Ok);
}

TEST(FileChecks, CardFaults) {
  // Each damage is a lambda without captures, so it converts to a plain function pointer. Races
  // left out of fault are zero-initialised, which stands for None. Faults are indexed from 0 but
  // the text counts from 1: fault[2] is "race 3".
  struct Case {
    const char* label;
    void (*damage)(DayData&);
    CardFault fault[3];
    const char* reason_part;
  } cases[] = {
      {"sound", [](DayData&) {}, {}, ""},
      {"past the file",
       [](DayData& d) { d.TodaysLineup[0].slot[0] = 1000000000; },
       {CardFault::HorseOutOfRange},
       "race 1 names horse 1000000000, but horse.dat holds 48"},
      {"negative",
       [](DayData& d) { d.TodaysLineup[1].slot[3] = -7; },
       {CardFault::None, CardFault::HorseOutOfRange},
       "race 2 names horse -7"},
      {"twice",
       [](DayData& d) { d.TodaysLineup[2].slot[5] = 3; },
       {CardFault::None, CardFault::None, CardFault::HorseTwice},
       "horse 3 a second time"},
      {"small field",
       [](DayData& d) { d.TodaysLineup[2].slot[5] = -1; },
       {CardFault::None, CardFault::None, CardFault::FieldSize},
       "race 3 has 5 horses"},
      {"no terminator", [](DayData& d) { d.TodaysLineup[0].slot[8] = 40; }, {CardFault::None}, ""},
  };
  for (const Case& c : cases) {
    // A fresh card per case keeps damage from adding up. In "twice", slot 5 of the third race
    // changes from 21 to 3, which already runs in the first race, so repeats are sought across the
    // whole card and charged to the later race. In "small field", the -1 in slot 5 ends the field
    // there, giving 5 horses although slots 6 and 7 still hold numbers.
    DayData day = day_card();
    c.damage(day);
    const CardReport report = check_card(day, 48);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(report.fault[r], c.fault[r]) << c.label << " race " << r;
    }
    EXPECT_NE(describe_card(report, 48).find(c.reason_part), std::string::npos)
        << c.label << ": " << describe_card(report, 48);
  }
}

TEST(FileChecks, DayFile) {
  const DayData sound = day_card();
  DayData closed = sound;
  closed.RacesCompleted = 3;
  DayData bad_index = sound;
  bad_index.TodaysLineup[1].TrackCondition = 9;
  DayData bad_card = sound;
  bad_card.TodaysLineup[0].slot[0] = 99;
  const std::string whole = bytes_of<DayData>({sound});
  // The size must match exactly: 9000 bytes are 82 short of 9082, and one byte too many fails as
  // well. The same bad card fails today's file but only warns for an earlier day, which is why the
  // check is told which it is.
  struct Case {
    const char* label;
    std::string bytes;
    bool is_today;
    Expect expect;
  } cases[] = {
      {"sound", whole, true, {Verdict::Ok, "race 1 of 3 is next"}},
      {"closed", bytes_of<DayData>({closed}), true, {Verdict::Ok, "three races are run"}},
      {"short", whole.substr(0, 9000), true, {Verdict::Fail, "cut short: 9000 of 9082"}},
      {"long", whole + "x", true, {Verdict::Fail, "1 bytes after the day"}},
      {"index", bytes_of<DayData>({bad_index}), true, {Verdict::Fail, "race 2's track condition"}},
      {"card", bytes_of<DayData>({bad_card}), true, {Verdict::Fail, "race 1 names horse 99"}},
      {"earlier day", bytes_of<DayData>({bad_card}), false, {Verdict::Warn, "earlier day"}},
  };
  for (const Case& c : cases) {
    expect_finding(check_day_file(c.bytes, 48, c.is_today), c.expect, c.label);
  }
}

TEST(FileChecks, TicketFile) {
  Bet marks = ticket(4, 2, 2);
  marks.SecondHorse[3] = 7;
  Bet no_end = ticket(0, 5, 5);
  std::memset(no_end.Time, 'x', sizeof no_end.Time);
  // Tickets are numbered from 1 in the reasons. A sound cost depends on the type: base 5 costs 5
  // for type 0 but 15 for type 3, so a cost of 7 for type 0 fails.
  struct Case {
    const char* label;
    std::string bytes;
    Expect expect;
  } cases[] = {
      {"sound", bytes_of<Bet>({ticket(0, 5, 5), ticket(3, 5, 15)}), {Verdict::Ok, "2 tickets"}},
      {"type",
       bytes_of<Bet>({ticket(0, 5, 5), ticket(13, 5, 5)}),
       {Verdict::Fail, "ticket 2 is damaged: its bet type"}},
      {"amount", bytes_of<Bet>({ticket(0, 0, 5)}), {Verdict::Fail, "its amount"}},
      {"cost", bytes_of<Bet>({ticket(0, 5, 7)}), {Verdict::Fail, "its total cost"}},
      {"marks", bytes_of<Bet>({marks}), {Verdict::Fail, "marks"}},
      {"time", bytes_of<Bet>({no_end}), {Verdict::Fail, "date or time"}},
      {"partial", bytes_of<Bet>({ticket(0, 5, 5)}) + "abc", {Verdict::Fail, "3 bytes after"}},
      {"voided", bytes_of<Bet>({ticket(0, 5, 5), void_ticket()}), {Verdict::Ok, "(1 voided)"}},
  };
  for (const Case& c : cases) {
    expect_finding(check_ticket_file(c.bytes), c.expect, c.label);
  }
  const Mended mended =
      mend_ticket_file(bytes_of<Bet>({ticket(0, 5, 5), ticket(13, 5, 5), ticket(1, 2, 2)}) + "z");
  // The damaged ticket is voided where it lies, so the third ticket stays the third.
  EXPECT_EQ(mended.bytes, bytes_of<Bet>({ticket(0, 5, 5), void_ticket(), ticket(1, 2, 2)}));
  EXPECT_EQ(mended.set_aside, bytes_of<Bet>({ticket(13, 5, 5)}) + "z");
  EXPECT_EQ(check_ticket_file(mended.bytes).verdict, Verdict::Ok);
  EXPECT_EQ(mend_ticket_file(mended.bytes).bytes, mended.bytes) << "a void ticket stays as it is";
}

TEST(FileChecks, ProgressFiles) {
  RaceProgressRecord run{};
  run.race = 1;
  run.stage = 3;
  RaceProgressRecord bad_run = run;
  bad_run.stage = 4;
  PayoffProgress pay{1, 2, 850.0};
  PayoffProgress bad_pay = pay;
  bad_pay.cash = std::numeric_limits<double>::quiet_NaN();
  expect_finding(check_race_progress_file(bytes_of<RaceProgressRecord>({run})),
                 {Verdict::Ok, "race 2 recorded"}, "run");
  expect_finding(check_race_progress_file(bytes_of<RaceProgressRecord>({bad_run})),
                 {Verdict::Fail, "out of range"}, "run stage");
  expect_finding(check_race_progress_file("abc"), {Verdict::Fail, "3 bytes, not 72"}, "run size");
  expect_finding(check_payoff_progress_file(bytes_of<PayoffProgress>({pay})),
                 {Verdict::Ok, "2 tickets paid"}, "pay");
  expect_finding(check_payoff_progress_file(bytes_of<PayoffProgress>({bad_pay})),
                 {Verdict::Fail, "left for the sysop"}, "pay cash");
}

// Used of each line counts the history entries that name it; a line of a race still being
// recorded already counts all its runners.
TEST(FileChecks, TopThreeUsedAgainstTheHistories) {
  std::vector<HorseData> stable(3);
  for (int h = 0; h < 3; ++h) {
    stable[h].HorseHistory[0].RaceTime = 1000;
    stable[h].HorseHistory[0].TopThreeFinishers = 0;
  }
  stable[0].HorseHistory[1].RaceTime = 900;
  stable[0].HorseHistory[1].TopThreeFinishers = 1;
  const std::string horse_bytes = bytes_of(stable);
  TopThreeData line0{};
  line0.Used = 3;
  TopThreeData line1{};
  line1.Used = 1;
  TopThreeData line2{};
  line2.Used = 8;  // a race being recorded
  const std::vector<PendingLine> pending = {{2, 8}};
  const std::string sound = bytes_of<TopThreeData>({line0, line1, line2});
  expect_finding(check_top_three_file(sound, false, horse_bytes, pending), {Verdict::Ok, "3 lines"},
                 "sound");
  line1.Used = 4;
  const std::string wrong = bytes_of<TopThreeData>({line0, line1, line2});
  expect_finding(check_top_three_file(wrong, false, horse_bytes, pending),
                 {Verdict::Fail, "line 1 says 4, the histories 1"}, "wrong");
  EXPECT_EQ(mend_top_three_file(wrong, horse_bytes, pending).bytes, sound);
  expect_finding(check_top_three_file("", true, horse_bytes, pending),
                 {Verdict::Warn, "no topthree.dat"}, "missing");
  expect_finding(check_top_three_file("", true, horses(2), {}), {Verdict::Ok, "not made yet"},
                 "missing, no races");
}

TEST(FileChecks, HighScoreFile) {
  hscore good{};
  std::snprintf(good.Name, sizeof good.Name, "Ann");
  good.NetWorth = 1200.0;
  hscore nan = good;
  nan.NetWorth = std::numeric_limits<double>::quiet_NaN();
  hscore no_end = good;
  std::memset(no_end.Name, 'A', sizeof no_end.Name);
  expect_finding(check_high_score_file(bytes_of<hscore>({good, hscore{}, good})),
                 {Verdict::Ok, "3 entries"}, "sound");
  expect_finding(check_high_score_file(bytes_of<hscore>({good, hscore{}, nan})),
                 {Verdict::Fail, "entry 3 is damaged: its net worth"}, "nan");
  expect_finding(check_high_score_file(bytes_of<hscore>({no_end})),
                 {Verdict::Fail, "its name has no end"}, "name");
  expect_finding(check_high_score_file(bytes_of(std::vector<hscore>(12, good))),
                 {Verdict::Warn, "12 entries"}, "long");
  // The first two entries keep their roles: emptied in place, later ones taken out.
  const Mended mended = mend_high_score_file(bytes_of<hscore>({nan, good, good, nan, good}));
  // The first entry is blanked, so the roles do not shift, and the fourth is removed, so five
  // records become four.
  EXPECT_EQ(mended.bytes, bytes_of<hscore>({hscore{}, good, good, good}));
  // Comparing bytes works here where comparing the amounts would not, since NaN is not equal to
  // itself.
  EXPECT_EQ(mended.set_aside, bytes_of<hscore>({nan, nan}));
}

TEST(FileChecks, HelpFile) {
  std::string all;
  for (const char* topic : kHelpTopics) {
    all += "~" + std::string(topic) + "\r\nText.\r\n";
  }
  expect_finding(check_help_file(all, false), {Verdict::Ok, "all 25 topics"}, "all");
  expect_finding(check_help_file("", true), {Verdict::Fail, "missing"}, "missing");
  std::string without = all;
  // The 11 characters are the "~", the eight of NEW WEEK and the line end. The new name begins
  // with the old one, so the check has to compare whole topic lines; a prefix match would report
  // nothing missing.
  without.replace(without.find("~NEW WEEK\r\n"), 11, "~NEW WEEKS\r\n");
  expect_finding(check_help_file(without, false), {Verdict::Warn, "1 topic missing (NEW WEEK)"},
                 "one gone");
}
