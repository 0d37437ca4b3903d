// The horse editor: its file work on horse.dat and topthree.dat (packing, histories, new horses,
// the duplicate check) and its screen, driven through the harness.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_files.h"
#include "horse_editor.h"
#include "horse_records.h"
#include "store/records.h"
#include "support/harness.h"

using namespace game;
using namespace editor;

// Fields of the packed records are compared as copies (unary +): gtest would bind a reference to a
// misaligned field.

namespace {

HorseData horse(const char* name, std::int32_t speed = 50) {
  HorseData h{};
  std::snprintf(h.Name, sizeof h.Name, "%s", name);
  h.Factor_Speed = speed;
  h.Factor_Constitution = 40;
  h.Factor_Endurance = 30;
  h.Factor_Raining = 20;
  h.Factor_Mud = 10;
  h.Factor_Normal = 60;
  h.Factor_Dry = 70;
  return h;
}

// A race history entry in use, naming top-three line `line`.
HorseHistoricalData race(std::uint32_t line) {
  HorseHistoricalData e{};
  e.RaceLength = 1;
  e.RaceTime = 851472000;
  e.TrackCondition = 2;
  e.FinishOrder = 1;
  e.Jockey = 3;
  e.TopThreeFinishers = line;
  return e;
}

using test::read_records;
using test::write_records;

std::string file_bytes(const char* path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::vector<std::string> horse_names() {
  std::vector<std::string> names;
  for (const HorseData& h : read_records<HorseData>("horse.dat")) {
    names.emplace_back(h.Name);
  }
  return names;
}

TopThreeData line(const char* text, std::uint8_t used) {
  TopThreeData t{};
  std::strncpy(t.TopThreeFinishers, text, sizeof t.TopThreeFinishers);
  t.Used = used;
  return t;
}

}  // namespace

// Four deleted records are not worth a rebuild; the fifth is.
TEST(HorseEditor, PackThreshold) {
  for (int deleted : {4, 5}) {
    test::Harness h;
    std::vector<HorseData> horses = {horse("Zephyr"), horse("apple")};
    for (int i = 0; i < deleted; ++i) {
      horses.push_back(horse(i % 2 == 0 ? "*DELETED*" : "*deleted*"));
    }
    horses.push_back(horse("Banana"));
    write_records("horse.dat", horses);
    const std::string before = file_bytes("horse.dat");
    std::int32_t count = static_cast<std::int32_t>(horses.size());
    HorseData buffer{};
    EXPECT_EQ(h.run([&] { PackHorseData(&buffer, &count); }), -1);
    if (deleted == 4) {
      EXPECT_EQ(file_bytes("horse.dat"), before);
      EXPECT_EQ(count, 7);
    } else {
      EXPECT_EQ(horse_names(), (std::vector<std::string>{"apple", "Banana", "Zephyr"}));
      EXPECT_EQ(count, 3);
    }
    EXPECT_FALSE(std::filesystem::exists("horse.new"));
  }
}

// A file of nothing but deleted horses packs to an empty horse.dat, which is not sorted.
TEST(HorseEditor, PackToEmpty) {
  test::Harness h;
  write_records("horse.dat", std::vector<HorseData>(6, horse("*DELETED*")));
  std::int32_t count = 6;
  HorseData buffer{};
  EXPECT_EQ(h.run([&] { PackHorseData(&buffer, &count); }), -1);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(std::filesystem::exists("horse.dat"));
  EXPECT_EQ(std::filesystem::file_size("horse.dat"), 0u);
}

// When horse.new cannot be written (here: the process may not write files past 200 bytes) the pack
// is abandoned: horse.dat keeps every byte and horse.new is gone.
TEST(HorseEditor, FailedPackKeepsHorseFile) {
  test::Harness h;
  std::vector<HorseData> horses(5, horse("*DELETED*"));
  horses.push_back(horse("Keeper"));
  horses.push_back(horse("Other"));
  write_records("horse.dat", horses);
  const std::string before = file_bytes("horse.dat");
  std::int32_t count = 7;
  HorseData buffer{};
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int code = h.run([&] { PackHorseData(&buffer, &count); });
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(file_bytes("horse.dat"), before);
  EXPECT_FALSE(std::filesystem::exists("horse.new"));
}

// Each released entry lowers its line's Used by one; entries are emptied even when the line cannot
// be read (beyond the file) and a count of 0 is not wrapped round.
TEST(HorseEditor, DeleteHorseHistoryReleasesLines) {
  test::Harness h;
  write_records("topthree.dat",
                std::vector<TopThreeData>{line("A,B,C", 3), line("D,E,F", 1), line("G,H,I", 0)});
  HorseData record = horse("Runner");
  record.HorseHistory[0] = race(0);
  record.HorseHistory[1] = race(1);
  record.HorseHistory[2] = race(2);
  record.HorseHistory[3] = race(17);
  EXPECT_EQ(h.run([&] { DeleteHorseHistory(&record); }), -1);
  for (const HorseHistoricalData& e : record.HorseHistory) {
    EXPECT_EQ(+e.RaceTime, 0);
    EXPECT_EQ(+e.TopThreeFinishers, 0u);
  }
  const auto lines = read_records<TopThreeData>("topthree.dat");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(+lines[0].Used, 2);
  EXPECT_EQ(+lines[1].Used, 0);
  EXPECT_EQ(+lines[2].Used, 0);
  EXPECT_STREQ(record.Name, "Runner");
}

TEST(HorseEditor, DeleteHorseHistoryWithoutTopThreeFile) {
  test::Harness h;
  HorseData record = horse("Runner");
  record.HorseHistory[0] = race(0);
  record.HorseHistory[1] = race(4);
  EXPECT_EQ(h.run([&] { DeleteHorseHistory(&record); }), -1);
  EXPECT_EQ(+record.HorseHistory[0].RaceTime, 0);
  EXPECT_EQ(+record.HorseHistory[1].RaceTime, 0);
  EXPECT_FALSE(std::filesystem::exists("topthree.dat"));
}

TEST(HorseEditor, DeleteAllHistoryEmptiesEveryHorse) {
  for (bool with_top_three : {true, false}) {
    test::Harness h;
    std::vector<HorseData> horses = {horse("One"), horse("Two")};
    horses[0].HorseHistory[0] = race(0);
    horses[1].HorseHistory[0] = race(0);
    horses[1].HorseHistory[1] = race(1);
    write_records("horse.dat", horses);
    if (with_top_three) {
      write_records("topthree.dat", std::vector<TopThreeData>{line("x", 2), line("y", 1)});
    }
    EXPECT_EQ(h.run([] { DeleteAllHistory(2); }), -1);
    const auto after = read_records<HorseData>("horse.dat");
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t i = 0; i < after.size(); ++i) {
      HorseData expected = horses[i];
      std::memset(expected.HorseHistory, 0, sizeof expected.HorseHistory);
      EXPECT_EQ(std::memcmp(&after[i], &expected, sizeof expected), 0);
    }
    EXPECT_FALSE(std::filesystem::exists("topthree.dat"));
  }
}

// A new horse takes the first deleted record; a live horse whose name merely begins with the marker
// is never taken; with no deleted record the file grows.
TEST(HorseEditor, NewHorseReusesDeletedRecord) {
  struct Case {
    std::vector<const char*> names;
    std::int32_t index;
    std::int32_t count;
  };
  const Case cases[] = {
      {{"*DELETED*", "*deleted*", "Alpha"}, 0, 3},
      {{"*DELETED* Star", "Alpha"}, 2, 3},
      {{"Alpha", "Beta"}, 2, 3},
      {{}, 0, 1},
  };
  for (const Case& c : cases) {
    test::Harness h;
    std::vector<HorseData> horses;
    for (const char* name : c.names) {
      horses.push_back(horse(name));
    }
    if (!horses.empty()) {
      write_records("horse.dat", horses);
    }
    HorseData record = horse("Newcomer", 99);
    std::int32_t index = -1;
    std::int32_t count = static_cast<std::int32_t>(horses.size());
    EXPECT_EQ(h.run([&] { editor::store_new_horse(&record, &index, &count); }), -1);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(count, c.count);
    const auto after = read_records<HorseData>("horse.dat");
    ASSERT_EQ(after.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(std::memcmp(&after[static_cast<std::size_t>(index)], &record, sizeof record), 0);
    if (c.names.size() == 2 && std::strcmp(c.names[0], "*DELETED* Star") == 0) {
      EXPECT_STREQ(after[0].Name, "*DELETED* Star");
    }
  }
}

TEST(HorseEditor, DuplicateNameCheckIgnoresCase) {
  test::Harness h;
  write_records("horse.dat", std::vector<HorseData>{horse("Silver"), horse("Star Dust")});
  bool found[4] = {};
  EXPECT_EQ(h.run([&] {
    found[0] = editor::horse_name_stored("STAR DUST", 2);
    found[1] = editor::horse_name_stored("silver", 2);
    found[2] = editor::horse_name_stored("Star", 2);
    found[3] = editor::horse_name_stored("Star Dust", 1);  // only records below max_index count
  }),
            -1);
  EXPECT_TRUE(found[0]);
  EXPECT_TRUE(found[1]);
  EXPECT_FALSE(found[2]);
  EXPECT_FALSE(found[3]);
}

// The first name typed for the first horse ever finds no horse.dat: it is created, empty.
TEST(HorseEditor, DuplicateCheckCreatesHorseFile) {
  test::Harness h;
  bool found = true;
  EXPECT_EQ(h.run([&] { found = editor::horse_name_stored("Anything", 0); }), -1);
  EXPECT_FALSE(found);
  EXPECT_TRUE(std::filesystem::exists("horse.dat"));
  EXPECT_EQ(std::filesystem::file_size("horse.dat"), 0u);
}

// ---- The screen.

namespace {

void write_stable(const std::vector<const char*>& names) {
  std::vector<HorseData> horses;
  for (const char* name : names) {
    horses.push_back(horse(name));
  }
  write_records("horse.dat", horses);
}

std::string counter(const test::Harness& h) {
  return h.text_at(23, 1, 8);
}

}  // namespace

// Without horses only the labels show, nothing but A, ?, H, Q and ESC acts, and no file is made.
TEST(HorseEditor, EmptyFileShowsLabelsOnly) {
  test::Harness h;
  h.type("ESDPNFL!Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  EXPECT_EQ(h.text_at(6, 1, 16), "Name of Horse  :");
  EXPECT_EQ(h.text_at(9, 20, 13), "Constitution:");
  EXPECT_EQ(h.attr_at(9, 20), 15);
  EXPECT_EQ(h.row_text(23), "");
  EXPECT_FALSE(std::filesystem::exists("horse.dat"));
}

// Adding two horses creates horse.dat, sorts it and shows the last one added at its place.
TEST(HorseEditor, AddHorses) {
  test::Harness h;
  h.type(
      "A"
      "Silver\r\x1b"
      "Y"
      "apple\r\x1b"
      "Y"
      "\x1b"
      "Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  EXPECT_EQ(horse_names(), (std::vector<std::string>{"apple", "Silver"}));
  for (const HorseData& stored : read_records<HorseData>("horse.dat")) {
    for (std::int32_t factor :
         {stored.Factor_Speed, stored.Factor_Constitution, stored.Factor_Dry}) {
      EXPECT_GE(factor, 0);
      EXPECT_LE(factor, 100);
    }
    EXPECT_EQ(+stored.HorseHistory[0].RaceTime, 0);
  }
  EXPECT_EQ(h.text_at(6, 18, 6), "apple ");
  EXPECT_EQ(counter(h), "[1/2]   ");
}

// A name already stored, in any case, is refused and the field edited again; leaving the name empty
// then ends adding without a question.
TEST(HorseEditor, DuplicateNameRefused) {
  test::Harness h;
  write_stable({"Silver"});
  h.type(
      "A"
      "SILVER\r"
      " "
      "\x1b"
      "Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  EXPECT_NE(h.wire().find("--This Name already exists--"), std::string::npos);
  EXPECT_EQ(h.wire().find("Add this Record"), std::string::npos);
  EXPECT_EQ(horse_names(), (std::vector<std::string>{"Silver"}));
}

TEST(HorseEditor, SearchByPrefix) {
  test::Harness h;
  write_stable({"Silver", "Star Dust", "Stormy"});
  h.type(
      "S"
      "st\r");
  h.type_when("[2/3]",
              "S"
              "zz\r"
              " "
              "Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  EXPECT_NE(h.wire().find(" -- Record not found --  "), std::string::npos);
  EXPECT_EQ(h.text_at(6, 18, 9), "Star Dust");
  EXPECT_EQ(counter(h), "[2/3]   ");
  EXPECT_EQ(h.text_at(6, 1, 16), "Name of Horse  :");
}

TEST(HorseEditor, SearchNeedsTwoHorses) {
  test::Harness h;
  write_stable({"Silver"});
  h.type("SQ");
  EXPECT_EQ(h.run(HorseFile), -1);
  EXPECT_FALSE(h.screen_shows("Search for:"));
}

// 150 is refused by showing 0 and editing the same field again; 100 is taken. ESC in the next field
// keeps that field's value.
TEST(HorseEditor, FactorAbove100EditedAgain) {
  test::Harness h;
  write_stable({"Alpha"});
  h.type(
      "E"
      "\t"
      "150\r"
      "100\r"
      "\x1b"
      "Y"
      "Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  const auto stored = read_records<HorseData>("horse.dat");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(+stored[0].Factor_Speed, 100);
  EXPECT_EQ(+stored[0].Factor_Constitution, 40);
}

// A rename is stored and re-sorted, the screen following the horse; No brings back the stored
// values.
TEST(HorseEditor, EditAcceptedOrRefused) {
  test::Harness h;
  write_stable({"Alpha", "Charlie"});
  h.type(
      "E"
      "Zulu\r\x1b"
      "Y");
  h.type_when("[2/2]",
              "E"
              "Bravo\r\x1b"
              "N"
              "Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  EXPECT_EQ(horse_names(), (std::vector<std::string>{"Charlie", "Zulu"}));
  EXPECT_EQ(h.text_at(6, 18, 5), "Zulu ");
  EXPECT_EQ(counter(h), "[2/2]   ");
}

// Deleting marks the horse, releases its history and re-sorts; leaving packs horse.dat only once
// five records are deleted.
TEST(HorseEditor, DeleteThenPackOnLeaving) {
  for (int deletions : {4, 5}) {
    test::Harness h;
    write_stable({"A1", "A2", "A3", "A4", "A5", "A6"});
    std::string keys = "DY";
    for (int i = 1; i < deletions; ++i) {
      keys += "NDY";
    }
    keys += "DQ";  // D on a deleted record does nothing
    h.type(keys);
    EXPECT_EQ(h.run(HorseFile), -1);
    const auto names = horse_names();
    if (deletions == 4) {
      EXPECT_EQ(names, (std::vector<std::string>{"*DELETED*", "*DELETED*", "*DELETED*", "*DELETED*",
                                                 "A5", "A6"}));
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"A6"}));
    }
    EXPECT_FALSE(std::filesystem::exists("horse.new"));
  }
}

TEST(HorseEditor, DeleteRaceHistory) {
  test::Harness h;
  std::vector<HorseData> horses = {horse("One"), horse("Two")};
  horses[0].HorseHistory[0] = race(0);
  horses[1].HorseHistory[0] = race(0);
  write_records("horse.dat", horses);
  write_records("topthree.dat", std::vector<TopThreeData>{line("One,Two", 2)});
  h.type(
      "!T"
      "!C"
      "Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  auto stored = read_records<HorseData>("horse.dat");
  EXPECT_EQ(+stored[0].HorseHistory[0].RaceTime, 0);
  EXPECT_EQ(+stored[1].HorseHistory[0].RaceTime, 851472000);
  EXPECT_EQ(+read_records<TopThreeData>("topthree.dat")[0].Used, 1);

  h.new_session();
  h.type(
      "!A"
      "Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  stored = read_records<HorseData>("horse.dat");
  EXPECT_EQ(+stored[1].HorseHistory[0].RaceTime, 0);
  EXPECT_FALSE(std::filesystem::exists("topthree.dat"));
}

// ? shows the history under the factors and, pressed again, clears rows 12 to 21. The flag is
// module-wide, so the test leaves it off as it found it.
TEST(HorseEditor, HistoryToggle) {
  test::Harness h;
  HorseData raced = horse("Raced");
  raced.HorseHistory[0] = race(0);
  write_records("horse.dat", std::vector<HorseData>{raced});
  write_records("topthree.dat", std::vector<TopThreeData>{line("Raced,Other,Third", 1)});
  h.type("?");
  h.type_when("Raced,Other,Third", "?Q");
  EXPECT_EQ(h.run(HorseFile), -1);
  EXPECT_NE(h.wire().find("25Dec96"), std::string::npos);
  for (int row = 12; row <= 21; ++row) {
    EXPECT_EQ(h.row_text(row), "") << row;
  }
  EXPECT_EQ(h.text_at(6, 18, 5), "Raced");
}

// Shift-Tab and Up go back one field and wrap from the name to Dry; Tab and Enter go on and wrap
// from Dry to the name. Each script ends with ESC in a field it leaves as it was, then Y.
TEST(HorseEditor, FieldEditorWrapsBothWays) {
  struct Case {
    const char* what;
    const char* keys;
    const char* name;
    std::int32_t speed;
    std::int32_t dry;
  };
  const Case cases[] = {
      {"Shift-Tab from the name to Dry, Enter on to the name",
       "\x1b[Z"
       "9\r"
       "Beta\r"
       "\x1b",
       "Beta", 50, 9},
      {"Up from the name to Dry, Tab on to the name",
       "\x1b[A"
       "8\t"
       "Beta\r"
       "\x1b",
       "Beta", 50, 8},
      {"Shift-Tab back one field",
       "\t\t\x1b[Z"
       "77\r"
       "\x1b",
       "Alpha", 77, 70},
      {"Tab all the way round",
       "\t\t\t\t\t\t\t\t"
       "Gamma\r"
       "\x1b",
       "Gamma", 50, 70},
  };
  for (const Case& c : cases) {
    test::Harness h;
    write_stable({"Alpha"});
    h.type(std::string("E") + c.keys + "YQ");
    EXPECT_EQ(h.run(HorseFile), -1) << c.what;
    const auto stored = read_records<HorseData>("horse.dat");
    ASSERT_EQ(stored.size(), 1u) << c.what;
    EXPECT_STREQ(stored[0].Name, c.name) << c.what;
    EXPECT_EQ(+stored[0].Factor_Speed, c.speed) << c.what;
    EXPECT_EQ(+stored[0].Factor_Dry, c.dry) << c.what;
    EXPECT_EQ(+stored[0].Factor_Constitution, 40) << c.what;
    EXPECT_EQ(+stored[0].Factor_Normal, 60) << c.what;
  }
}
