// The race catalogue: whole racing days played from fixed seeds and start times with nobody at the
// keys, summed up race by race - card, crowd, order of finish with margins and finishing times,
// pools and payoff prices. tests/golden/race_catalogue.txt holds the summary as recorded; the unit
// test plays the days again and compares, and record_race_catalogue writes the file anew when a
// change of results is intended (make race-catalogue).
#pragma once

#include <string>

namespace test {

// Plays every catalogue day (each in a harness of its own) and returns the summary text. Needs no
// other Harness alive while it runs.
std::string record_race_catalogue();

// The first line where played differs from recorded, as a short report naming the line number and
// both texts; empty when they are the same.
std::string first_catalogue_difference(const std::string& recorded, const std::string& played);

}  // namespace test
