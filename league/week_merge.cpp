// The merge itself. A cursor reads one board's packet a small buffer at a time; the loser tree
// keeps the cursors in standings order (net worth, then name without regard to case, then board
// address, then the name's bytes) with one comparison per tree level for each entry taken.
#include "week_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "league_text.h"
#include "packet.h"

namespace league {

namespace {

constexpr std::size_t kCursorBuffer = 16 * 1024;  // per board: 1,000 boards stay near 16 MB
constexpr std::size_t kRankBuffer = 1024;         // ranks held per board before they are written

// An open packet positioned on its entries.
struct OpenRun {
  int fd = -1;
  std::unique_ptr<FdSource> source;
  std::unique_ptr<PacketReader> reader;
  std::uint32_t count = 0;

  OpenRun() = default;
  // The reader points at the source, which stays where it is on the heap when moved.
  OpenRun(OpenRun&& other) noexcept
      : fd(std::exchange(other.fd, -1)),
        source(std::move(other.source)),
        reader(std::move(other.reader)),
        count(other.count) {}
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
std::string open_run(const BoardRun& run, std::size_t buffer, OpenRun* out) {
  out->fd = ::open(run.file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (out->fd < 0 || fstat(out->fd, &info) != 0) {
    return "cannot open " + run.file.string();
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size <= kSignatureBytes || size > kMaxPacketBytes) {
    return run.file.string() + " has the wrong size";
  }
  out->source = std::make_unique<FdSource>(out->fd);
  out->reader = std::make_unique<PacketReader>(*out->source, size - kSignatureBytes, buffer, false);
  PacketHeader header;
  if (!out->reader->read_header(&header) || header.kind != PacketKind::Scores ||
      !out->reader->read_count(&out->count, 10)) {
    return run.file.string() + ": " + out->reader->fault();
  }
  return "";
}

}  // namespace

struct MergeCursor {
  int run = 0;
  OpenRun open;
  ScoreEntry entry;
  std::uint32_t left = 0;  // entries still to read after entry
  bool is_done = false;
  std::vector<std::uint32_t> ranks;  // waiting to be written
  std::uint64_t written = 0;         // ranks already in the scratch file
};

namespace {

// Standings order across boards.
bool goes_before(const MergeCursor& a, const MergeCursor& b, const std::vector<BoardRun>& runs) {
  if (a.is_done || b.is_done) {
    return !a.is_done;
  }
  if (a.entry.cents != b.entry.cents) {
    return a.entry.cents > b.entry.cents;
  }
  if (const int folded = compare_folded(a.entry.name, b.entry.name); folded != 0) {
    return folded < 0;
  }
  const FtnAddress& aa = runs[static_cast<std::size_t>(a.run)].address;
  const FtnAddress& ba = runs[static_cast<std::size_t>(b.run)].address;
  if (aa != ba) {
    return aa < ba;
  }
  return a.entry.name < b.entry.name;
}

// A loser tree: node 0 holds the overall winner, nodes 1..k-1 the loser of the match played there;
// cursor i sits at leaf k + i.
class LoserTree {
 public:
  LoserTree(std::vector<MergeCursor>& cursors, const std::vector<BoardRun>& runs)
      : cursors_(cursors), runs_(runs), k_(cursors.size()), tree_(std::max<std::size_t>(k_, 1)) {
    std::vector<std::size_t> winners(2 * k_);
    for (std::size_t i = 0; i < k_; ++i) {
      winners[k_ + i] = i;
    }
    for (std::size_t n = k_ - 1; n >= 1 && k_ > 1; --n) {
      const std::size_t a = winners[2 * n];
      const std::size_t b = winners[2 * n + 1];
      const bool a_wins = before(a, b);
      winners[n] = a_wins ? a : b;
      tree_[n] = a_wins ? b : a;
    }
    tree_[0] = k_ > 1 ? winners[1] : 0;
  }
  std::size_t winner() const { return tree_[0]; }
  // Plays the winner's new entry back up to the root.
  void replay() {
    std::size_t winner = tree_[0];
    for (std::size_t n = (winner + k_) / 2; n >= 1; n /= 2) {
      if (before(tree_[n], winner)) {
        std::swap(tree_[n], winner);
      }
    }
    tree_[0] = winner;
  }

 private:
  bool before(std::size_t a, std::size_t b) const {
    return goes_before(cursors_[a], cursors_[b], runs_);
  }
  std::vector<MergeCursor>& cursors_;
  const std::vector<BoardRun>& runs_;
  std::size_t k_;
  std::vector<std::size_t> tree_;
};

bool write_ranks(int fd, MergeCursor& c, std::uint64_t first) {
  const std::size_t bytes = c.ranks.size() * sizeof(std::uint32_t);
  const auto offset = static_cast<off_t>((first + c.written) * sizeof(std::uint32_t));
  const bool ok =
      bytes == 0 || pwrite(fd, c.ranks.data(), bytes, offset) == static_cast<ssize_t>(bytes);
  c.written += c.ranks.size();
  c.ranks.clear();
  return ok;
}

}  // namespace

WeekMerge::WeekMerge(std::vector<BoardRun> runs, std::filesystem::path scratch)
    : runs_(std::move(runs)), scratch_(std::move(scratch)) {}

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

namespace {

// Reads the cursor's next entry, or marks it done.
void advance(MergeCursor& c, std::vector<std::string>& problems, const BoardRun& run) {
  if (c.left == 0) {
    c.is_done = true;
    return;
  }
  --c.left;
  if (!c.open.reader->read_score(&c.entry)) {
    problems.push_back(run.file.string() + ": " + c.open.reader->fault());
    c.is_done = true;
  }
}

}  // namespace

bool WeekMerge::run() {
  scratch_fd_ = ::open(scratch_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (scratch_fd_ < 0) {
    problems_.push_back("cannot create " + scratch_.string());
    return false;
  }
  first_.assign(runs_.size(), 0);
  ranked_.assign(runs_.size(), 0);
  std::vector<MergeCursor> cursors;
  cursors.reserve(runs_.size());
  std::uint64_t slots = 0;
  for (std::size_t k = 0; k < runs_.size(); ++k) {
    MergeCursor c;
    c.run = static_cast<int>(k);
    if (const std::string why = open_run(runs_[k], kCursorBuffer, &c.open); !why.empty()) {
      problems_.push_back(why);
      continue;
    }
    first_[k] = slots;
    slots += c.open.count;
    c.left = c.open.count;
    c.ranks.reserve(kRankBuffer);
    advance(c, problems_, runs_[k]);
    cursors.push_back(std::move(c));
  }
  return cursors.empty() || rank_all(cursors);
}

bool WeekMerge::rank_all(std::vector<MergeCursor>& cursors) {
  LoserTree tree(cursors, runs_);
  bool is_written = true;
  for (std::uint32_t rank = 1;; ++rank) {
    MergeCursor& c = cursors[tree.winner()];
    if (c.is_done) {
      break;
    }
    const auto run = static_cast<std::size_t>(c.run);
    if (totals_.top.size() < kTopCount) {
      totals_.top.push_back(
          {rank, c.entry.cents, runs_[run].address, runs_[run].bbs_name, c.entry.name});
    }
    c.ranks.push_back(rank);
    if (c.ranks.size() == kRankBuffer) {
      is_written = write_ranks(scratch_fd_, c, first_[run]) && is_written;
    }
    ++ranked_[run];
    ++totals_.players;
    advance(c, problems_, runs_[run]);
    tree.replay();
  }
  for (MergeCursor& c : cursors) {
    is_written = write_ranks(scratch_fd_, c, first_[static_cast<std::size_t>(c.run)]) && is_written;
  }
  for (const std::uint32_t n : ranked_) {
    totals_.boards += n > 0 ? 1 : 0;
  }
  if (!is_written) {
    problems_.push_back("cannot write " + scratch_.string());
  }
  return is_written;
}

bool WeekMerge::for_each_own(
    int run,
    const std::function<void(std::uint32_t, std::int64_t, std::string_view)>& visit) const {
  const auto k = static_cast<std::size_t>(run);
  OpenRun open;
  if (!open_run(runs_[k], kCursorBuffer, &open).empty()) {
    return false;
  }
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
      if (!open.reader->read_score(&entry)) {
        return false;
      }
      visit(ranks[j], entry.cents, entry.name);
    }
    done += batch;
  }
  return true;
}

}  // namespace league
