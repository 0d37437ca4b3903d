// Reading the horse fields of a bet: numbers, lists and "ALL".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "betting/bet_entry.h"

using namespace game;

namespace {

// Marked positions as 1-based numbers, "3,5".
std::string numbers(const std::uint8_t* marks) {
  std::string text;
  for (int p = 0; p < 12; ++p) {
    if (marks[p] != 0) {
      text += (text.empty() ? "" : ",") + std::to_string(p + 1);
    }
  }
  return text;
}

}  // namespace

TEST(BetEntry, HorseFieldTokens) {
  struct Case {
    const char* text;
    HorseField rule;
    const char* selected;
  };
  const HorseField list8_first3{true, 8, 2, -1};
  const HorseField list8_first1{true, 8, 0, -1};
  const HorseField single9_first1{false, 9, 0, -1};
  const Case cases[] = {
      {"ALL", list8_first3, "1,2,4,5,6,7,8"},
      {"all", list8_first3, "1,2,4,5,6,7,8"},
      {"aLlL", list8_first3, "1,2,4,5,6,7,8"},
      {"3,3,12", list8_first1, "3"},
      {"2 5,7", list8_first1, "2,5,7"},
      {"2,,5  ", list8_first1, "2,5"},
      {"1,2", list8_first1, "2"},        // the first horse is never its own second
      {"123,ALA,4", list8_first1, "4"},  // long tokens other than ALL are ignored
      {"A,L,0", list8_first1, ""},
      {"9", list8_first1, ""},
      {"12", single9_first1, ""},
      {"0", single9_first1, ""},
      {" 9", single9_first1, "9"},
      {"1", single9_first1, ""},
      {"", single9_first1, ""},
      {"L", single9_first1, ""},
      // A daily double's second leg is another race: any horse of its field, also the same number.
      {"1", {false, 10, -1, -1}, "1"},
      {"ALL", {true, 10, -1, -1}, "1,2,3,4,5,6,7,8,9,10"},
      {"11", {false, 10, -1, -1}, ""},
      // A trifecta wheel with the single second horse 4: a number cannot name it, ALL keeps it.
      {"4,5", {true, 8, 0, 3}, "5"},
      {"ALL", {true, 8, 0, 3}, "2,3,4,5,6,7,8"},
      // A single trifecta's third is neither the first nor the second horse.
      {"4", {false, 8, 0, 3}, ""},
      {"6", {false, 8, 0, 3}, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint8_t marks[12] = {};
    const std::uint8_t count = select_horses(c.text, c.rule, marks);
    EXPECT_EQ(numbers(marks), c.selected);
    const std::string selected = c.selected;
    const auto expected =
        selected.empty() ? 0 : std::count(selected.begin(), selected.end(), ',') + 1;
    EXPECT_EQ(count, expected);
  }
}
