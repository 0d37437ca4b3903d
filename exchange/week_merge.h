// The hub's merge of one week: every board's scores packet is already in standings order, so the
// whole league is ranked by streaming k-way merges (a loser tree over one small buffered reader
// per board) without ever holding the entries. The range of the standings is cut into slices at
// net worths sampled from the boards, and the slices are merged side by side on several threads,
// each knowing how many players rank above its slice. Each entry's rank goes to a scratch file,
// in the board's own order, so that a board's standings can be written afterwards from its packet
// and its ranks read side by side. Memory grows with the number of boards, not with the players.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn_address.h"
#include "league_dat.h"

namespace league {

// One board's accepted scores packet for the week.
struct BoardRun {
  FtnAddress address;
  std::string bbs_name;        // as the hub's league.cfg names it
  std::filesystem::path file;  // a checked scores packet
};

struct MergeTotals {
  std::uint32_t players = 0;  // entries ranked
  std::uint32_t boards = 0;   // runs with at least one entry
  std::vector<RankedPlayer> top;
};

class WeekMerge {
 public:
  // Ranks every entry of runs; the scratch file holds the ranks until this object is gone. A run
  // that cannot be read is left out and named in problems(). slices: how many slices to merge
  // side by side; 0 chooses by the number of entries and of processors.
  WeekMerge(std::vector<BoardRun> runs, std::filesystem::path scratch, std::size_t slices = 0);
  ~WeekMerge();
  WeekMerge(const WeekMerge&) = delete;
  WeekMerge& operator=(const WeekMerge&) = delete;

  bool run();  // false when the scratch file cannot be written
  const MergeTotals& totals() const { return totals_; }
  const std::vector<std::string>& problems() const { return problems_; }
  const std::vector<BoardRun>& runs() const { return runs_; }
  // The index of the run of the board at address, or -1 when it sent nothing this week.
  int run_of(const FtnAddress& address) const;
  std::uint32_t ranked(int run) const { return ranked_[static_cast<std::size_t>(run)]; }
  // Calls visit(rank, cents, name) for each ranked entry of the run, best first. May be called
  // from several threads at once for different runs.
  bool for_each_own(
      int run,
      const std::function<void(std::uint32_t, std::int64_t, std::string_view)>& visit) const;

 private:
  std::vector<BoardRun> runs_;
  std::filesystem::path scratch_;
  std::size_t slices_;
  int scratch_fd_ = -1;
  std::vector<std::uint64_t> first_;   // each run's first slot in the scratch file
  std::vector<std::uint32_t> ranked_;  // entries of each run that were ranked
  std::vector<std::string> problems_;
  MergeTotals totals_;
};

}  // namespace league
