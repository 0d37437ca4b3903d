// The starter stable. Names are cut to the 31 characters a horse's name field holds; the factors
// are drawn from the game's generator in the horse editor's order (speed, constitution, endurance,
// raining, mud, normal, dry), so a seeded run always makes the same stable.
#include "store/starter_stable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/r250.h"

namespace game {
namespace {

constexpr std::size_t kLongestName = sizeof(HorseData::Name) - 1;

}  // namespace

std::vector<std::string> horse_names(std::string_view text, std::vector<std::string>* cut_names) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      continue;
    }
    if (line.size() > kLongestName) {
      if (cut_names != nullptr) {
        cut_names->emplace_back(line);
      }
      line = line.substr(0, kLongestName);
    }
    names.emplace_back(line);
  }
  return names;
}

HorseData starter_horse(std::string_view name) {
  HorseData horse{};
  std::memcpy(horse.Name, name.data(), std::min(name.size(), kLongestName));
  std::int32_t* factors[] = {&horse.Factor_Speed,     &horse.Factor_Constitution,
                             &horse.Factor_Endurance, &horse.Factor_Raining,
                             &horse.Factor_Mud,       &horse.Factor_Normal,
                             &horse.Factor_Dry};
  for (std::int32_t* factor : factors) {
    *factor = static_cast<std::int32_t>(r250n(101));
  }
  return horse;
}

}  // namespace game
