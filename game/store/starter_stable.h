// The starter stable: a list of horse names, one a line, turned into fresh horse.dat records whose
// factors are drawn as the horse editor draws a new horse's. Used by make_stable and tt_dos setup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace game {

// The names of the list: blank lines skipped, trailing blanks and CR cut, a name longer than a
// horse's name field cut to fit (its full text is added to cut_names when that is given).
std::vector<std::string> horse_names(std::string_view text,
                                     std::vector<std::string>* cut_names = nullptr);

// A new horse of that name with no history; its seven factors come from r250n(101), speed first.
HorseData starter_horse(std::string_view name);

}  // namespace game
