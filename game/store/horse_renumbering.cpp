// The day cards' renumbering. temp/ is listed once, so that a card's race-progress file is opened
// only when it is there and a scratch file a broken-off save left is removed only when it is
// there. Each card is read under one hold and, when its numbers change, staged with its new
// numbers as they stand (a card cut short stays as short); a card that needs more than new numbers
// (a horse packed away, a damaged file) is mended by load_and_mend_day once the new horse.dat is
// in place, as the next load would mend it. The race-progress file names its race by the lineup,
// so it follows the card when it speaks of the day's current race. The log says of every card
// what happened to it, in record order.
#include "store/horse_renumbering.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "door.h"
#include "store/day_mend.h"
#include "store/player_renumbering.h"
#include "store/record_files.h"
#include "store/shared_file.h"
#include "store/staged_files.h"

namespace game {

namespace {

constexpr char kDayDir[] = "temp";
constexpr char kScratchSuffix[] = ".tmp";  // left beside a file by a broken-off replacement

// What temp/ holds, by record number (each list in increasing order).
struct Listing {
  std::vector<std::uint32_t> days;     // <n>.dat
  std::vector<std::uint32_t> runs;     // <n>.run
  std::vector<std::string> leftovers;  // <n>.dat.tmp, <n>.run.tmp
};

// The record number of a name "<n><suffix>", or false when it is no such name.
bool record_of(const std::string& name, const std::string& suffix, std::uint32_t* record) {
  const std::size_t digits = name.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string::npos || digits > 9 || name[0] == '0' ||
      name.compare(digits, std::string::npos, suffix) != 0) {
    return false;
  }
  *record = static_cast<std::uint32_t>(std::stoul(name.substr(0, digits)));
  return true;
}

Listing list_day_dir() {
  Listing listing;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kDayDir, error)) {
    const std::string name = entry.path().filename().string();
    std::uint32_t record = 0;
    if (record_of(name, ".dat", &record)) {
      listing.days.push_back(record);
    } else if (record_of(name, ".run", &record)) {
      listing.runs.push_back(record);
    } else if (record_of(name, std::string(".dat") + kScratchSuffix, &record) ||
               record_of(name, std::string(".run") + kScratchSuffix, &record)) {
      listing.leftovers.push_back(name);
    }
  }
  std::sort(listing.days.begin(), listing.days.end());
  std::sort(listing.runs.begin(), listing.runs.end());
  return listing;
}

bool has(const std::vector<std::uint32_t>& records, std::uint32_t record) {
  return std::binary_search(records.begin(), records.end(), record);
}

// A file of temp/ held once, taking the place of the open's own look for a scratch file left
// beside it: the listing says whether there is one.
HeldFile hold_listed(const std::string& name, const Listing& listing) {
  const std::string path = std::string(kDayDir) + "/" + name;
  HeldFile file = HeldFile::open(path.c_str(), "rb", Leftovers::Known);
  const std::string scratch = name + kScratchSuffix;
  if (file && std::find(listing.leftovers.begin(), listing.leftovers.end(), scratch) !=
                  listing.leftovers.end()) {
    door::remove_file((path + kScratchSuffix).c_str());
  }
  return file;
}

// A lineup carried over to the new numbers. A horse left out gets the number just past the new
// file, so that the day's check finds it gone and redraws the race (voiding its open tickets). Old
// numbers past the old file stay as they were: the check redraws them too.
void renumber_lineup(Lineup& race, const std::vector<std::int32_t>& moved, std::int32_t count) {
  for (int s = 0; s < 12 && race.slot[s] != -1; ++s) {
    const std::int32_t old = race.slot[s];
    if (old >= 0 && static_cast<std::size_t>(old) < moved.size()) {
      const std::int32_t now = moved[static_cast<std::size_t>(old)];
      race.slot[s] = now < 0 ? count : now;
    }
  }
}

// What the renumbering does to one player's files.
struct Card {
  std::uint32_t record = 0;
  bool has_new_day = false;  // temp/<record>.dat staged
  bool has_new_run = false;  // temp/<record>.run staged
  bool needs_mend = false;   // load_and_mend_day has more to do with the new horse.dat
};

std::string day_name(std::uint32_t record) {
  return std::to_string(record) + ".dat";
}

std::string run_name(std::uint32_t record) {
  return std::to_string(record) + ".run";
}

class CardRenumbering final : public HorseRenumbering {
 public:
  explicit CardRenumbering(const char* operation) : operation_(operation) {}
  bool prepare(const std::vector<std::int32_t>& moved, std::int32_t count,
               StagedFiles& staged) override;
  void complete(StagedFiles& staged) override;

 private:
  bool renumber_card(std::uint32_t record, const std::vector<std::int32_t>& moved,
                     StagedFiles& staged, Card* card);
  bool renumber_progress(const DayData& before, const DayData& after, StagedFiles& staged,
                         Card* card);

  const char* operation_;
  Listing listing_;
  std::int32_t count_ = 0;
  std::vector<Card> cards_;  // those with something to do, by record
};

bool CardRenumbering::prepare(const std::vector<std::int32_t>& moved, std::int32_t count,
                              StagedFiles& staged) {
  listing_ = list_day_dir();
  count_ = count;
  for (const std::uint32_t record : listing_.days) {
    Card card{record};
    if (!renumber_card(record, moved, staged, &card)) {
      return false;
    }
    if (card.has_new_day || card.has_new_run || card.needs_mend) {
      cards_.push_back(card);
    }
  }
  return true;
}

bool CardRenumbering::renumber_card(std::uint32_t record, const std::vector<std::int32_t>& moved,
                                    StagedFiles& staged, Card* card) {
  HeldFile file = hold_listed(day_name(record), listing_);
  // As much as a load reads: a day and one byte more, which tells a file that is too long.
  char bytes[sizeof(DayData) + 1];
  const long size = file ? file.size() : -1;
  const std::size_t length = size < 0 ? 0 : std::min(static_cast<std::size_t>(size), sizeof bytes);
  if (size < 0 || (length > 0 && !file.read_at(0, bytes, length))) {
    return true;  // not to be read now: a load finds it so too, and leaves it
  }
  const std::size_t kept = std::min(length, sizeof(DayData));
  DayData day{};
  std::memcpy(&day, bytes, kept);
  const DayData before = day;
  for (Lineup& race : day.TodaysLineup) {
    renumber_lineup(race, moved, count_);
  }
  card->needs_mend = length != sizeof day || !is_day_sound(day, count_);
  // A card cut short before its count of races run cannot say which race is current.
  if (length > offsetof(DayData, RacesCompleted) && !renumber_progress(before, day, staged, card)) {
    return false;
  }
  card->has_new_day = std::memcmp(&before, &day, kept) != 0;
  if (!card->has_new_day) {
    return true;
  }
  std::memcpy(bytes, &day, kept);
  return staged.stage(day_name(record), bytes, length, file);
}

bool CardRenumbering::renumber_progress(const DayData& before, const DayData& after,
                                        StagedFiles& staged, Card* card) {
  if (before.RacesCompleted > 2 || !has(listing_.runs, card->record)) {
    return true;
  }
  HeldFile file = hold_listed(run_name(card->record), listing_);
  RaceProgressRecord progress{};
  if (!file || !file.read_at(0, &progress, sizeof progress)) {
    return true;
  }
  const Lineup& race = before.TodaysLineup[before.RacesCompleted];
  if (progress.race != before.RacesCompleted || progress.RaceTime != before.RaceTime ||
      std::memcmp(&progress.lineup, &race, sizeof race) != 0) {
    return true;
  }
  progress.lineup = after.TodaysLineup[after.RacesCompleted];
  card->has_new_run = true;
  return staged.stage(run_name(card->record), &progress, sizeof progress, file);
}

void CardRenumbering::complete(StagedFiles& staged) {
  for (const Card& card : cards_) {
    if ((card.has_new_run && !staged.put_in_place(run_name(card.record))) ||
        (card.has_new_day && !staged.put_in_place(day_name(card.record)))) {
      // What is still staged is put in place by the next holder of horse.dat.
      FileError(1, staged.failed_path().c_str(), operation_, staged.fault());
      return;
    }
  }
  if (!staged.finish()) {
    FileError(1, staged.failed_path().c_str(), operation_, staged.fault());
    return;
  }
  for (const Card& card : cards_) {
    const std::string path = std::string(kDayDir) + "/" + day_name(card.record);
    if (card.needs_mend) {
      DayData day{};
      load_and_mend_day(day_files_for(path), count_, card.record, nullptr, day);
    } else if (card.has_new_day) {
      door::log_line(("Day file " + path + ": renumbered with horse.dat").c_str());
    }
  }
}

}  // namespace

std::int32_t sort_horses_with_days(bool drop_deleted, std::int32_t max_index, HorseData* buffer,
                                   const char* operation, std::string* left) {
  if (!recover_offline_journals(left)) {
    return kReorderLeft;
  }
  CardRenumbering cards(operation);
  // Asked while horse.dat is held, so that no login can read its card meanwhile.
  return reorder_horse_file(drop_deleted, max_index, buffer, &cards, operation, [left] {
    finish_player_renumbering();  // a sort of player.dat broken off: its days are half moved
    *left = reason_players_wait();
    return left->empty();
  });
}

}  // namespace game
