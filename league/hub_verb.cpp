// The hub's verb. It checks every scores packet in the inbound (several at a time: the signature
// over the whole file first, then addresses, league, week and sequence), keeps the newest per node
// and week in league.spool/weeks/WEEK/, adds its own board when league.cfg names a DoorDir, and for
// every week that changed merges the standings and queues a signed standings packet to every node.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <set>

#include "inbound.h"
#include "league_run.h"
#include "league_text.h"
#include "outbound.h"
#include "player_scores.h"
#include "signing.h"
#include "standings_files.h"
#include "week_merge.h"
#include "workers.h"

namespace league {

namespace {

constexpr std::size_t kWriteChunk = 256 * 1024;

struct Checked {
  std::filesystem::path file;
  PacketCheck check;
};

std::filesystem::path week_dir(const LeagueRun& run, const LeagueWeek& week) {
  return run.spool / "weeks" / format_week(week);
}

std::filesystem::path run_file(const LeagueRun& run, const LeagueWeek& week,
                               const FtnAddress& board) {
  return week_dir(run, week) / (address_file_name(board) + kPacketExtension);
}

std::vector<Checked> check_all(const LeagueRun& run) {
  std::vector<Checked> checked;
  for (const std::filesystem::path& file : inbound_packets(run.config.inbound)) {
    checked.push_back({file, {}});
  }
  const KeyLookup key_for = [&](const PacketHeader& h) -> const std::string* {
    const Member* m = find_member(run.config, h.from);
    return m != nullptr ? &m->public_key : nullptr;
  };
  run_jobs(checked.size(), [&](std::size_t k) {
    checked[k].check = check_packet_file(checked[k].file, key_for, nullptr);
  });
  return checked;
}

std::string scores_problem(const LeagueRun& run, const PacketHeader& h) {
  if (h.kind != PacketKind::Scores) {
    return "not a scores packet";
  }
  if (h.to != run.config.address) {
    return "addressed to " + format_address(h.to) + ", not this hub";
  }
  if (h.league != run.config.league) {
    return "for another league";
  }
  return "";
}

// The fate of one checked inbound packet; the week it changed, if it was accepted.
void take_packet(LeagueRun& run, const Checked& c, std::set<std::int64_t>& changed) {
  const std::string sender = c.check.has_header ? format_address(c.check.header.from) : "";
  if (!c.check.is_sound) {
    run.reject(c.file, sender, c.check.reason);
    return;
  }
  const PacketHeader& h = c.check.header;
  PeerState& peer = run.state.peer(h.from);
  peer.heard_s = run.now_s;
  if (const std::string problem = scores_problem(run, h); !problem.empty()) {
    run.reject(c.file, sender, problem);
  } else if (const std::string old = week_window_problem(h.week, run.week()); !old.empty()) {
    run.ignore(c.file, sender, old);
  } else if (h.sequence <= peer.last_sequence) {
    run.ignore(c.file, sender, "replay: sequence " + std::to_string(h.sequence) + " already seen");
  } else {
    std::error_code error;
    std::filesystem::create_directories(week_dir(run, h.week), error);
    if (!move_file(c.file, run_file(run, h.week, h.from))) {
      run.note(c.file.filename().string(), sender, "not accepted: cannot move it to the spool");
      run.exit_code = kExitRejected;
      return;
    }
    peer.last_sequence = h.sequence;
    run.state.received = PacketNote{run.now_s, h.from, h.week, h.sequence, c.file.filename()};
    changed.insert(week_index(h.week));
    run.note(c.file.filename().string(), sender,
             "accepted: " + std::to_string(c.check.entries) + " players of week " +
                 format_week(h.week) + ", sequence " + std::to_string(h.sequence));
  }
}

// The hub's own board: its scores for this week, kept like a node's when they changed.
void take_own_scores(LeagueRun& run, std::set<std::int64_t>& changed) {
  const LeagueWeek week = run.week();
  const BoardScores scores = read_board_scores(run.config.door_dir, week);
  if (!scores.is_read) {
    run.note("player.dat", format_address(run.config.address), "not read: " + scores.error);
    run.err << "tt_league: " << scores.error << "\n";
    run.exit_code = kExitRejected;
    return;
  }
  // Sequence and time stay 0, so the same players give the same bytes and no needless merge.
  const PacketHeader header{PacketKind::Scores, run.config.address, run.config.address, week, 0, 0,
                            run.config.league,  run.config.bbs_name};
  const std::string packet = scores_packet(header, scores.entries, run.key);
  const std::filesystem::path file = run_file(run, week, run.config.address);
  if (read_whole_file(file) == packet) {
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(week_dir(run, week), error);
  if (replace_file(file, packet)) {
    changed.insert(week_index(week));
  }
}

// A signed standings packet for one board, streamed to path: the totals and the top ten, then
// the board's own players' ranks as the merge left them.
bool write_standings(const std::filesystem::path& path, const PacketHeader& header,
                     const WeekMerge& merge, int run, const SecretKey& key) {
  const MergeTotals& totals = merge.totals();
  std::string buffer;
  append_header(buffer, header);
  append_u32(buffer, totals.players);
  append_u32(buffer, totals.boards);
  append_u32(buffer, static_cast<std::uint32_t>(totals.top.size()));
  for (const RankedPlayer& p : totals.top) {
    append_top(buffer, p);
  }
  append_u32(buffer, run >= 0 ? merge.ranked(run) : 0);
  const std::filesystem::path scratch = path.string() + ".tmp";
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  StreamSigner signer;
  bool ok = true;
  const auto flush = [&] {
    signer.update(buffer);
    ok = write_all(fd, buffer) && ok;
    buffer.clear();
  };
  if (run >= 0) {
    ok =
        merge.for_each_own(run, [&](std::uint32_t rank, std::int64_t cents, std::string_view name) {
          append_own(buffer, rank, cents, name);
          if (buffer.size() >= kWriteChunk) {
            flush();
          }
        });
  }
  flush();
  ok = write_all(fd, signer.finish(key)) && ok;
  ok = ::close(fd) == 0 && ok;
  std::error_code error;
  if (ok) {
    std::filesystem::rename(scratch, path, error);
  }
  return ok && !error;
}

std::vector<BoardRun> runs_of_week(const LeagueRun& run, const LeagueWeek& week) {
  std::vector<BoardRun> runs;
  std::error_code error;
  if (run.config.has_door_dir &&
      std::filesystem::exists(run_file(run, week, run.config.address), error)) {
    runs.push_back(
        {run.config.address, run.config.bbs_name, run_file(run, week, run.config.address)});
  }
  for (const Member& m : run.config.nodes) {
    if (std::filesystem::exists(run_file(run, week, m.address), error)) {
      runs.push_back({m.address, m.bbs_name, run_file(run, week, m.address)});
    }
  }
  return runs;
}

// The hub's own league.dat and bulletins, unless a later week is already installed.
void install_own(LeagueRun& run, const LeagueWeek& week, const WeekMerge& merge) {
  const auto installed = installed_week(run.config.door_dir);
  if (installed && week < *installed) {
    return;
  }
  Standings s{run.config.league,     week,
              run.state.sequence,    run.now_s,
              run.config.address,    run.config.bbs_name,
              merge.totals().boards, merge.totals().players,
              merge.totals().top,    {}};
  const int own = merge.run_of(run.config.address);
  if (own >= 0) {
    merge.for_each_own(own, [&](std::uint32_t rank, std::int64_t cents, std::string_view name) {
      s.own.push_back({rank, cents, std::string(name)});
    });
  }
  std::string error;
  if (!install_standings(run.config.door_dir, s, run.config.has_door_dir, &error)) {
    run.err << "tt_league: " << error << "\n";
    run.exit_code = kExitUsage;
  }
}

// Writes every node's standings for the merged week (several at once), then queues them.
// Writes every node's standings for the merged week and queues them, several nodes at a time;
// each job touches only its own node's files, and the log is written afterwards, in order.
void send_standings(LeagueRun& run, const LeagueWeek& week, const WeekMerge& merge) {
  const std::vector<Member>& nodes = run.config.nodes;
  std::vector<PacketHeader> headers;
  std::vector<std::string> names;
  for (const Member& m : nodes) {
    headers.push_back({PacketKind::Standings, run.config.address, m.address, week,
                       run.state.next_sequence(run.now_s), run.now_s, run.config.league,
                       run.config.bbs_name});
    names.push_back(packet_file_name(run.config.address, m.address, headers.back().sequence));
  }
  const std::filesystem::path ours = std::filesystem::absolute(run.out_dir());
  std::vector<std::string> errors(nodes.size());
  run_jobs(nodes.size(), [&](std::size_t k) {
    if (!write_standings(ours / names[k], headers[k], merge, merge.run_of(nodes[k].address),
                         run.key)) {
      errors[k] = "cannot write " + (ours / names[k]).string();
    } else {
      queue_attach(run.config.outbound, run.config.address.zone, nodes[k].address, ours / names[k],
                   ours, &errors[k]);
    }
  });
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const std::string to = format_address(nodes[k].address);
    if (!errors[k].empty()) {
      run.note(names[k], to, "not queued: " + errors[k]);
      run.err << "tt_league: " << errors[k] << "\n";
      run.exit_code = kExitRejected;
      continue;
    }
    run.note(names[k], to,
             "queued: standings of week " + format_week(week) + ", sequence " +
                 std::to_string(headers[k].sequence) + ", to " + to);
  }
}

bool merge_week(LeagueRun& run, const LeagueWeek& week) {
  WeekMerge merge(runs_of_week(run, week), run.spool / "ranks.tmp");
  const bool merged = merge.run();
  for (const std::string& problem : merge.problems()) {
    run.note("-", "-", "merge of week " + format_week(week) + ": " + problem);
  }
  if (!merged) {
    run.exit_code = kExitRejected;
    return false;
  }
  run.note("-", format_address(run.config.address),
           "merged: week " + format_week(week) + ", " + std::to_string(merge.totals().players) +
               " players on " + std::to_string(merge.totals().boards) + " boards");
  send_standings(run, week, merge);
  install_own(run, week, merge);
  run.out << "Week " << format_week(week) << ": " << thousands(merge.totals().players)
          << " players on " << merge.totals().boards << " boards; standings queued to "
          << run.config.nodes.size() << " nodes\n";
  return true;
}

// Weeks that can no longer change are dropped from the spool.
void prune_weeks(const LeagueRun& run) {
  std::error_code error;
  const std::int64_t oldest = week_index(run.week()) - kWeeksBehind;
  for (const auto& entry : std::filesystem::directory_iterator(run.spool / "weeks", error)) {
    const auto week = parse_week(entry.path().filename().string());
    if (week && week_index(*week) < oldest) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

}  // namespace

int run_hub(LeagueRun& run) {
  std::set<std::int64_t> changed;
  if (run.config.has_door_dir) {
    take_own_scores(run, changed);
  }
  for (const Checked& c : check_all(run)) {
    take_packet(run, c, changed);
  }
  for (const std::int64_t index : changed) {
    merge_week(run, week_from_index(index));
  }
  if (changed.empty()) {
    run.out << "Nothing new: no standings changed\n";
  }
  prune_weeks(run);
  return run.exit_code;
}

}  // namespace league
