// The player editor: the money and date fields' conversions, the duplicate check, and its screen
// driven through the harness.
#include "player_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data_files.h"
#include "door.h"
#include "field_text.h"
#include "store/records.h"
#include "support/harness.h"

using namespace game;
using namespace editor;

// Fields of the packed records are compared as copies (unary +): gtest would bind a reference to a
// misaligned field.

namespace {

PlayerData player(const char* name, double cash = 1000.0, double debt = 0.0) {
  PlayerData p{};
  std::snprintf(p.Name, sizeof p.Name, "%s", name);
  p.LastTimePlayed = 851472000;  // 25 December 1996, midnight UTC
  p.CashOnHand = cash;
  p.TotalDebt = debt;
  p.NewbieHelp = 0x15;
  return p;
}

PlayerData header() {
  PlayerData p{};
  std::snprintf(p.Name, sizeof p.Name, "Trottarine 'Lite' v1.0\r\n");
  return p;
}

void write_players(const std::vector<PlayerData>& players) {
  test::write_records("player.dat", players);
}

std::vector<PlayerData> read_players() {
  return test::read_records<PlayerData>("player.dat");
}

}  // namespace

TEST(PlayerEditor, MoneyTextReadsBackWithinLimits) {
  struct Case {
    const char* text;
    double limit;
    double stored;
  };
  const Case cases[] = {
      {"2,500.75", editor::kCashLimit, 2500.75},
      {"-20", editor::kCashLimit, 0.0},
      {"99999999999999999999", editor::kCashLimit, 9999999999999.99},
      {"9,999,999,999,999.99", editor::kCashLimit, 9999999999999.99},
      {"2000", editor::kDebtLimit, 1400.0},
      {"1,399.99", editor::kDebtLimit, 1399.99},
      {"", editor::kCashLimit, 0.0},
      {"lots", editor::kCashLimit, 0.0},
      {"12.5 dollars", editor::kCashLimit, 12.5},
  };
  test::Harness h;
  for (const Case& c : cases) {
    double stored = -1.0;
    h.run([&] { stored = editor::money_from_text(c.text, c.limit); });
    EXPECT_DOUBLE_EQ(stored, c.stored) << c.text;
  }
}

// What a money field shows is what it reads back: rounded to cents, cut to the field, held in
// range.
TEST(PlayerEditor, MoneyFieldText) {
  struct Case {
    double amount;
    int width;
    std::size_t length;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, 21, 20, "1,234.50"},
      {0.004, 21, 20, "0.00"},
      {1e15, 21, 20, "9,999,999,999,999.99"},
      {1400.0, 8, 8, "1,400.00"},
      {99999.0, 8, 8, "99,999.0"},
      {-1234.5, 20, 22, "-1,234.50"},
  };
  test::Harness h;
  for (const Case& c : cases) {
    char text[23] = "unset";
    h.run([&] { editor::money_field_text(text, c.amount, c.width, c.length); });
    EXPECT_STREQ(text, c.text) << c.amount;
  }
}

TEST(PlayerEditor, DateTextIsMidnightOfARealDate) {
  test::Harness h;  // local time is UTC
  struct Case {
    const char* text;
    std::int64_t stored;  // -1: refused, the stored time stays
  };
  const Case cases[] = {
      {"12/25/1996", 851472000},
      {"02/29/1996", 825552000},
      {"01/01/1970", 0},
      {"13/01/1996", -1},
      {"02/30/1997", -1},
      {"00/10/1996", -1},
      {"12/25/", -1},
      {"12//1996", -1},
      {"/  /", -1},
      {"", -1},
      {"12/25/96", -1},            // the year as written: 96 AD has no 32-bit time
      {"01/01/2040", 2208988800},  // past 2038: the stamp field holds it, read as unsigned
      {"02/07/2106", 4294944000},  // the last midnight the field holds
      {"02/08/2106", -1},          // past what the 32-bit field holds
  };
  for (const Case& c : cases) {
    std::int64_t stored = -2;
    h.run([&] {
      const auto t = editor::date_from_text(c.text);
      stored = t ? *t : -1;
    });
    EXPECT_EQ(stored, c.stored) << c.text;
  }
  char text[16] = "";
  h.run([&] { editor::date_field_text(text, sizeof text, 851472000 + 3600 * 15); });
  EXPECT_STREQ(text, "12/25/1996");
}

TEST(PlayerEditor, DuplicateNameCheckSkipsHeaderAndIgnoresCase) {
  test::Harness h;
  write_players({header(), player("Zed"), player("adam")});
  bool found[4] = {};
  h.run([&] {
    found[0] = editor::player_name_stored("ADAM", 3);
    found[1] = editor::player_name_stored("zed", 3);
    found[2] = editor::player_name_stored("Trottarine 'Lite' v1.0\r\n", 3);
    found[3] = editor::player_name_stored("adam", 2);
  });
  EXPECT_TRUE(found[0]);
  EXPECT_TRUE(found[1]);
  EXPECT_FALSE(found[2]);
  EXPECT_FALSE(found[3]);
}

// ---- The screen.

// Only the header (or no file): labels, no counter, and only H, Q and ESC act.
TEST(PlayerEditor, NoPlayersShowsLabelsOnly) {
  for (bool with_header : {true, false}) {
    test::Harness h;
    if (with_header) {
      write_players({header()});
    }
    h.type("ESDPNFLQ");
    EXPECT_EQ(h.run(PlayerFile), -1);
    EXPECT_EQ(h.text_at(8, 1, 15), "Cash On Hand: $");
    EXPECT_EQ(h.text_at(6, 54, 12), "Last Played:");
    EXPECT_EQ(h.row_text(23), "");
    EXPECT_EQ(std::filesystem::exists("player.dat"), with_header);
  }
}

// Entering sorts by exact codes behind the header; the counter leaves the header out.
TEST(PlayerEditor, SortedOnEntryHeaderKept) {
  test::Harness h;
  write_players({header(), player("adam"), player("Zed", 2500.75, 100.0), player("bob")});
  h.type("Q");
  EXPECT_EQ(h.run(PlayerFile), -1);
  const auto stored = read_players();
  ASSERT_EQ(stored.size(), 4u);
  const PlayerData head = header();
  EXPECT_EQ(std::memcmp(&stored[0], &head, sizeof head), 0);
  EXPECT_STREQ(stored[1].Name, "Zed");
  EXPECT_STREQ(stored[2].Name, "adam");
  EXPECT_STREQ(stored[3].Name, "bob");
  EXPECT_EQ(h.text_at(6, 17, 4), "Zed ");
  EXPECT_EQ(h.text_at(6, 67, 10), "12/25/1996");
  EXPECT_EQ(h.text_at(8, 16, 9), "2,500.75 ");
  EXPECT_EQ(h.text_at(8, 67, 8), "100.00  ");
  EXPECT_EQ(h.text_at(9, 16, 9), "2,400.75 ");
  EXPECT_EQ(h.text_at(23, 1, 6), "[1/3] ");
}

// Cash and debt typed in their fields are stored within their limits; the date typed as eight
// digits is stored as that midnight; the help bits are kept.
TEST(PlayerEditor, EditMoneyAndDate) {
  test::Harness h;
  write_players({header(), player("adam", 10.0, 5.0)});
  h.type(
      "E"
      "\t"
      "01021997\r"
      "2,500.75\r"
      "2000\r"
      "\x1b"
      "Y"
      "Q");
  EXPECT_EQ(h.run(PlayerFile), -1);
  const auto stored = read_players();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_DOUBLE_EQ(+stored[1].CashOnHand, 2500.75);
  EXPECT_DOUBLE_EQ(+stored[1].TotalDebt, 1400.0);
  EXPECT_EQ(+stored[1].LastTimePlayed, 852163200);  // 2 January 1997, midnight UTC
  EXPECT_EQ(+stored[1].NewbieHelp, 0x15);
  EXPECT_EQ(h.text_at(6, 67, 10), "01/02/1997");
  EXPECT_EQ(h.text_at(9, 16, 9), "1,100.75 ");
}

// Another player's name in any case is refused; changing only the case is accepted.
TEST(PlayerEditor, RenameChecksDuplicates) {
  test::Harness h;
  write_players({header(), player("Zed"), player("adam")});
  h.type(
      "E"
      "ADAM\r"
      " "
      "\x1b"
      "Y");
  h.type_when("[1/2]",
              "E"
              "ZED\r\x1b"
              "Y"
              "Q");
  EXPECT_EQ(h.run(PlayerFile), -1);
  EXPECT_NE(h.wire().find("--This Name already exists--"), std::string::npos);
  const auto stored = read_players();
  EXPECT_STREQ(stored[1].Name, "ZED");
  EXPECT_STREQ(stored[2].Name, "adam");
}

// Deleting renames the record in place and keeps its amounts; D on it again does nothing; the file
// never changes size.
TEST(PlayerEditor, DeleteRenamesInPlace) {
  test::Harness h;
  write_players({header(), player("Zed", 300.0), player("adam", 200.0)});
  h.type(
      "N"
      "DY"
      "D"
      "Q");
  EXPECT_EQ(h.run(PlayerFile), -1);
  const auto stored = read_players();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_STREQ(stored[2].Name, "*DELETED*");
  EXPECT_DOUBLE_EQ(+stored[2].CashOnHand, 200.0);
  EXPECT_EQ(h.text_at(6, 17, 9), "*DELETED*");
  EXPECT_EQ(h.text_at(23, 1, 6), "[2/2] ");
}

TEST(PlayerEditor, SearchNeedsTwoPlayers) {
  {
    test::Harness h;
    write_players({header(), player("Zed")});
    h.type("SQ");
    EXPECT_EQ(h.run(PlayerFile), -1);
    EXPECT_FALSE(h.screen_shows("Search for:"));
  }
  test::Harness h;
  write_players({header(), player("Zed"), player("adam")});
  h.type(
      "S"
      "AD\r"
      "Q");
  EXPECT_EQ(h.run(PlayerFile), -1);
  EXPECT_EQ(h.text_at(6, 17, 5), "adam ");
  EXPECT_EQ(h.text_at(23, 1, 6), "[2/2] ");
}

// Shift-Tab and Up go back one field and wrap from the name to Total Debt; Tab and Enter go on and
// wrap from Total Debt to the name. Each script ends with ESC in the date field, which keeps it.
TEST(PlayerEditor, FieldEditorWrapsBothWays) {
  struct Case {
    const char* what;
    const char* keys;
    const char* name;
    double cash;
    double debt;
  };
  const Case cases[] = {
      {"Shift-Tab from the name to the debt, Enter on to the name",
       "\x1b[Z"
       "12\r"
       "Bob\r"
       "\x1b",
       "Bob", 10.0, 12.0},
      {"Up from the name to the debt, Tab on to the name",
       "\x1b[A"
       "30\t"
       "Bob\r"
       "\x1b",
       "Bob", 10.0, 30.0},
      {"Shift-Tab back from the cash to the date",
       "\t\t"
       "\x1b[Z"
       "\x1b",
       "adam", 10.0, 5.0},
      {"Shift-Tab back round to the debt, then the name",
       "\t\t"
       "250\r"
       "\x1b[Z\x1b[Z\x1b[Z\x1b[Z"
       "7\r"
       "Cy\r"
       "\x1b",
       "Cy", 250.0, 7.0},
  };
  for (const Case& c : cases) {
    test::Harness h;
    write_players({header(), player("adam", 10.0, 5.0)});
    h.type(std::string("E") + c.keys + "YQ");
    EXPECT_EQ(h.run(PlayerFile), -1) << c.what;
    const auto stored = read_players();
    ASSERT_EQ(stored.size(), 2u) << c.what;
    EXPECT_STREQ(stored[1].Name, c.name) << c.what;
    EXPECT_DOUBLE_EQ(+stored[1].CashOnHand, c.cash) << c.what;
    EXPECT_DOUBLE_EQ(+stored[1].TotalDebt, c.debt) << c.what;
    EXPECT_EQ(+stored[1].LastTimePlayed, 851472000) << c.what;
  }
}
