// The generated track table: its size, its two long jumps, and that a horse can always go on.
#include "race/track_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

using namespace game;

namespace {

bool is_none(const screen_cell& c) {
  return c.row == 0 && c.column == 0;
}

bool has_candidate(int row, int column) {
  for (const screen_cell& c : desired_cell[row][column]) {
    if (!is_none(c)) {
      return true;
    }
  }
  return false;
}

TEST(TrackMap, HasSixHundredNinetyNineTrackCells) {
  int cells = 0;
  for (int row = 0; row < kTrackRows; ++row) {
    for (int column = 0; column < kTrackCols; ++column) {
      cells += has_candidate(row, column) ? 1 : 0;
    }
  }
  EXPECT_EQ(cells, 699);
  EXPECT_FALSE(has_candidate(0, 0));
  EXPECT_FALSE(has_candidate(8, 15)) << "the infield holds no track cells";
}

TEST(TrackMap, EveryCandidateIsANeighbourExceptTheTwoLongJumps) {
  std::vector<std::pair<int, int>> far;  // (row, column) of each candidate that is not a neighbour
  for (int row = 0; row < kTrackRows; ++row) {
    for (int column = 0; column < kTrackCols; ++column) {
      for (int choice = 0; choice < 3; ++choice) {
        const screen_cell& c = desired_cell[row][column][choice];
        if (is_none(c)) {
          continue;
        }
        ASSERT_TRUE(c.row >= 0 && c.row < kTrackRows && c.column >= 0 && c.column < kTrackCols);
        if (std::abs(c.row - row) > 1 || std::abs(c.column - column) > 1) {
          far.emplace_back(row * 100 + column, choice);
        }
      }
    }
  }
  const std::vector<std::pair<int, int>> expected = {{2 * 100 + 10, 2}, {4 * 100 + 27, 1}};
  EXPECT_EQ(far, expected);
  EXPECT_EQ(desired_cell[4][27][1].row, 2);
  EXPECT_EQ(desired_cell[4][27][1].column, 26);
  EXPECT_EQ(desired_cell[2][10][2].row, 0);
  EXPECT_EQ(desired_cell[2][10][2].column, 9);
}

TEST(TrackMap, SpotChecksOfEachChoice) {
  struct Case {
    int row, column, choice, to_row, to_column;
  };
  const Case cases[] = {
      {12, 1, 0, 12, 2},    // bottom rail, east along the rail
      {13, 1, 0, 12, 2},    // diagonally in towards the rail
      {16, 28, 0, 15, 28},  // the right-hand rail runs north
      {16, 29, 0, 15, 28},  // diagonally in towards that rail
      {0, 4, 0, 1, 3},      // top-left corner turns south
      {15, 37, 1, 15, 37},  // the one entry that points at its own cell
  };
  for (const Case& c : cases) {
    const screen_cell& got = desired_cell[c.row][c.column][c.choice];
    EXPECT_EQ(got.row, c.to_row) << c.row << "," << c.column << " choice " << c.choice;
    EXPECT_EQ(got.column, c.to_column) << c.row << "," << c.column << " choice " << c.choice;
  }
}

// From every starting gate, every reachable cell has a way on: no horse can be stranded.
TEST(TrackMap, NoReachableCellIsADeadEnd) {
  std::vector<std::pair<int, int>> todo;
  for (int slot = 0; slot < 12; ++slot) {
    todo.emplace_back(16, 28 + slot);
    todo.emplace_back(20, 28 + slot);
    for (int column : {13, 9, 5, 1}) {
      todo.emplace_back(12 + slot, column);
    }
  }
  std::set<std::pair<int, int>> seen(todo.begin(), todo.end());
  while (!todo.empty()) {
    const auto [row, column] = todo.back();
    todo.pop_back();
    ASSERT_TRUE(has_candidate(row, column)) << "dead end at " << row << "," << column;
    for (const screen_cell& c : desired_cell[row][column]) {
      if (!is_none(c) && seen.emplace(c.row, c.column).second) {
        todo.emplace_back(c.row, c.column);
      }
    }
  }
  EXPECT_GT(seen.size(), 690u);
}

}  // namespace
