// Reading the week's entries. The best entries are kept in a heap whose top is the worst of them,
// so each further player costs one comparison and at most one exchange; the names already met are
// kept as hashes in an open-addressing table.
#include "player_scores.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

#include "closing_figures.h"
#include "common/file_time.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/shared_file.h"

namespace league {

namespace {

// The names met so far, as 64-bit hashes (0 stands for an empty slot).
class NameSet {
 public:
  NameSet() : slots_(1 << 12, 0) {}
  // Adds the name's hash under tag; false when it was there already.
  bool insert(std::string_view name, std::uint64_t tag) {
    std::uint64_t h = hash(name) ^ tag;
    h = h == 0 ? 1 : h;
    if (2 * (count_ + 1) > slots_.size()) {
      grow();
    }
    return place(h);
  }
  bool contains(std::string_view name, std::uint64_t tag) const {
    std::uint64_t h = hash(name) ^ tag;
    h = h == 0 ? 1 : h;
    for (std::size_t k = h & (slots_.size() - 1);; k = (k + 1) & (slots_.size() - 1)) {
      if (slots_[k] == h) {
        return true;
      }
      if (slots_[k] == 0) {
        return false;
      }
    }
  }

 private:
  static std::uint64_t hash(std::string_view name) {
    std::uint64_t h = 0;
    crypto_shorthash(reinterpret_cast<unsigned char*>(&h),
                     reinterpret_cast<const unsigned char*>(name.data()), name.size(), kKey);
    return h;
  }
  bool place(std::uint64_t h) {
    for (std::size_t k = h & (slots_.size() - 1);; k = (k + 1) & (slots_.size() - 1)) {
      if (slots_[k] == h) {
        return false;
      }
      if (slots_[k] == 0) {
        slots_[k] = h;
        ++count_;
        return true;
      }
    }
  }
  void grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    count_ = 0;
    for (const std::uint64_t h : old) {
      if (h != 0) {
        place(h);
      }
    }
  }
  static constexpr unsigned char kKey[crypto_shorthash_KEYBYTES] = {'t', 't', 'l', 'e', 'a', 'g',
                                                                    'u', 'e', 'n', 'a', 'm', 'e',
                                                                    's', 'e', 't', '1'};
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

constexpr std::uint64_t kClosingTag = 0x9e3779b97f4a7c15ULL;

bool better(const CompactScore& a, const CompactScore& b) {
  return compare_scores(a.cents, a.name_view(), b.cents, b.name_view()) < 0;
}

// The best entries met so far; the top of the heap is the worst of them.
struct Best {
  std::priority_queue<CompactScore, std::vector<CompactScore>, decltype(&better)> heap{&better};
  std::uint64_t players = 0;

  void add(std::int64_t cents, std::string_view name) {
    CompactScore entry;
    entry.cents = cents;
    entry.size = static_cast<std::uint8_t>(std::min(name.size(), kMaxNameBytes));
    std::memcpy(entry.name, name.data(), entry.size);
    ++players;
    if (heap.size() < kMaxEntries) {
      heap.push(entry);
    } else if (better(entry, heap.top())) {
      heap.pop();
      heap.push(entry);
    }
  }
};

bool cents_of(double worth, std::int64_t* cents) {
  const double scaled = worth * 100.0;
  if (!std::isfinite(scaled) || std::fabs(scaled) > static_cast<double>(kMaxCents)) {
    return false;
  }
  *cents = std::llround(scaled);
  return true;
}

void read_records(std::FILE* stream, const LeagueWeek& week, NameSet& names, Best& best,
                  BoardScores& out) {
  game::PlayerData record{};
  // Record 0 is the file's header.
  if (std::fread(&record, sizeof record, 1, stream) != 1) {
    return;
  }
  while (std::fread(&record, sizeof record, 1, stream) == 1) {
    const std::size_t length = strnlen(record.Name, sizeof record.Name);
    const std::string_view name(record.Name, length);
    // Only a name's first record is ever logged in to; a later copy is dead.
    if (game::is_deleted_name(record.Name) || !names.insert(name, 0) ||
        names.contains(name, kClosingTag)) {
      continue;
    }
    if (local_week_of(game::calendar_from_file(record.LastTimePlayed)) != week) {
      continue;
    }
    std::int64_t cents = 0;
    if (length == 0 || length == sizeof record.Name ||
        !cents_of(record.CashOnHand - record.TotalDebt, &cents)) {
      ++out.left_out;
      continue;
    }
    best.add(cents, name);
  }
}

}  // namespace

BoardScores read_board_scores(const std::filesystem::path& door_dir, const LeagueWeek& week) {
  BoardScores out;
  Best best;
  {
    NameSet names;
    // The last figure recorded for a name counts: a repeated reset writes the same one again.
    std::vector<ClosingFigure> closing = closing_figures(door_dir, week);
    for (auto f = closing.rbegin(); f != closing.rend(); ++f) {
      std::int64_t cents = 0;
      if (names.insert(f->name, kClosingTag) && cents_of(f->net_worth, &cents)) {
        best.add(cents, f->name);
      }
    }
    closing.clear();
    const std::filesystem::path path = door_dir / "player.dat";
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
      int handle = -1;
      std::FILE* stream = game::ExclusiveFileOpen(path.c_str(), "rb", &handle);
      if (stream == nullptr) {
        out.error = "cannot open " + path.string() + " (held by another node for 20 seconds?)";
        return out;
      }
      read_records(stream, week, names, best, out);
      const bool failed = std::ferror(stream) != 0;
      game::ExclusiveFileClose(stream, handle);
      if (failed) {
        out.error = "cannot read " + path.string();
        return out;
      }
    } else if (error) {
      out.error = "cannot look for " + path.string();
      return out;
    }
  }
  out.players = best.players;
  out.entries.reserve(best.heap.size());
  while (!best.heap.empty()) {
    out.entries.push_back(best.heap.top());
    best.heap.pop();
  }
  std::reverse(out.entries.begin(), out.entries.end());
  out.is_read = true;
  return out;
}

}  // namespace league
