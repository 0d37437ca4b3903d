// Reading the week's entries. The best entries are kept in a heap whose front is the worst of them,
// so each further player costs one comparison and at most one exchange; the names already met are
// kept as hashes in an open-addressing table.
#include "player_scores.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "closing_figures.h"
#include "common/file_time.h"
#include "door.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/shared_file.h"

namespace league {

namespace {

std::uint64_t name_hash(std::string_view name) {
  static constexpr unsigned char kKey[crypto_shorthash_KEYBYTES] = {
      't', 't', 'l', 'e', 'a', 'g', 'u', 'e', 'n', 'a', 'm', 'e', 's', 'e', 't', '1'};
  std::uint64_t h = 0;
  crypto_shorthash(reinterpret_cast<unsigned char*>(&h),
                   reinterpret_cast<const unsigned char*>(name.data()), name.size(), kKey);
  return h == 0 ? 1 : h;
}

bool better(const CompactScore& a, const CompactScore& b) {
  return compare_scores(a.cents, a.name_view(), b.cents, b.name_view()) < 0;
}

// The best entries met so far, as a heap whose front is the worst of them. Its room is taken once
// it is past a small board's size, so it never holds two copies of itself while it grows.
struct Best {
  static constexpr std::size_t kSmallBoard = 4096;
  std::vector<CompactScore> heap;
  std::uint64_t players = 0;

  void add(std::int64_t cents, std::string_view name, std::uint32_t order) {
    CompactScore entry;
    entry.cents = cents;
    entry.order = order;
    entry.size = static_cast<std::uint8_t>(std::min(name.size(), kMaxNameBytes));
    std::memcpy(entry.name, name.data(), entry.size);
    ++players;
    if (heap.size() < kMaxEntries) {
      if (heap.size() == kSmallBoard) {
        heap.reserve(kMaxEntries);
      }
      heap.push_back(entry);
      std::push_heap(heap.begin(), heap.end(), better);
    } else if (better(entry, heap.front())) {
      std::pop_heap(heap.begin(), heap.end(), better);
      heap.back() = entry;
      std::push_heap(heap.begin(), heap.end(), better);
    }
  }
};

// For each candidate's name: the last closing figure and the first player.dat record of it.
class NameTable {
 public:
  explicit NameTable(const std::vector<CompactScore>& candidates) {
    std::size_t size = 16;
    while (size * 3 < candidates.size() * 4) {
      size *= 2;
    }
    slots_.resize(size);
    for (const CompactScore& c : candidates) {
      slot(name_hash(c.name_view()), true);
    }
  }
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t last_closing = kNone;
    std::uint32_t first_record = kNone;
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // The slot of a candidate's name; nullptr for a name no candidate has.
  Slot* slot(std::uint64_t hash, bool adds = false) {
    for (std::size_t k = hash & (slots_.size() - 1);; k = (k + 1) & (slots_.size() - 1)) {
      if (slots_[k].hash == hash) {
        return &slots_[k];
      }
      if (slots_[k].hash == 0) {
        if (!adds) {
          return nullptr;
        }
        slots_[k].hash = hash;
        return &slots_[k];
      }
    }
  }

 private:
  std::vector<Slot> slots_;
};

bool cents_of(double worth, std::int64_t* cents) {
  const double scaled = worth * 100.0;
  if (!std::isfinite(scaled) || std::fabs(scaled) > static_cast<double>(kMaxCents)) {
    return false;
  }
  *cents = std::llround(scaled);
  return true;
}

// One pass over the week's sources in their order: the closing figures, then player.dat's records
// (record 0, the header, skipped). false when player.dat could not be read (error says why).
using RecordVisit = std::function<void(const game::PlayerData&, std::uint32_t)>;
bool read_sources(const std::filesystem::path& door_dir, const LeagueWeek& week,
                  const std::function<void(const ClosingFigure&, std::uint32_t)>& closing,
                  const RecordVisit& record, std::string* error) {
  std::uint32_t order = 0;
  for_each_closing_figure(door_dir, week, [&](const ClosingFigure& f) { closing(f, order++); });
  const std::filesystem::path path = door_dir / "player.dat";
  std::error_code exists_error;
  if (!std::filesystem::exists(path, exists_error)) {
    *error = exists_error ? "cannot look for " + path.string() : "";
    return !exists_error;
  }
  int handle = -1;
  std::FILE* stream = game::ExclusiveFileOpen(path.c_str(), "rb", &handle);
  if (stream == nullptr) {
    *error = "cannot open " + path.string() + " (held by another node for 20 seconds?)";
    return false;
  }
  game::PlayerData r{};
  if (std::fread(&r, sizeof r, 1, stream) == 1) {
    while (std::fread(&r, sizeof r, 1, stream) == 1) {
      record(r, order++);
    }
  }
  const bool failed = std::ferror(stream) != 0;
  game::ExclusiveFileClose(stream, handle);
  *error = failed ? "cannot read " + path.string() : "";
  return !failed;
}

std::string_view name_of(const game::PlayerData& r) {
  return {r.Name, strnlen(r.Name, sizeof r.Name)};
}

// The first pass: every entry that may be its name's live one, but for those known dead.
bool gather(const std::filesystem::path& door_dir, const LeagueWeek& week,
            const std::vector<std::uint32_t>& dead, Best& best, BoardScores& out) {
  const auto is_dead = [&](std::uint32_t order) {
    return std::binary_search(dead.begin(), dead.end(), order);
  };
  out.left_out = 0;
  return read_sources(
      door_dir, week,
      [&](const ClosingFigure& f, std::uint32_t order) {
        std::int64_t cents = 0;
        if (!is_dead(order) && cents_of(f.net_worth, &cents)) {
          best.add(cents, f.name, order);
        }
      },
      [&](const game::PlayerData& r, std::uint32_t order) {
        const std::string_view name = name_of(r);
        if (game::is_deleted_name(r.Name) || is_dead(order) ||
            local_week_of(game::calendar_from_file(r.LastTimePlayed)) != week) {
          return;
        }
        std::int64_t cents = 0;
        if (name.empty() || name.size() == sizeof r.Name || !cents_of(game::net_worth(r), &cents)) {
          ++out.left_out;
          return;
        }
        best.add(cents, name, order);
      },
      &out.error);
}

// The second pass: the candidates that are not their name's live entry, by order.
bool find_dead(const std::filesystem::path& door_dir, const LeagueWeek& week,
               const std::vector<CompactScore>& candidates, std::vector<std::uint32_t>& dead,
               std::string* error) {
  NameTable names(candidates);
  const bool read = read_sources(
      door_dir, week,
      [&](const ClosingFigure& f, std::uint32_t order) {
        if (NameTable::Slot* s = names.slot(name_hash(f.name))) {
          s->last_closing = order;
        }
      },
      [&](const game::PlayerData& r, std::uint32_t order) {
        NameTable::Slot* s =
            game::is_deleted_name(r.Name) ? nullptr : names.slot(name_hash(name_of(r)));
        if (s != nullptr && s->first_record == NameTable::kNone) {
          s->first_record = order;
        }
      },
      error);
  for (const CompactScore& c : candidates) {
    const NameTable::Slot* s = names.slot(name_hash(c.name_view()));
    if (s == nullptr) {
      continue;  // every candidate's name is in the table
    }
    const std::uint32_t live =
        s->last_closing != NameTable::kNone ? s->last_closing : s->first_record;
    if (c.order != live) {
      dead.push_back(c.order);
    }
  }
  std::sort(dead.begin(), dead.end());
  return read;
}

}  // namespace

BoardScores read_board_scores(const std::filesystem::path& door_dir, const LeagueWeek& week) {
  // A dead copy found among the candidates may have kept a live entry out: the first pass runs
  // again without the dead ones until none is left among the candidates.
  constexpr int kMostPasses = 16;
  std::vector<std::uint32_t> dead;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    BoardScores out;
    Best best;
    if (!gather(door_dir, week, dead, best, out)) {
      return out;
    }
    const std::size_t dead_before = dead.size();
    if (!find_dead(door_dir, week, best.heap, dead, &out.error)) {
      return out;
    }
    const bool is_settled = dead.size() == dead_before;
    if (is_settled || pass + 1 == kMostPasses) {
      std::erase_if(best.heap, [&](const CompactScore& c) {
        return std::binary_search(dead.begin(), dead.end(), c.order);
      });
      std::make_heap(best.heap.begin(), best.heap.end(), better);
      out.players = best.players - (dead.size() - dead_before);
      std::sort_heap(best.heap.begin(), best.heap.end(), better);  // best first
      out.entries = std::move(best.heap);
      out.is_read = true;
      return out;
    }
  }
  return {};
}

OpenWeeks read_open_weeks(const std::filesystem::path& door_dir, std::int64_t now_s,
                          std::int64_t grace_s) {
  OpenWeeks open;
  open.week = local_week_of(now_s);
  open.last = week_from_index(week_index(open.week) - 1);
  open.has_last = now_s < local_week_start_s(open.week) + grace_s;
  door::run_without_caller([&] {
    if (open.has_last) {
      open.final_scores = read_board_scores(door_dir, open.last);
    }
    open.current = read_board_scores(door_dir, open.week);
    prune_closing_figures(door_dir, open.last);
  });
  return open;
}

}  // namespace league
