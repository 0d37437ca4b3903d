// horse.dat and player.dat: counting, one record at a time, the on-disk sort in each file's name
// order, the prefix search and the deletion marker.
#include "store/record_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/r250.h"
#include "data_files.h"
#include "store/player_renumbering.h"
#include "store/working_files.h"
#include "support/harness.h"

using namespace game;

namespace {

// Writes horse.dat from scratch, one zero-filled record per name. A name shorter than the field is
// therefore terminated, and a longer one is cut to the field size. An empty list leaves an empty
// file.
void write_horses(const std::vector<std::string>& names) {
  std::FILE* out = std::fopen("horse.dat", "wb");
  for (std::size_t k = 0; k < names.size(); ++k) {
    HorseData horse{};
    std::memcpy(horse.Name, names[k].data(),
                std::min(names[k].size(), sizeof horse.Name));  // 32 long: no terminator
    // The index is the record's identity: names may repeat, so after a sort this number is what
    // tells which input a record came from.
    horse.Factor_Speed = static_cast<std::int32_t>(k);  // follows the record through the sort
    std::fwrite(&horse, sizeof horse, 1, out);
  }
  std::fclose(out);
}

// Writes player.dat with the header as record 0, so names[k] becomes record number k + 1: for
// {"Ann", "Bob"}, Bob is number 2.
void write_players(const std::vector<std::string>& names) {
  std::FILE* out = std::fopen("player.dat", "wb");
  PlayerData header{};
  // The text is exactly 24 characters, so its terminator is not copied; the rest of the name field
  // is already zero.
  std::memcpy(header.Name, "Trottarine 'Lite' v1.0\r\n", 24);
  std::fwrite(&header, sizeof header, 1, out);
  for (std::size_t k = 0; k < names.size(); ++k) {
    PlayerData player{};
    std::memcpy(player.Name, names[k].data(), std::min(names[k].size(), sizeof player.Name));
    player.CashOnHand = static_cast<double>(k);
    std::fwrite(&player, sizeof player, 1, out);
  }
  std::fclose(out);
}

// Reads the names back through the store's own calls, in file order. It belongs inside
// Harness::run, since a failed read ends the session.
std::vector<std::string> horse_names() {
  std::vector<std::string> names;
  const std::int32_t n = HowManyHorses();
  for (std::int32_t k = 0; k < n; ++k) {
    HorseData horse;
    GetHorseRecord(&horse, &k);
    // strnlen stops at the end of the field, because a name that fills it has no terminator to
    // stop at.
    names.emplace_back(horse.Name, strnlen(horse.Name, sizeof horse.Name));
  }
  return names;
}

// Starts at 1 to pass over the header. HowManyPlayers counts the header too, so n is one past the
// last player's number.
std::vector<std::string> player_names() {
  std::vector<std::string> names;
  const auto n = static_cast<std::uint32_t>(HowManyPlayers());
  for (std::uint32_t k = 1; k < n; ++k) {
    PlayerData player;
    LoadPlayerRecord(&player, &k);
    names.emplace_back(player.Name, strnlen(player.Name, sizeof player.Name));
  }
  return names;
}

using test::file_bytes;

}  // namespace

// A horse record takes 190 bytes, so 385 bytes are two whole records and 5 left over, which count
// for nothing. Horses are counted without a header, while three players make a count of 4.
TEST(RecordFiles, CountsWholeRecordsOnly) {
  test::Harness h;
  h.run([] {
    EXPECT_EQ(HowManyHorses(), 0) << "a missing horse.dat counts none, without an error";
    EXPECT_EQ(HowManyPlayers(), 0);
    write_horses({"A", "B"});
    std::FILE* out = std::fopen("horse.dat", "ab");
    std::fputs("12345", out);  // 385 bytes
    std::fclose(out);
    EXPECT_EQ(HowManyHorses(), 2);
    write_players({"x", "y", "z"});
    EXPECT_EQ(HowManyPlayers(), 4);
  });
}

// Horse indexes start at 0, so 1 is "Second"; player numbers start after the header, so 2 is
// "Bob". Reading all the names and the count again afterwards shows that a write replaces its
// record and neither shifts nor adds any.
TEST(RecordFiles, ReadsAndWritesOneRecordInPlace) {
  test::Harness h;
  h.run([] {
    write_horses({"First", "Second", "Third"});
    HorseData horse;
    std::int32_t index = 1;
    GetHorseRecord(&horse, &index);
    EXPECT_STREQ(horse.Name, "Second");
    std::strcpy(horse.Name, "Changed");
    PutHorseRecord(&horse, &index);
    EXPECT_EQ(horse_names(), (std::vector<std::string>{"First", "Changed", "Third"}));

    write_players({"Ann", "Bob"});
    PlayerData player;
    std::uint32_t number = 2;
    LoadPlayerRecord(&player, &number);
    EXPECT_STREQ(player.Name, "Bob");
    player.CashOnHand = 77.5;
    SavePlayerRecord(&player, &number);
    LoadPlayerRecord(&player, &number);
    EXPECT_EQ(player.CashOnHand, 77.5);
    EXPECT_EQ(HowManyPlayers(), 3);
  });
}

// Each operation must end the session with its own exit code: 4 for a failed read, 5 for a failed
// open, 6 for a failed seek. The message on screen names the function that failed.
TEST(RecordFiles, FailuresEndTheSessionWithTheirCodes) {
  struct Case {
    const char* line;
    int code;
    // A plain function pointer, so the lambdas in the table capture nothing and each sets up its
    // own record and index.
    void (*operation)();
  };
  const Case cases[] = {
      {"Function GetHorseRecord was unable to read from the file", 4,
       [] {
         HorseData horse;
         // Three horses have indexes 0 to 2. Seeking to the end of a file is allowed, so the
         // failure shows up at the read.
         std::int32_t index = 3;  // at the count
         GetHorseRecord(&horse, &index);
       }},
      {"Seek error in Function GetHorseRecord with file", 6,
       [] {
         // A negative index gives an offset before the start of the file, which the seek itself
         // refuses, so no read is tried.
         HorseData horse;
         std::int32_t index = -1;
         GetHorseRecord(&horse, &index);
       }},
      {"Function LoadPlayerRecord was unable to open the file", 5,
       [] {
         PlayerData player;
         std::uint32_t number = 1;
         std::remove("player.dat");
         LoadPlayerRecord(&player, &number);
       }},
      {"Function SavePlayerRecord was unable to open the file", 5,
       [] {
         PlayerData player{};
         std::uint32_t number = 1;
         std::remove("player.dat");
         SavePlayerRecord(&player, &number);
       }},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, so the session ended by one case and its screen text cannot
    // affect the next.
    test::Harness h;
    write_horses({"A", "B", "C"});
    EXPECT_EQ(h.run(c.operation), c.code) << c.line;
    EXPECT_TRUE(h.screen_shows(c.line)) << h.screen_dump();
    // The failed operation let go of its file before reporting.
    EXPECT_EQ(h.run([] { EXPECT_EQ(HowManyHorses(), 3); }), -1);
  }
}

// Horses sort without regard to letter case, players by byte value. That is why "apple" comes
// before "Banana" among the horses but after "Zed" among the players. Deleted entries come first
// in both lists here, as '*' has a lower code than digits and letters.
TEST(RecordFiles, SortsEachFileInItsOwnNameOrder) {
  test::Harness h;
  h.run([] {
    write_horses({"cherry", "Banana", "apple", "*DELETED*", "7 Seas"});
    SortHorseData();
    EXPECT_EQ(horse_names(),
              (std::vector<std::string>{"*DELETED*", "7 Seas", "apple", "Banana", "cherry"}));

    write_players({"cherry", "Banana", "apple", "Zed", "*DELETED*"});
    // The header begins with 'T', so if it took part in the sort it would land between "Banana"
    // and "Zed".
    const std::string header = file_bytes("player.dat").substr(0, 57);
    SortPlayerData();
    EXPECT_EQ(player_names(),
              (std::vector<std::string>{"*DELETED*", "Banana", "Zed", "apple", "cherry"}));
    EXPECT_EQ(file_bytes("player.dat").substr(0, 57), header)
        << "the header record keeps its place";
  });
}

// The smallest range a sort can get: horses 0 to 0, players 1 to 1 behind the header. The bytes
// are compared, not just the names, so a change to another field would show as well.
TEST(RecordFiles, SortOfOneRecordLeavesTheFileAsItWas) {
  test::Harness h;
  h.run([] {
    write_horses({"Lonely"});
    const std::string before = file_bytes("horse.dat");
    SortHorseData();
    EXPECT_EQ(file_bytes("horse.dat"), before);
    write_players({"Solo"});
    const std::string players = file_bytes("player.dat");
    SortPlayerData();
    EXPECT_EQ(file_bytes("player.dat"), players);
  });
}

TEST(RecordFiles, SortKeepsEveryRecordWhole) {
  test::Harness h;
  h.run([] {
    // Random names with many repeats and a few that fill the whole name field without a terminator.
    r250_init(2024);
    std::vector<std::string> names;
    // A fixed seed gives the same 300 names on every run. Every fiftieth one is 32 equal letters,
    // for example k = 50 gives 'y' (50 % 26 = 24), so a comparison or copy that relied on a
    // terminator would run past the field.
    for (int k = 0; k < 300; ++k) {
      std::string name(1 + r250n(4), 'a');
      for (char& c : name) {
        c = static_cast<char>((r250n(2) ? 'a' : 'A') + r250n(3));
      }
      if (k % 50 == 0) {
        name = std::string(32, static_cast<char>('a' + k % 26));
      }
      names.push_back(name);
    }
    write_horses(names);
    SortHorseData();
    std::vector<std::string> sorted = horse_names();
    // A failed ASSERT leaves only this lambda, not the test. It has to come first, as the checks
    // below assume equal lengths.
    ASSERT_EQ(sorted.size(), names.size());
    // The predicate is true only for strictly smaller names, so neighbours that differ in case
    // alone are accepted in either order.
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const std::string& a, const std::string& b) {
                                 return strncasecmp(a.c_str(), b.c_str(), 32) < 0;
                               }));
    // Every record arrived whole: its name still goes with its own factor.
    std::vector<bool> seen(names.size(), false);
    const std::int32_t n = HowManyHorses();
    for (std::int32_t k = 0; k < n; ++k) {
      HorseData horse;
      GetHorseRecord(&horse, &k);
      const auto original = static_cast<std::size_t>(horse.Factor_Speed);
      ASSERT_LT(original, names.size());
      EXPECT_FALSE(seen[original]);
      seen[original] = true;
      EXPECT_EQ(std::string(horse.Name, strnlen(horse.Name, 32)), names[original]);
    }
  });
}

namespace {

// The record-by-record quicksort exactly as it works on the file (pivot in the middle, both parts
// sorted by recursion, left first), done on the records in memory: the order it leaves equal names
// in is the order the file must have after a sort.
template <typename Record>
void reference_sort(std::vector<Record>& records, long left, long right, bool ignore_case) {
  // Compares at most the whole name field and stops early at a common terminator. Bytes are taken
  // as unsigned, so codes above 127 sort after the letters, and tolower gets a value in its valid
  // range.
  const auto compare = [ignore_case](const char* a, const char* b) {
    for (std::size_t k = 0; k < sizeof(Record::Name); ++k) {
      const int ca = ignore_case ? std::tolower(static_cast<unsigned char>(a[k]))
                                 : static_cast<unsigned char>(a[k]);
      const int cb = ignore_case ? std::tolower(static_cast<unsigned char>(b[k]))
                                 : static_cast<unsigned char>(b[k]);
      if (ca != cb || ca == 0) {
        return ca - cb;
      }
    }
    return 0;
  };
  long i = left;
  long j = right;
  char pivot[sizeof(Record::Name)];
  // The pivot name is copied because the swaps below may move the record it came from.
  std::memcpy(pivot, records[static_cast<std::size_t>((left + right) / 2)].Name, sizeof pivot);
  do {
    // Both scans stop at a name equal to the pivot, so equal names are swapped too. Three equal
    // records 1, 2, 3 come out as 3, 2, 1: the ends swap, then the middle one swaps with itself.
    // The sort is not stable, so this exact stepping has to be kept for the bytes to match.
    while (compare(records[static_cast<std::size_t>(i)].Name, pivot) < 0 && i < right) {
      ++i;
    }
    while (compare(records[static_cast<std::size_t>(j)].Name, pivot) > 0 && j > left) {
      --j;
    }
    // Equality must be included: when i and j meet on one record, both have to step past it, or
    // the outer loop would never end.
    if (i <= j) {
      std::swap(records[static_cast<std::size_t>(i)], records[static_cast<std::size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  // Here j < i, and a record left between the two equals the pivot and is already in place. Parts
  // of fewer than two records are skipped, which ends the recursion.
  if (left < j) {
    reference_sort(records, left, j, ignore_case);
  }
  if (i < right) {
    reference_sort(records, i, right, ignore_case);
  }
}

// Gives the records as the file holds them, one after another with nothing between, for comparison
// with the raw file contents.
template <typename Record>
std::string bytes_of(const std::vector<Record>& records) {
  return {reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record)};
}

// A name from a small choice of letters, so that equal names (in either sense of case) are many.
std::string crowded_name() {
  // Draws from the shared r250 generator, so the names depend on the seed set before and on every
  // draw made since.
  std::string name(1 + r250n(3), 'a');
  for (char& c : name) {
    c = static_cast<char>((r250n(2) ? 'a' : 'A') + r250n(3));
  }
  return name;
}

}  // namespace

// Files larger than the block cache, with records across block boundaries and many equal names,
// come out of the sort byte for byte as the record-by-record sort leaves them: sorted in a copy,
// and sorted in place when there is no room for the copy.
TEST(RecordFiles, SortLeavesTheBytesOfTheRecordByRecordSort) {
  test::Harness h;
  for (const bool has_room : {true, false}) {
    SCOPED_TRACE(has_room ? "in a copy" : "in place");
    test::FaultPlan plan([has_room](door::FileStep step, const std::string& path) {
      // Only opening a ".tmp" file for writing is refused, as if the disk were full. The data file
      // itself stays writable, which the sort in place needs.
      const bool is_scratch = path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0;
      return !has_room && is_scratch && step == door::FileStep::OpenToWrite
                 ? door::FileFault::NoSpace
                 : door::FileFault::None;
    });
    // Seeding again in each pass gives both ways of sorting the same names.
    r250_init(77);
    // 7000 players and the header make 7001 * 57 = 399,057 bytes; the 2000 horses below make
    // 380,000.
    std::vector<std::string> names(7000);
    std::generate(names.begin(), names.end(), crowded_name);
    h.run([&] {
      write_players(names);
      auto players = test::read_records<PlayerData>("player.dat");
      // The expected order is worked out from the file as read before the sort. The range starts
      // at 1 to leave the header alone; the horses below start at 0.
      reference_sort(players, 1, static_cast<long>(players.size()) - 1, false);
      SortPlayerData();
      // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
      EXPECT_TRUE(file_bytes("player.dat") == bytes_of(players));
      names.resize(2000);
      write_horses(names);
      auto horses = test::read_records<HorseData>("horse.dat");
      reference_sort(horses, 0, static_cast<long>(horses.size()) - 1, true);
      SortHorseData();
      EXPECT_TRUE(file_bytes("horse.dat") == bytes_of(horses));
    });
    // Whichever way the sort went, its scratch file must be gone afterwards.
    EXPECT_FALSE(std::filesystem::exists("player.dat.tmp"));
    EXPECT_FALSE(std::filesystem::exists("horse.dat.tmp"));
  }
}

TEST(RecordFiles, FindsTheFirstRecordBeginningWithTheText) {
  test::Harness h;
  h.run([] {
    write_horses({"Silver", "Star Dust", "Stormy"});
    struct Case {
      const char* search;
      int found;
      std::int32_t index;
    };
    // The search text is a prefix and letter case is ignored. "ST" fits records 1 and 2 and the
    // first wins; an empty text fits the first record. "Silvers" is longer than the stored
    // "Silver" and finds nothing, which leaves the index at the count, 3.
    const Case cases[] = {{"ST", 1, 1},     {"storm", 1, 2},   {"", 1, 0},
                          {"Silver", 1, 0}, {"Silvers", 0, 3}, {"Q", 0, 3}};
    for (const Case& c : cases) {
      HorseData horse;
      // 99 lies outside the file, so the right answers show that the index is only a result and
      // not a place to start from.
      std::int32_t index = 99;
      EXPECT_EQ(FindRecord(c.search, &horse, &index, HowManyHorses()), c.found) << c.search;
      EXPECT_EQ(index, c.index) << c.search;
    }
    write_players({"adam", "Zed", "Zelda"});
    PlayerData player;
    std::uint32_t number = 0;
    EXPECT_EQ(FindPlayerRecord("ZE", &player, &number, HowManyPlayers()), 1);
    EXPECT_EQ(number, 2u);
    // number still holds 2 from the search before, yet the answer is 1: each search begins at the
    // first player.
    EXPECT_EQ(FindPlayerRecord("", &player, &number, HowManyPlayers()), 1);
    EXPECT_EQ(number, 1u) << "the header record is never searched";
    EXPECT_EQ(FindPlayerRecord("nobody", &player, &number, HowManyPlayers()), 0);
    // Nothing found leaves the count, which includes the header: three players give 4.
    EXPECT_EQ(number, 4u);
  });
}

// The whole name has to equal the marker, asterisks included; beginning with it is not enough.
TEST(RecordFiles, DeletedMarkerIgnoresCase) {
  EXPECT_TRUE(is_deleted_name("*DELETED*"));
  EXPECT_TRUE(is_deleted_name("*deleted*"));
  EXPECT_FALSE(is_deleted_name("*DELETED*x"));
  EXPECT_FALSE(is_deleted_name("DELETED"));
  EXPECT_FALSE(is_deleted_name(""));
}

// One update is one hold: a change that declines leaves the record as it was on disk, even when it
// scribbled on its copy first; a record past the end is a read failure under the caller's name.
TEST(RecordFiles, UpdateWritesBackOnlyWhatTheChangeKeeps) {
  test::Harness h;
  write_horses({"First", "Second"});
  const std::string before = file_bytes("horse.dat");
  h.run([] {
    // update_horse returns what the change function returned, and false means that the altered
    // copy is thrown away.
    EXPECT_FALSE(update_horse(
        1,
        [](HorseData& horse) {
          std::strcpy(horse.Name, "Scribbled");
          return false;
        },
        "SaveHorseHistory"));
  });
  EXPECT_EQ(file_bytes("horse.dat"), before);
  h.run([] {
    EXPECT_TRUE(update_horse(
        1,
        [](HorseData& horse) {
          horse.Factor_Dry = 99;
          return true;
        },
        "SaveHorseHistory"));
    std::int32_t index = 1;
    HorseData horse;
    GetHorseRecord(&horse, &index);
    EXPECT_EQ(+horse.Factor_Dry, 99);
    EXPECT_STREQ(horse.Name, "Second");
  });
  EXPECT_EQ(h.run([] {
    // Index 2 equals the count, so the read fails with code 4 before there is a record to change,
    // although this change would have been kept.
    update_horse(
        2, [](HorseData&) { return true; }, "SaveHorseHistory");
  }),
            4);
  EXPECT_TRUE(h.screen_shows("Function SaveHorseHistory was unable to read from the file"));
}

// Releasing a top-three line: what the file holds decides, and a file that cannot be reached is
// reported only by the caller that must reach it (the race), never by the horse editor, whose
// history entries go whatever happens to their lines.
TEST(RecordFiles, TopThreeReleaseReachesTheLineOrLeavesItAlone) {
  // Builds the contents of a topthree.dat with one line per use count. The lines differ in nothing
  // but Used, so comparing whole files also shows that no other field or line was touched.
  const auto lines = [](std::initializer_list<int> used) {
    std::string bytes;
    for (int u : used) {
      TopThreeData line{};
      std::strcpy(line.TopThreeFinishers, "A,B,C");
      line.Used = static_cast<std::uint8_t>(u);
      bytes.append(reinterpret_cast<const char*>(&line), sizeof line);
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string before;  // "" = no topthree.dat
    std::uint32_t line;
    std::string after;
  };
  const Case cases[] = {
      {"one reference fewer", lines({2, 3}), 1, lines({2, 2})},
      {"a free line stays free", lines({0}), 0, lines({0})},
      {"a line past the end", lines({1}), 5, lines({1})},
      {"no file at all", "", 0, ""},
  };
  for (const Case& c : cases) {
    // Both settings must give the same result here: a free line, a line that does not exist and a
    // missing file are no failures, even for a caller that must reach the file.
    for (bool must_reach : {true, false}) {
      test::Harness h;
      if (!c.before.empty()) {
        test::write_file("topthree.dat", c.before);
      }
      EXPECT_EQ(h.run([&] { release_top_three_line(c.line, "SaveHorseHistory", must_reach); }), -1)
          << c.what;
      EXPECT_EQ(file_bytes("topthree.dat"), c.after) << c.what;
    }
  }
  for (bool must_reach : {true, false}) {
    test::Harness h;
    test::write_file("topthree.dat", lines({4}));
    // The file has to be written before the holder takes it. The holder never lets go, so the
    // release gives up: with must_reach the session ends with code 5, without it the call just
    // returns. The count stays 4 either way.
    test::Holder holder("topthree.dat", test::Release::Never);
    EXPECT_EQ(h.run([&] { release_top_three_line(0, "DeleteHorseHistory", must_reach); }),
              must_reach ? 5 : -1);
    EXPECT_EQ(file_bytes("topthree.dat"), lines({4}));
  }
}

// A file of one record is loaded only whole, and says why not otherwise; storing replaces it whole.
TEST(RecordFiles, OneRecordFilesAreLoadedOnlyWhole) {
  test::Harness h;
  // Taking the array by reference keeps its size, so sizeof out is the 8 bytes of the record and
  // not the size of a pointer.
  const auto load = [&h](char(&out)[8]) {
    LoadResult result = LoadResult::Missing;
    h.run([&] { result = load_record_file("one.rec", out, sizeof out); });
    return result;
  };
  char record[8] = "";
  EXPECT_EQ(load(record), LoadResult::Missing);
  // Five bytes where eight are wanted: the file is there, but it is not a whole record.
  test::write_file("one.rec", "short");
  EXPECT_EQ(load(record), LoadResult::Short);
  // The seven digits and their terminator make the 8 bytes, so the record can be compared as a
  // string after loading. The five bytes stored before are replaced.
  h.run([] { store_record_file("one.rec", "1234567", 8, "save_race_progress"); });
  EXPECT_EQ(load(record), LoadResult::Loaded);
  EXPECT_STREQ(record, "1234567");
  {
    test::Holder holder("one.rec", test::Release::Never);
    // A file held by someone else is reported as a result of its own, so the caller can tell it
    // from a missing one.
    EXPECT_EQ(load(record), LoadResult::Unreachable);
  }
  // Storing has no result to return: a file that cannot be created, here for want of its
  // directory, ends the session with code 5 under the name the caller passed in.
  EXPECT_EQ(h.run([] { store_record_file("no_dir/one.rec", "x", 1, "save_race_progress"); }), 5);
  EXPECT_TRUE(h.screen_shows("Function save_race_progress was unable to open the file"));
}
