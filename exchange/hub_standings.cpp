// The merge of one week and what goes out of it. The packets kept in the spool were verified when
// they came in; they are verified again here (the spool is only a directory), and a packet that
// fails is left out of the merge and logged. Each node's standings are streamed to a new file in
// the spool's out/ through the league's file layer, signed as they go, and queued.
#include "hub_standings.h"

#include <iostream>

#include "inbound.h"
#include "league_text.h"
#include "outbound.h"
#include "standings_files.h"
#include "week_merge.h"
#include "workers.h"

namespace league {

namespace {

constexpr std::size_t kWriteChunk = 256 * 1024;

// The week's kept packets that pass their check again: the hub's own board, then every node's.
std::vector<BoardRun> verified_runs(LeagueRun& run, const LeagueWeek& week) {
  struct Candidate {
    BoardRun board;
    std::string key;
    std::string problem;
  };
  std::vector<Candidate> candidates;
  if (run.config.has_door_dir) {
    candidates.push_back(
        {{run.config.address, run.config.bbs_name, run_file(run, week, run.config.address)},
         run.key.public_key(),
         {}});
  }
  for (const Member& m : run.config.nodes) {
    candidates.push_back(
        {{m.address, m.bbs_name, run_file(run, week, m.address)}, m.public_key, {}});
  }
  std::error_code error;
  std::erase_if(candidates,
                [&](const Candidate& c) { return !std::filesystem::exists(c.board.file, error); });
  run_jobs(candidates.size(), [&](std::size_t k) {
    Candidate& c = candidates[k];
    // What this run kept it verified moments ago, from the very bytes it wrote.
    if (std::find(run.fresh.begin(), run.fresh.end(), c.board.file) != run.fresh.end()) {
      return;
    }
    const PacketCheck check = check_packet_file(
        c.board.file, [&](const PacketHeader&) { return &c.key; }, nullptr);
    const PacketHeader& h = check.header;
    if (!check.is_sound) {
      c.problem = check.reason;
    } else if (h.kind != PacketKind::Scores || h.from != c.board.address || h.week != week ||
               h.league != run.config.league) {
      c.problem = "it is not this board's scores of this week";
    }
  });
  std::vector<BoardRun> runs;
  for (Candidate& c : candidates) {
    if (c.problem.empty()) {
      runs.push_back(std::move(c.board));
    } else {
      run.note(c.board.file.filename().string(), format_address(c.board.address),
               "merge of week " + format_week(week) + ": the kept packet fails its check (" +
                   c.problem + "); left out");
      run.exit_code = kExitRejected;
    }
  }
  return runs;
}

std::vector<MemberBoard> member_list(const LeagueRun& run) {
  std::vector<MemberBoard> members{{run.config.address, run.config.bbs_name}};
  for (const Member& m : run.config.nodes) {
    members.push_back({m.address, m.bbs_name});
  }
  return members;
}

// A signed standings packet for one board, streamed to path: the totals and the top ten, the
// board's own players' ranks as the merge left them, then the member list.
bool write_standings(const std::filesystem::path& path, const PacketHeader& header,
                     const WeekMerge& merge, int own, const std::vector<MemberBoard>& members,
                     const SecretKey& key) {
  const MergeTotals& totals = merge.totals();
  std::string buffer;
  append_header(buffer, header);
  append_u32(buffer, totals.players);
  append_u32(buffer, totals.boards);
  append_u32(buffer, static_cast<std::uint32_t>(totals.top.size()));
  for (const RankedPlayer& p : totals.top) {
    append_top(buffer, p);
  }
  append_u32(buffer, own >= 0 ? merge.ranked(own) : 0);
  NewFile file(path, 0644, Sync::Later);
  StreamSigner signer;
  const auto flush = [&] {
    signer.update(buffer);
    file.write(buffer);
    buffer.clear();
  };
  bool ok = true;
  if (own >= 0) {
    ok =
        merge.for_each_own(own, [&](std::uint32_t rank, std::int64_t cents, std::string_view name) {
          append_own(buffer, rank, cents, name);
          if (buffer.size() >= kWriteChunk) {
            flush();
          }
        });
  }
  append_u32(buffer, static_cast<std::uint32_t>(members.size()));
  for (const MemberBoard& m : members) {
    append_member(buffer, m);
  }
  flush();
  return file.write(signer.finish(key)) && file.finish() && ok;
}

// The hub's own league.dat, bulletins and page with this week's standings in them.
void install_own(LeagueRun& run, const LeagueWeek& week, const WeekMerge& merge) {
  LeagueFile file = installed_file(run.config.door_dir, run.config.stem).value_or(LeagueFile{});
  Standings s{run.config.league,     week,
              run.state.sequence,    run.now_s,
              run.config.address,    run.config.bbs_name,
              merge.totals().boards, merge.totals().players,
              merge.totals().top,    {},
              member_list(run)};
  const int own = merge.run_of(run.config.address);
  if (own >= 0) {
    merge.for_each_own(own, [&](std::uint32_t rank, std::int64_t cents, std::string_view name) {
      s.own.push_back({rank, cents, std::string(name)});
    });
  }
  install_week(file, std::move(s), run.week());
  std::string error;
  if (!write_standings_files(run.config.door_dir, run.config.stem, file, run.week(),
                             run.config.has_door_dir, &error)) {
    run.err << "tt_league: " << error << "\n";
    run.exit_code = kExitUsage;
  }
}

// Writes every node's standings for the merged week and queues them, several nodes at a time;
// each job touches only its own node's files (its packet, its .flo and .bsy), and the log is
// written afterwards, in order. True when every node's went out.
bool send_standings(LeagueRun& run, const LeagueWeek& week, const WeekMerge& merge) {
  const std::vector<Member>& nodes = run.config.nodes;
  const std::vector<MemberBoard> members = member_list(run);
  std::vector<PacketHeader> headers;
  std::vector<std::string> names;
  for (const Member& m : nodes) {
    headers.push_back(next_header(run, PacketKind::Standings, m.address, week));
    names.push_back(packet_file_name(run.config.address, m.address, headers.back().sequence));
  }
  const std::filesystem::path ours = std::filesystem::absolute(run.out_dir());
  std::vector<std::string> errors(nodes.size());
  run_jobs(nodes.size(), [&](std::size_t k) {
    errors[k] = write_standings(ours / names[k], headers[k], merge, merge.run_of(nodes[k].address),
                                members, run.key)
                    ? attach_written(run, headers[k], names[k], Sync::Later)
                    : "cannot write " + (ours / names[k]).string();
  });
  bool all = true;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const std::string to = format_address(nodes[k].address);
    if (!errors[k].empty()) {
      run.note(names[k], to, "not queued: " + errors[k]);
      run.err << "tt_league: " << errors[k] << "\n";
      run.exit_code = kExitRejected;
      all = false;
      continue;
    }
    run.note(names[k], to,
             "queued: standings of week " + format_week(week) + ", sequence " +
                 std::to_string(headers[k].sequence) + ", to " + to);
  }
  return all;
}

}  // namespace

std::filesystem::path week_dir(const LeagueRun& run, const LeagueWeek& week) {
  return run.spool / "weeks" / format_week(week);
}

std::filesystem::path run_file(const LeagueRun& run, const LeagueWeek& week,
                               const FtnAddress& board) {
  return week_dir(run, week) / (address_file_name(board) + kPacketExtension);
}

void send_week_standings(LeagueRun& run, const LeagueWeek& week) {
  WeekMerge merge(verified_runs(run, week), run.spool / "ranks.tmp");
  const bool merged = merge.run();
  for (const std::string& problem : merge.problems()) {
    run.note("-", "-", "merge of week " + format_week(week) + ": " + problem);
  }
  if (!merged) {
    run.exit_code = kExitRejected;
    return;
  }
  run.note("-", format_address(run.config.address),
           "merged: week " + format_week(week) + ", " + std::to_string(merge.totals().players) +
               " players on " + std::to_string(merge.totals().boards) + " boards");
  const bool sent = send_standings(run, week, merge);
  install_own(run, week, merge);
  if (sent) {
    std::erase(run.state.dirty, week_index(week));
  }
  run.say() << "Week " << format_week(week) << ": " << thousands(merge.totals().players)
            << " players on " << merge.totals().boards << " boards; standings queued to "
            << run.config.nodes.size() << " nodes\n";
}

void send_removal_notices(LeagueRun& run) {
  auto& told = run.state.told_removed;
  std::erase_if(told, [&](const FtnAddress& a) { return find_member(run.config, a) != nullptr; });
  std::vector<FtnAddress> removed;
  for (const PeerState& p : run.state.peers) {
    const bool is_told = std::find(told.begin(), told.end(), p.address) != told.end();
    if (p.address != run.config.address && find_member(run.config, p.address) == nullptr &&
        !is_told && p.heard_s != 0) {
      removed.push_back(p.address);
    }
  }
  for (const FtnAddress& to : removed) {
    const PacketHeader header = next_header(run, PacketKind::Removal, to, run.week());
    std::string name;
    if (queue_packet(run, header, signed_packet(header, "", run.key), &name)) {
      told.push_back(to);
      run.note(name, format_address(to),
               "queued: a removal notice to " + format_address(to) + ", no longer a Node");
    }
  }
}

void prune_spool(const LeagueRun& run) {
  std::error_code error;
  const std::int64_t now = week_index(run.week());
  const bool last_is_open = run.now_s < local_week_start_s(run.week()) + kHubGraceS;
  const std::int64_t oldest = now - (last_is_open ? kWeeksBehind : 0);
  for (const auto& entry : std::filesystem::directory_iterator(run.spool / "weeks", error)) {
    const auto week = parse_week(entry.path().filename().string());
    const bool is_dirty = week && std::find(run.state.dirty.begin(), run.state.dirty.end(),
                                            week_index(*week)) != run.state.dirty.end();
    if (week && week_index(*week) < oldest && !is_dirty) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

}  // namespace league
