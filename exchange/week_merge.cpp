// The merge itself, in three steps. Sampling reads a few entries of every run, and the samples
// give the net worths (with name and board, so each cut is exact) at which the standings are cut
// into one slice per thread. Locating reads every run once more and finds where each cut falls in
// it. Then each slice is merged on its own thread from those positions, its first rank being the
// number of entries before its cut. A cursor parses a run's entries straight out of a small
// buffer, bounds checked as in any packet reader: the run was verified when it was accepted, but a
// damaged spool file must not crash the hub. The loser tree compares small keys kept together
// (net worth and the first sixteen name bytes); the merge visits every board in turn, so keeping
// what each entry needs small and close is what decides its speed.
#include "week_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "league_text.h"
#include "packet.h"
#include "workers.h"

namespace league {

namespace {

constexpr std::size_t kScanBuffer = 16 * 1024;           // a cursor of the sampling and locating
constexpr std::size_t kMergeBuffers = 16 * 1024 * 1024;  // all cursors of all slices together
constexpr std::size_t kLeastBuffer = 2 * 1024;
constexpr std::size_t kRankBuffer = 256;         // ranks a cursor holds before they are written
constexpr std::size_t kEntryHead = 9;            // net worth and the name's length
constexpr std::size_t kSamplesPerSlice = 16;     // per run
constexpr std::uint64_t kLeastPerSlice = 50000;  // fewer entries are merged on one thread

// A run opened and positioned on its entries: the descriptor, the entry count and where the
// entries start and the body ends. Cursors on several threads share the descriptor (pread).
struct OpenRun {
  int fd = -1;
  std::uint32_t count = 0;
  std::uint64_t entries_at = 0;
  std::uint64_t body_end = 0;

  OpenRun() = default;
  OpenRun(OpenRun&& other) noexcept
      : fd(std::exchange(other.fd, -1)),
        count(other.count),
        entries_at(other.entries_at),
        body_end(other.body_end) {}
  OpenRun(const OpenRun&) = delete;
  OpenRun& operator=(const OpenRun&) = delete;
  OpenRun& operator=(OpenRun&&) = delete;
  ~OpenRun() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

// Opens a run and reads its header; an error text, or "" when it is ready.
std::string open_run(const BoardRun& run, OpenRun* out) {
  out->fd = ::open(run.file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (out->fd < 0 || fstat(out->fd, &info) != 0) {
    return "cannot open " + run.file.string();
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size <= kSignatureBytes || size > kMaxPacketBytes) {
    return run.file.string() + " has the wrong size";
  }
  out->body_end = size - kSignatureBytes;
  FdSource source(out->fd);
  PacketReader reader(source, out->body_end, 512, false);
  PacketHeader header;
  if (!reader.read_header(&header) || header.kind != PacketKind::Scores ||
      !reader.read_count(&out->count, kEntryHead + 1)) {
    return run.file.string() + ": " + reader.fault();
  }
  out->entries_at = reader.consumed();
  return "";
}

std::uint64_t address_number(const FtnAddress& a) {
  return (std::uint64_t{a.zone} << 32) | (std::uint64_t{a.net} << 16) | a.node;
}

// Where an entry lies in its run.
struct Position {
  std::uint32_t index = 0;   // entries before it
  std::uint64_t offset = 0;  // file offset
};

// One run read entry by entry from a position. The current entry's name points into the buffer
// and stays valid until the next entry is read.
struct Cursor {
  std::int64_t cents = 0;
  const char* name = nullptr;
  std::size_t name_size = 0;
  std::size_t at = 0;       // next unread byte of the buffer
  std::size_t held = 0;     // bytes in the buffer
  std::uint32_t left = 0;   // entries still to read
  std::uint32_t index = 0;  // the current entry's index in its run
  bool is_done = false;
  std::uint64_t board = 0;  // the run's address as one number, in address order
  std::size_t run = 0;
  const OpenRun* open = nullptr;
  std::uint64_t next_read = 0;  // file offset of the next read
  std::size_t capacity = 0;
  std::unique_ptr<char[]> buffer;
  std::string problem;
  std::vector<std::uint32_t> ranks;  // waiting to be written, for entries from rank_index on
  std::uint32_t rank_index = 0;

  std::string_view name_view() const { return {name, name_size}; }
  // The offset of the entry the next advance() reads.
  std::uint64_t next_offset() const { return next_read - (held - at); }
};

// Makes at least need bytes available from at; false at the body's end or on a read error.
bool fill(Cursor& c, std::size_t need) {
  if (c.held - c.at >= need) {
    return true;
  }
  std::memmove(c.buffer.get(), c.buffer.get() + c.at, c.held - c.at);
  c.held -= c.at;
  c.at = 0;
  while (c.held < need) {
    const std::uint64_t left = c.open->body_end - c.next_read;
    const std::size_t room = std::min<std::uint64_t>(c.capacity - c.held, left);
    const ssize_t n = room == 0 ? 0
                                : pread(c.open->fd, c.buffer.get() + c.held, room,
                                        static_cast<off_t>(c.next_read));
    if (n <= 0) {
      return false;
    }
    c.held += static_cast<std::size_t>(n);
    c.next_read += static_cast<std::uint64_t>(n);
  }
  return true;
}

void start(Cursor& c, std::size_t run, const OpenRun& open, const FtnAddress& address,
           Position from, std::uint32_t count, std::size_t capacity) {
  c.run = run;
  c.open = &open;
  c.board = address_number(address);
  c.next_read = from.offset;
  c.index = from.index;
  c.rank_index = from.index;
  c.left = count;
  c.capacity = capacity;
  c.buffer = std::make_unique<char[]>(capacity);
}

// Reads the cursor's next entry; marks it done at the end, or with a problem when the run is
// broken.
void advance(Cursor& c, const BoardRun& run) {
  if (c.name != nullptr) {
    ++c.index;
  }
  if (c.left == 0) {
    c.is_done = true;
    return;
  }
  --c.left;
  const bool has_head = fill(c, kEntryHead);
  const std::size_t size = has_head ? static_cast<std::uint8_t>(c.buffer[c.at + 8]) : 0;
  const bool has_entry = size >= 1 && size <= kMaxNameBytes && fill(c, kEntryHead + size);
  const char* entry = c.buffer.get() + c.at;
  c.cents = has_entry ? load_le<std::int64_t>(entry) : 0;
  if (!has_entry || c.cents > kMaxCents || c.cents < -kMaxCents) {
    c.problem = run.file.string() + ": a damaged entry after " + std::to_string(c.index);
    c.is_done = true;
    return;
  }
  c.name = entry + kEntryHead;
  c.name_size = size;
  c.at += kEntryHead + size;
}

// An entry's place in the standings, held apart from its run: for samples and cuts.
struct EntryKey {
  std::int64_t cents = 0;
  std::string name;
  std::uint64_t board = 0;
  double weight = 0;  // entries of its run that it stands for
};

// Standings order: net worth, name without regard to case, board, name's bytes.
bool before(std::int64_t a_cents, std::string_view a_name, std::uint64_t a_board,
            std::int64_t b_cents, std::string_view b_name, std::uint64_t b_board) {
  if (a_cents != b_cents) {
    return a_cents > b_cents;
  }
  if (const int folded = compare_folded(a_name, b_name); folded != 0) {
    return folded < 0;
  }
  if (a_board != b_board) {
    return a_board < b_board;
  }
  return a_name < b_name;
}

bool cursor_before(const Cursor& a, const Cursor& b) {
  if (a.is_done || b.is_done) {
    return !a.is_done;
  }
  return before(a.cents, a.name_view(), a.board, b.cents, b.name_view(), b.board);
}

bool cursor_before_key(const Cursor& c, const EntryKey& k) {
  return before(c.cents, c.name_view(), c.board, k.cents, k.name, k.board);
}

}  // namespace

namespace {

// What most matches need, kept together for all cursors: the net worth turned into a number that
// rises as the worth falls, then the first sixteen bytes of the name without regard to case as
// two big-endian numbers (zero bytes after a shorter name, which sorts first, as a shorter name
// does). A finished cursor has the highest key.
struct MergeKey {
  std::uint64_t worth = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
};

std::uint64_t name_bytes(const Cursor& c, std::size_t from) {
  std::uint64_t value = 0;
  for (std::size_t k = from; k < from + 8; ++k) {
    const auto byte = k < c.name_size ? static_cast<std::uint8_t>(c.name[k]) : 0;
    value = (value << 8) | (byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
  }
  return value;
}

MergeKey key_of(const Cursor& c) {
  if (c.is_done) {
    return {};
  }
  return {static_cast<std::uint64_t>(kMaxCents - c.cents), name_bytes(c, 0), name_bytes(c, 8)};
}

// A loser tree: node 0 holds the overall winner, nodes 1..k-1 the loser of the match played there;
// cursor i sits at leaf k + i.
class LoserTree {
 public:
  explicit LoserTree(std::vector<Cursor>& cursors)
      : cursors_(cursors), k_(cursors.size()), tree_(std::max<std::size_t>(k_, 1)) {
    for (const Cursor& c : cursors) {
      keys_.push_back(key_of(c));
    }
    std::vector<std::size_t> winners(2 * k_);
    for (std::size_t i = 0; i < k_; ++i) {
      winners[k_ + i] = i;
    }
    for (std::size_t n = k_ - 1; n >= 1 && k_ > 1; --n) {
      const std::size_t a = winners[2 * n];
      const std::size_t b = winners[2 * n + 1];
      const bool a_wins = wins(a, b);
      winners[n] = a_wins ? a : b;
      tree_[n] = a_wins ? b : a;
    }
    tree_[0] = k_ > 1 ? winners[1] : 0;
  }
  Cursor& winner() { return cursors_[tree_[0]]; }
  // After the winner moved on to its next entry: plays it back up to the root.
  void replay() {
    std::size_t winner = tree_[0];
    keys_[winner] = key_of(cursors_[winner]);
    for (std::size_t n = (winner + k_) / 2; n >= 1; n /= 2) {
      const std::size_t other = tree_[n];
      const bool swaps = wins(other, winner);
      tree_[n] = swaps ? winner : other;
      winner = swaps ? other : winner;
    }
    tree_[0] = winner;
  }

 private:
  // The keys decide nearly every match; only equal keys need the whole names and addresses.
  bool wins(std::size_t a, std::size_t b) const {
    const MergeKey& ka = keys_[a];
    const MergeKey& kb = keys_[b];
    if (ka.worth != kb.worth) {
      return ka.worth < kb.worth;
    }
    if (ka.head != kb.head) {
      return ka.head < kb.head;
    }
    if (ka.tail != kb.tail) {
      return ka.tail < kb.tail;
    }
    return cursor_before(cursors_[a], cursors_[b]);
  }
  std::vector<Cursor>& cursors_;
  std::vector<MergeKey> keys_;
  std::size_t k_;
  std::vector<std::size_t> tree_;
};

bool write_ranks(int fd, Cursor& c, std::uint64_t first) {
  const std::size_t bytes = c.ranks.size() * sizeof(std::uint32_t);
  const auto offset = static_cast<off_t>((first + c.rank_index) * sizeof(std::uint32_t));
  const bool ok =
      bytes == 0 || pwrite(fd, c.ranks.data(), bytes, offset) == static_cast<ssize_t>(bytes);
  c.rank_index += static_cast<std::uint32_t>(c.ranks.size());
  c.ranks.clear();
  return ok;
}

// What the runs hold and where each slice starts in each of them.
struct Layout {
  std::vector<OpenRun> opened;              // one per run; fd -1 when it could not be opened
  std::vector<std::uint32_t> counts;        // usable entries of each run
  std::vector<std::vector<Position>> cuts;  // per run: where slice 1, 2, ... starts
  std::vector<std::string> problems;
};

// Samples of every run, evenly spread over its entries, each standing for its share of them.
std::vector<EntryKey> sample(const std::vector<BoardRun>& runs, const Layout& layout,
                             std::size_t per_run) {
  std::vector<std::vector<EntryKey>> taken(runs.size());
  run_jobs(runs.size(), [&](std::size_t r) {
    const OpenRun& open = layout.opened[r];
    const std::uint32_t count = layout.counts[r];
    if (open.fd < 0 || count == 0) {
      return;
    }
    const std::size_t wanted = std::min<std::size_t>(per_run, count);
    Cursor c;
    start(c, r, open, runs[r].address, {0, open.entries_at}, count, kScanBuffer);
    for (std::size_t j = 0; j < wanted; ++j) {
      const std::uint64_t at = (2 * j + 1) * std::uint64_t{count} / (2 * wanted);
      while (!c.is_done && (c.name == nullptr || c.index < at)) {
        advance(c, runs[r]);
      }
      if (c.is_done) {
        break;
      }
      taken[r].push_back({c.cents, std::string(c.name_view()), c.board,
                          static_cast<double>(count) / static_cast<double>(wanted)});
    }
  });
  std::vector<EntryKey> all;
  for (auto& t : taken) {
    std::move(t.begin(), t.end(), std::back_inserter(all));
  }
  return all;
}

// Cuts at the samples where the running share of entries passes 1/slices, 2/slices, ...
std::vector<EntryKey> choose_cuts(std::vector<EntryKey> samples, std::size_t slices) {
  std::sort(samples.begin(), samples.end(), [](const EntryKey& a, const EntryKey& b) {
    return before(a.cents, a.name, a.board, b.cents, b.name, b.board);
  });
  double total = 0;
  for (const EntryKey& s : samples) {
    total += s.weight;
  }
  std::vector<EntryKey> cuts;
  double passed = 0;
  for (const EntryKey& s : samples) {
    if (cuts.size() + 1 < slices &&
        passed >= total * static_cast<double>(cuts.size() + 1) / static_cast<double>(slices)) {
      cuts.push_back(s);
    }
    passed += s.weight;
  }
  return cuts;
}

// Finds in every run where each cut falls: the first entry not before it. A run found damaged
// counts only the entries before the damage.
void locate(const std::vector<BoardRun>& runs, const std::vector<EntryKey>& cuts, Layout& layout) {
  std::vector<std::string> problems(runs.size());
  run_jobs(runs.size(), [&](std::size_t r) {
    const OpenRun& open = layout.opened[r];
    std::vector<Position>& at = layout.cuts[r];
    at.assign(cuts.size(), {layout.counts[r], open.body_end});
    if (open.fd < 0 || layout.counts[r] == 0) {
      return;
    }
    Cursor c;
    start(c, r, open, runs[r].address, {0, open.entries_at}, layout.counts[r], kScanBuffer);
    std::size_t cut = 0;
    std::uint64_t offset = c.next_offset();
    for (advance(c, runs[r]); !c.is_done; advance(c, runs[r])) {
      for (; cut < cuts.size() && !cursor_before_key(c, cuts[cut]); ++cut) {
        at[cut] = {c.index, offset};
      }
      offset = c.next_offset();
    }
    if (!c.problem.empty()) {
      problems[r] = c.problem;
      layout.counts[r] = c.index;
      for (Position& p : at) {
        p.index = std::min(p.index, c.index);
      }
    }
  });
  for (std::string& p : problems) {
    if (!p.empty()) {
      layout.problems.push_back(std::move(p));
    }
  }
}

// One slice's merge: its leaders, how many of each run's entries it ranked, and whether every
// rank was written.
struct Slice {
  std::vector<RankedPlayer> top;
  std::vector<std::uint32_t> ranked;
  std::vector<std::string> problems;
  bool is_written = true;
};

}  // namespace

namespace {

Position slice_start(const Layout& layout, std::size_t r, std::size_t slice) {
  return slice == 0 ? Position{0, layout.opened[r].entries_at} : layout.cuts[r][slice - 1];
}

std::uint32_t slice_end(const Layout& layout, std::size_t r, std::size_t slice) {
  return slice == layout.cuts[r].size() ? layout.counts[r] : layout.cuts[r][slice].index;
}

// Merges one slice of every run, its ranks counted on from first_rank.
Slice merge_slice(const std::vector<BoardRun>& runs, const Layout& layout, std::size_t slice,
                  std::uint32_t first_rank, std::size_t buffer, int scratch_fd,
                  const std::vector<std::uint64_t>& first) {
  Slice out;
  out.ranked.assign(runs.size(), 0);
  std::vector<Cursor> cursors;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Position from = slice_start(layout, r, slice);
    const std::uint32_t end = slice_end(layout, r, slice);
    if (layout.opened[r].fd >= 0 && end > from.index) {
      cursors.emplace_back();
      start(cursors.back(), r, layout.opened[r], runs[r].address, from, end - from.index, buffer);
      cursors.back().ranks.reserve(kRankBuffer);
      advance(cursors.back(), runs[r]);
    }
  }
  if (cursors.empty()) {
    return out;
  }
  LoserTree tree(cursors);
  for (std::uint32_t rank = first_rank;; ++rank) {
    Cursor& c = tree.winner();
    if (c.is_done) {
      break;
    }
    if (out.top.size() < kTopCount) {
      out.top.push_back(
          {rank, c.cents, runs[c.run].address, runs[c.run].bbs_name, std::string(c.name_view())});
    }
    c.ranks.push_back(rank);
    if (c.ranks.size() == kRankBuffer) {
      out.is_written = write_ranks(scratch_fd, c, first[c.run]) && out.is_written;
    }
    ++out.ranked[c.run];
    advance(c, runs[c.run]);
    tree.replay();
  }
  for (Cursor& c : cursors) {
    out.is_written = write_ranks(scratch_fd, c, first[c.run]) && out.is_written;
    if (!c.problem.empty()) {
      out.problems.push_back(c.problem);
    }
  }
  return out;
}

// The slices' results in order: the first ten leaders of all, each run's ranked entries, the
// problems met. True when every rank was written.
bool combine(std::vector<Slice>& slices, std::vector<std::uint32_t>& ranked, MergeTotals& totals,
             std::vector<std::string>& problems) {
  bool is_written = true;
  for (Slice& slice : slices) {
    for (RankedPlayer& p : slice.top) {
      if (totals.top.size() < kTopCount) {
        totals.top.push_back(std::move(p));
      }
    }
    ranked.resize(slice.ranked.size(), 0);
    for (std::size_t r = 0; r < slice.ranked.size(); ++r) {
      ranked[r] += slice.ranked[r];
      totals.players += slice.ranked[r];
    }
    std::move(slice.problems.begin(), slice.problems.end(), std::back_inserter(problems));
    is_written = is_written && slice.is_written;
  }
  for (const std::uint32_t n : ranked) {
    totals.boards += n > 0 ? 1 : 0;
  }
  if (!is_written) {
    problems.emplace_back("the ranks could not all be written to the scratch file");
  }
  return is_written;
}

// Opens every run; leaves out (with a problem) any that cannot be read.
Layout open_all(const std::vector<BoardRun>& runs) {
  Layout layout;
  layout.opened.resize(runs.size());
  layout.counts.assign(runs.size(), 0);
  layout.cuts.resize(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (const std::string why = open_run(runs[r], &layout.opened[r]); !why.empty()) {
      layout.problems.push_back(why);
      if (layout.opened[r].fd >= 0) {
        ::close(std::exchange(layout.opened[r].fd, -1));
      }
      continue;
    }
    layout.counts[r] = layout.opened[r].count;
  }
  return layout;
}

}  // namespace

WeekMerge::WeekMerge(std::vector<BoardRun> runs, std::filesystem::path scratch, std::size_t slices)
    : runs_(std::move(runs)), scratch_(std::move(scratch)), slices_(slices) {}

WeekMerge::~WeekMerge() {
  if (scratch_fd_ >= 0) {
    ::close(scratch_fd_);
    ::unlink(scratch_.c_str());
  }
}

int WeekMerge::run_of(const FtnAddress& address) const {
  for (std::size_t k = 0; k < runs_.size(); ++k) {
    if (runs_[k].address == address && ranked_[k] > 0) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

// Cuts the standings into slices (one thread each, when there are enough entries), merges them
// side by side and puts the slices' results together in order.
bool WeekMerge::run() {
  scratch_fd_ = ::open(scratch_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (scratch_fd_ < 0) {
    problems_.push_back("cannot create " + scratch_.string());
    return false;
  }
  Layout layout = open_all(runs_);
  ranked_.assign(runs_.size(), 0);
  std::uint64_t total = 0;
  first_.assign(runs_.size(), 0);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    first_[r] = total;
    total += layout.counts[r];
  }
  const std::size_t slices =
      slices_ != 0 ? slices_ : std::clamp<std::size_t>(total / kLeastPerSlice, 1, worker_count());
  if (slices > 1) {
    locate(runs_, choose_cuts(sample(runs_, layout, kSamplesPerSlice * slices), slices), layout);
  }
  std::vector<std::uint32_t> first_rank(layout.cuts.empty() ? 1 : layout.cuts[0].size() + 1, 1);
  for (std::size_t slice = 1; slice < first_rank.size(); ++slice) {
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      first_rank[slice] += slice_start(layout, r, slice).index;
    }
  }
  const std::size_t buffer =
      std::clamp(kMergeBuffers / std::max<std::size_t>(1, first_rank.size() * runs_.size()),
                 kLeastBuffer, kScanBuffer);
  std::vector<Slice> done(first_rank.size());
  run_jobs(done.size(), [&](std::size_t slice) {
    done[slice] = merge_slice(runs_, layout, slice, first_rank[slice], buffer, scratch_fd_, first_);
  });
  for (std::string& p : layout.problems) {
    problems_.push_back(std::move(p));
  }
  return combine(done, ranked_, totals_, problems_);
}

bool WeekMerge::for_each_own(
    int run,
    const std::function<void(std::uint32_t, std::int64_t, std::string_view)>& visit) const {
  const auto k = static_cast<std::size_t>(run);
  OpenRun open;
  if (!open_run(runs_[k], &open).empty() ||
      lseek(open.fd, static_cast<off_t>(open.entries_at), SEEK_SET) < 0) {
    return false;
  }
  FdSource source(open.fd);
  PacketReader reader(source, open.body_end - open.entries_at, kScanBuffer, false);
  std::vector<std::uint32_t> ranks(kRankBuffer);
  ScoreEntry entry;
  for (std::uint32_t done = 0; done < ranked_[k];) {
    const std::uint32_t batch = std::min<std::uint32_t>(ranked_[k] - done, kRankBuffer);
    const std::size_t bytes = batch * sizeof(std::uint32_t);
    const auto offset = static_cast<off_t>((first_[k] + done) * sizeof(std::uint32_t));
    if (pread(scratch_fd_, ranks.data(), bytes, offset) != static_cast<ssize_t>(bytes)) {
      return false;
    }
    for (std::uint32_t j = 0; j < batch; ++j) {
      if (!reader.read_score(&entry)) {
        return false;
      }
      visit(ranks[j], entry.cents, entry.name);
    }
    done += batch;
  }
  return true;
}

}  // namespace league
