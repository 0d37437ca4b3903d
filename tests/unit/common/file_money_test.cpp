// Hostile money values in the data files: a cash or debt that is not a finite number, or beyond any
// amount the game makes, is logged and read as 0.00, and nothing damaged reaches the money line,
// the high scores, the bulletins or the files again.
#include "common/file_money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data_files.h"
#include "door.h"
#include "screen/race_screen.h"
#include "store/high_scores.h"
#include "store/player_file.h"
#include "store/record_files.h"
#include "store/state.h"
#include "support/harness.h"

using namespace game;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Record 0 is the file's header and record 1 the player, the order in which the checks below read
// them back. The header text is 24 bytes without its closing NUL, and the rest of the name stays
// zero from the initialiser.
void write_player(double cash, double debt) {
  PlayerData header{};
  std::memcpy(header.Name, "Trottarine 'Lite' v1.0\r\n", 24);
  PlayerData player{};
  std::snprintf(player.Name, sizeof player.Name, "Test Player");
  player.CashOnHand = cash;
  player.TotalDebt = debt;
  test::write_records<PlayerData>("player.dat", {header, player});
}

bool has_text(const std::string& bytes, const char* text) {
  return bytes.find(text) != std::string::npos;
}

}  // namespace

// Each row goes through one session that loads the player, draws the money line, saves and writes
// the bulletins. The results are then checked in memory, in the log, in the file and on the
// screen.
TEST(FileMoney, DamagedAmountsAreReadAsZeroAndNeverWrittenBack) {
  struct Case {
    double cash;
    double debt;
    double read_cash;  // as the login takes them
    double read_debt;
  };
  // A row damages at most one of the two amounts, so the other shows that its neighbour is kept.
  // Cash of -5.0 is finite but still out of range, and the last row is sound and must pass through
  // unchanged.
  const Case cases[] = {
      {kNaN, 10.0, 0.0, 10.0},     {kInf, 10.0, 0.0, 10.0},        {-kInf, 10.0, 0.0, 10.0},
      {-1e308, 10.0, 0.0, 10.0},   {1e308, 10.0, 0.0, 10.0},       {-5.0, 10.0, 0.0, 10.0},
      {750.25, kNaN, 750.25, 0.0}, {750.25, kInf, 750.25, 0.0},    {750.25, -1e308, 750.25, 0.0},
      {750.25, 1e20, 750.25, 0.0}, {750.25, 200.0, 750.25, 200.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cash) + " / " + std::to_string(c.debt));
    test::Harness h;
    // The log has to be on, because the check for "is damaged" reads door.log.
    od_control.od_logfile_disable = false;
    write_player(c.cash, c.debt);
    EXPECT_EQ(h.run([] {
      // The load comes first because it fills PDat, which the save then writes back.
      ProcessPlayerDat();
      UpdateMoneyDisplay();
      SavePlayerRecord(&PDat, &record_number);
      GenerateHighScoreText();
    }),
              -1);
    EXPECT_EQ(PDat.CashOnHand, c.read_cash);
    EXPECT_EQ(PDat.TotalDebt, c.read_debt);
    // NaN differs from every number, so a NaN row counts as damaged with no test of its own: 0.0
    // != NaN is true. For 750.25 and 200.0 both comparisons are false, and the log must then hold
    // no such message.
    const bool is_damaged = c.read_cash != c.cash || c.read_debt != c.debt;
    EXPECT_EQ(has_text(test::file_bytes("door.log"), "is damaged"), is_damaged);
    const PlayerData stored = test::read_records<PlayerData>("player.dat").at(1);
    EXPECT_EQ(stored.CashOnHand, c.read_cash);
    EXPECT_EQ(stored.TotalDebt, c.read_debt);
    // The money line shows the amounts; none of them is left blank.
    EXPECT_EQ(h.text_at(18, 7, 1), "$");
    EXPECT_EQ(h.text_at(18, 36, 1), "$");
    EXPECT_EQ(h.text_at(18, 58, 1), "$");
    for (const char* bulletin : {"highscor.asc", "highscor.ans"}) {
      const std::string text = test::file_bytes(bulletin);
      EXPECT_FALSE(has_text(text, "nan") || has_text(text, "inf")) << bulletin;
    }
    for (const hscore& score : test::read_records<hscore>("highscor.dat")) {
      EXPECT_TRUE(std::isfinite(score.NetWorth));
    }
  }
}

// A high-score list whose amounts were damaged in the file is shown and kept with 0.00 there.
TEST(FileMoney, DamagedNetWorthsInTheHighScoresAreReadAsZero) {
  test::Harness h;
  const auto entry = [&h](const char* name, double worth) {
    hscore score{};
    std::snprintf(score.Name, sizeof score.Name, "%s", name);
    score.LastTimePlayed = static_cast<std::int32_t>(h.calendar_time());
    score.NetWorth = worth;
    return score;
  };
  // Record 0 holds the highest worth ever, and the current list starts at record 2.
  test::write_records<hscore>("highscor.dat", {entry("Inf Top", kInf), hscore{},
                                               entry("Nan Guy", kNaN), entry("Low Guy", -1e308)});
  PDat = PlayerData{};
  std::snprintf(PDat.Name, sizeof PDat.Name, "Test Player");
  EXPECT_EQ(h.run([] {
    UpdateHighScores(50.0);
    GenerateHighScoreText();
  }),
            -1);
  const std::string plain = test::file_bytes("highscor.asc");
  EXPECT_FALSE(has_text(plain, "nan") || has_text(plain, "inf")) << plain;
  const std::vector<hscore> list = test::read_records<hscore>("highscor.dat");
  // Four records went in and the newcomer adds one. The size is asserted first because the lines
  // below index into the list.
  ASSERT_EQ(list.size(), 5u);
  // Had the infinity been kept, 50.0 could never beat it; read as 0.00, it loses.
  EXPECT_EQ(list[0].NetWorth, 50.0) << "the newcomer beats a damaged highest ever";
  EXPECT_STREQ(list[2].Name, "Test Player");
  for (const hscore& score : list) {
    EXPECT_TRUE(std::isfinite(score.NetWorth));
  }
}

TEST(FileMoney, EveryFieldKeepsItsOwnRange) {
  struct Case {
    double amount;
    MoneyField field;
    double expected;
  };
  // Amounts must stay below 1e13 in size: 9999999999999.99 is kept and 1e13 becomes 0. Debt may
  // not be negative, so -0.01 becomes 0, while a net worth of -250.5 is valid and stays.
  const Case cases[] = {
      {9999999999999.99, MoneyField::Cash, 9999999999999.99},
      {1e13, MoneyField::Cash, 0.0},
      {-0.01, MoneyField::Debt, 0.0},
      {1400.0, MoneyField::Debt, 1400.0},
      {-250.5, MoneyField::NetWorth, -250.5},
      {-1e13, MoneyField::NetWorth, 0.0},
      {kNaN, MoneyField::NetWorth, 0.0},
  };
  for (const Case& c : cases) {
    // Reading and writing apply the same range, so an amount damaged in memory is stopped on its
    // way to the file too.
    EXPECT_EQ(money_from_file(c.amount, c.field, "test"), c.expected) << c.amount;
    EXPECT_EQ(file_from_money(c.amount, c.field, "test"), c.expected) << c.amount;
  }
}
