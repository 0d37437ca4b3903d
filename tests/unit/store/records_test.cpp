// The record layouts are pinned by static_asserts; this checks the tables that go with them.
#include <gtest/gtest.h>

#include <cstring>

#include "store/state.h"

using namespace game;

TEST(Records, JockeyNamesFitTheirTable) {
  for (const auto& name : Jockeys) {
    EXPECT_LE(std::strlen(name), 11u);
    EXPECT_EQ(name[1], '.');
    EXPECT_EQ(name[2], ' ');
  }
}

TEST(Records, TicketCodesAreSevenCharacters) {
  for (const auto& code : sz_TType) {
    EXPECT_EQ(std::strlen(code), 7u);
  }
}
