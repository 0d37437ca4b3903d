// The hub's merge against a plain sort: many boards of different sizes (some empty), net worths
// drawn from a few values so that ties on money and on names are common, and every board's ranks
// read back in its own order. Also the players a board's player.dat yields for a week.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "door.h"
#include "league_fixture.h"
#include "league_run.h"
#include "player_scores.h"
#include "week_merge.h"

using namespace league;
using namespace league_test;

namespace {

// Builds score packets for many boards, merges them with WeekMerge and compares the result with a
// reference list of Row sorted by std::sort. check_merge holds the comparison: rank n must be the
// entry at index n - 1 of that list. Other tests feed the merge files that are missing, unreadable
// or damaged part way, and check what is still ranked and what is reported. One test covers the
// step before merging, where read_board_scores turns a player file into entries.
struct Row {
  std::int64_t cents;
  std::string name;
  FtnAddress board;
};

// The order the merge must reproduce: more money first, then the name without regard to case, then
// the board address, and the exact name last. With equal money, "Ann" on 21:1/205 comes before
// "ann" on 21:1/207, because the folded names tie and the board decides.
bool row_before(const Row& a, const Row& b) {
  if (a.cents != b.cents) {
    return a.cents > b.cents;
  }
  if (const int f = compare_folded(a.name, b.name); f != 0) {
    return f < 0;
  }
  return a.board != b.board ? a.board < b.board : a.name < b.name;
}

void check_merge(const std::vector<BoardRun>& runs, const std::vector<Row>& all,
                 const fs::path& dir, std::size_t slices) {
  // Expects all to be sorted by row_before already and to hold at least ten rows, since the top
  // ten is compared with its first ten.
  WeekMerge merge(runs, dir / "ranks.tmp", slices);
  ASSERT_TRUE(merge.run());
  EXPECT_TRUE(merge.problems().empty());
  EXPECT_EQ(merge.totals().players, all.size());
  std::size_t non_empty = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::vector<std::uint32_t> ranks;
    merge.for_each_own(static_cast<int>(r),
                       [&](std::uint32_t rank, std::int64_t cents, std::string_view name) {
                         // These two guard the index below. A failure leaves only the lambda, so
                         // the walk over the board's entries goes on.
                         ASSERT_GE(rank, 1u);
                         ASSERT_LE(rank, all.size());
                         const Row& row = all[rank - 1];
                         EXPECT_EQ(row.cents, cents);
                         EXPECT_EQ(row.name, name);
                         EXPECT_EQ(row.board, runs[r].address);
                         ranks.push_back(rank);
                       });
    // A board's own entries come back in its own order, best first, so their ranks must never
    // fall.
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    non_empty += ranks.empty() ? 0 : 1;
  }
  // A board that sent an empty packet is merged without a problem but is not counted among the
  // boards.
  EXPECT_EQ(merge.totals().boards, non_empty);
  ASSERT_EQ(merge.totals().top.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(merge.totals().top[k].name, all[k].name);
    EXPECT_EQ(merge.totals().top[k].board, all[k].board);
  }
}

}  // namespace

TEST(LeagueMerge, RanksEveryEntryAsAPlainSortWould) {
  League scratch(0);
  // The fixed seed gives the same boards and scores on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const char* names[] = {"ann", "Ann", "ANN", "bo", "Bo", "cy", "dee", "Eve", "fin", "gus"};
  std::vector<BoardRun> runs;
  std::vector<Row> all;
  const SecretKey key = *load_key_file(scratch.hub().dir / "secret.key", nullptr);
  for (int b = 0; b < 37; ++b) {
    // 7 and 37 share no factor, so the 37 addresses are distinct but out of order: b = 1 gives
    // 207, b = 5 gives 235, b = 6 gives 205. A merge that broke ties by run index instead of
    // address would fail.
    const FtnAddress address{21, 1, static_cast<std::uint16_t>(200 + (b * 7) % 37)};
    std::vector<ScoreEntry> entries;
    // Every fifth board is empty by design, eight of the 37; the others hold up to 59 entries
    // before duplicates are dropped.
    const int count = b % 5 == 0 ? 0 : static_cast<int>(random() % 60);
    for (int k = 0; k < count; ++k) {
      // Eight money values from -5000 to 12500 cents and 40 possible names, so ties within a board
      // and between boards are frequent, and debts are covered too.
      entries.push_back({static_cast<std::int64_t>(random() % 8) * 2500 - 5000,
                         std::string(names[random() % 10]) + std::to_string(random() % 4)});
    }
    // Packets carry entries in ranking order, and the merge relies on each run being sorted.
    std::sort(entries.begin(), entries.end(), [](const ScoreEntry& x, const ScoreEntry& y) {
      return compare_scores(x.cents, x.name, y.cents, y.name) < 0;
    });
    // Sorting puts a name drawn twice with the same money side by side, and a packet may not hold
    // such a pair. The same name with other money can remain when other entries lie between.
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const ScoreEntry& x, const ScoreEntry& y) { return x.name == y.name; }),
        entries.end());
    const PacketHeader header{
        PacketKind::Scores, address, {21, 1, 100}, {2024, 1, 7}, 1, 0, "T", ""};
    const fs::path file = scratch.root() / ("run" + std::to_string(b) + ".tlg");
    spit(file, scores_packet(header, entries, key));
    runs.push_back({address, "Board " + std::to_string(b), file});
    // Filled after the duplicates are gone, so the reference list holds exactly what the packets
    // hold.
    for (const ScoreEntry& e : entries) {
      all.push_back({e.cents, e.name, address});
    }
  }
  std::sort(all.begin(), all.end(), row_before);

  // One slice, and the standings cut into several slices merged side by side: the same ranks.
  for (const std::size_t slices : {1, 2, 5, 9}) {
    SCOPED_TRACE(slices);
    check_merge(runs, all, scratch.root(), slices);
  }
}

TEST(LeagueMerge, AnUnreadableRunIsLeftOutAndNamed) {
  League scratch(0);
  spit(scratch.root() / "broken.tlg",
       "not a packet at all, not at all, not at all, no. " + std::string(100, 'x'));
  WeekMerge merge({{{21, 1, 5}, "Broken", scratch.root() / "broken.tlg"},
                   {{21, 1, 6}, "Missing", scratch.root() / "missing.tlg"}},
                  scratch.root() / "ranks.tmp");
  // Bad files do not make the run fail: each adds one problem, and the merge finishes with no
  // players.
  EXPECT_TRUE(merge.run());
  EXPECT_EQ(merge.problems().size(), 2u);
  EXPECT_EQ(merge.totals().players, 0u);
  EXPECT_EQ(merge.run_of({21, 1, 5}), -1);
}

TEST(LeagueBoardScores, PlayersOfTheWeekFromPlayerDat) {
  League board(0);
  const fs::path dir = board.hub().dir;
  // Ann's 1500 less 200 gives the 130000 cents expected below. Last Week and Next Monday fall
  // outside the week, and the deleted record is skipped.
  write_players(dir, {{"Ann", 1500.0, 200.0},
                      {"Last Week", 5000.0, 0.0, kWednesday - kWeekS},
                      {"*deleted*", 9000.0},
                      {"Bea", 1000.004},
                      {"Ann", 9999.0},  // a dead copy: login always finds the first Ann
                      {"Cy", std::nan(""), 0.0},
                      {"Next Monday", 100.0, 0.0, 1705276800}});
  BoardScores scores;
  BoardScores none;
  // The player file is read inside the door's set-up, so the results are declared outside and
  // filled by reference.
  door::run_without_caller([&] {
    scores = read_board_scores(dir, {2024, 1, 7});
    none = read_board_scores(dir / "nowhere", {2024, 1, 7});
  });
  ASSERT_TRUE(scores.is_read) << scores.error;
  ASSERT_EQ(scores.entries.size(), 2u);
  EXPECT_EQ(scores.entries[0].name_view(), "Ann");
  EXPECT_EQ(scores.entries[0].cents, 130000);
  EXPECT_EQ(scores.entries[1].name_view(), "Bea");
  EXPECT_EQ(scores.entries[1].cents, 100000) << "rounded to the cent";
  // Only the record with unusable money is counted here; those dropped for their date, deletion or
  // a repeated name are not.
  EXPECT_EQ(scores.left_out, 1) << "the player whose money is not a number";
  // No player.dat yet: a board without players, not an error.
  EXPECT_TRUE(none.is_read);
  EXPECT_TRUE(none.entries.empty());
}

// A run whose entries break off part way (a spool file damaged on disk) ranks what comes before
// the damage and says where, whether merged in one slice or several.
TEST(LeagueMerge, ARunDamagedPartWayRanksWhatCameBefore) {
  League scratch(0);
  const SecretKey key = *load_key_file(scratch.hub().dir / "secret.key", nullptr);
  const PacketHeader header{
      PacketKind::Scores, {21, 1, 7}, {21, 1, 100}, {2024, 1, 7}, 1, 0, "T", ""};
  std::vector<ScoreEntry> entries;
  for (int k = 0; k < 40; ++k) {
    // Money falls by 10 cents each time, from 10000 to 9610, so the entries are in packet order
    // without sorting.
    entries.push_back({10000 - k * 10, "P" + std::to_string(100 + k)});
  }
  std::string packet = scores_packet(header, entries, key);
  // P109 belongs to k = 9, so nine whole entries, P100 to P108, come before the damage.
  const std::size_t tenth = packet.find("P109") - 1;  // the length byte of the tenth name
  // Changed after signing, as damage on disk would be: the length of the name becomes 0, which no
  // longer describes an entry.
  packet[tenth] = 0;
  spit(scratch.root() / "damaged.tlg", packet);
  spit(scratch.root() / "good.tlg",
       scores_packet({PacketKind::Scores, {21, 1, 8}, {21, 1, 100}, {2024, 1, 7}, 1, 0, "T", ""},
                     entries, key));
  for (const std::size_t slices : {1, 3}) {
    WeekMerge merge({{{21, 1, 7}, "Damaged", scratch.root() / "damaged.tlg"},
                     {{21, 1, 8}, "Good", scratch.root() / "good.tlg"}},
                    scratch.root() / "ranks.tmp", slices);
    ASSERT_TRUE(merge.run());
    ASSERT_EQ(merge.problems().size(), 1u) << slices;
    EXPECT_NE(merge.problems()[0].find("damaged entry"), std::string::npos);
    EXPECT_EQ(merge.ranked(0), 9u) << slices;
    EXPECT_EQ(merge.ranked(1), 40u);
    // Nine from the damaged run plus all 40 of the good one; the damage costs the other board
    // nothing.
    EXPECT_EQ(merge.totals().players, 49u);
  }
}
