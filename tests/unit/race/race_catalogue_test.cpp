// The recorded race catalogue: seeded days played again must give, race by race, the card, the
// crowd's pools, the order of finish with margins and finishing times, and the payoff prices that
// were recorded. A change to any random draw or rule of the race, the crowd or the prices shows up
// here as the first line that differs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/race_catalogue.h"

TEST(RaceCatalogue, SeededDaysPlayAsRecorded) {
  std::ifstream in(TROTT_RACE_CATALOGUE, std::ios::binary);
  ASSERT_TRUE(in) << "no recorded catalogue at " << TROTT_RACE_CATALOGUE;
  std::ostringstream recorded;
  recorded << in.rdbuf();
  const std::string difference =
      test::first_catalogue_difference(recorded.str(), test::record_race_catalogue());
  if (!difference.empty()) {
    ADD_FAILURE() << "The seeded days no longer play as recorded in " << TROTT_RACE_CATALOGUE
                  << ":\n"
                  << difference
                  << "If the change is meant, record the catalogue again with `make "
                     "race-catalogue` and review its diff.";
  }
}
