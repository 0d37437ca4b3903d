// A node's two verbs. send builds the board's scores packet for the current week from player.dat,
// signs it and queues it to the hub. receive checks every standings packet in the inbound (the
// hub's signature first, then the addresses, the league, the week and the sequence number) and
// installs the newest for the door and the BBS.
#include <algorithm>
#include <iostream>

#include "inbound.h"
#include "league_run.h"
#include "player_scores.h"
#include "standings_files.h"

namespace league {

namespace {

// What a sound standings packet must also be before it is installed; "" when it is.
std::string standings_problem(const LeagueRun& run, const PacketHeader& h) {
  if (h.kind != PacketKind::Standings) {
    return "not a standings packet";
  }
  if (h.to != run.config.address) {
    return "addressed to " + format_address(h.to) + ", not this board";
  }
  if (h.league != run.config.league) {
    return "for another league";
  }
  return "";
}

// The fate of one inbound file: rejected, ignored or installed.
void receive_file(LeagueRun& run, const std::filesystem::path& file) {
  const Member& hub = *run.config.hub;
  Standings standings;
  // The lookup knows one key, the hub's, so a packet that names another sender gets nullptr and
  // comes back as "unknown sender" before its body is parsed. Precondition: run.config.hub is set.
  const PacketCheck check = check_packet_file(
      file,
      [&](const PacketHeader& h) { return h.from == hub.address ? &hub.public_key : nullptr; },
      &standings);
  // Without has_header the address may be only partly filled in, so the sender stays blank. On an
  // unsound packet it is merely what the packet claims.
  const std::string sender = check.has_header ? format_address(check.header.from) : "";
  if (!check.is_sound) {
    run.reject(file, sender, check.reason);
    return;
  }
  PeerState& peer = run.state.peer(hub.address);
  // The signature has been checked by now, so the hub counts as heard from even when a later test
  // turns this packet down.
  peer.heard_s = run.now_s;
  const PacketHeader& h = check.header;
  if (const std::string problem = standings_problem(run, h); !problem.empty()) {
    run.reject(file, sender, problem);
    return;
  }
  if (const std::string problem = week_window_problem(h.week, run.week()); !problem.empty()) {
    run.ignore(file, sender, problem);
    return;
  }
  // Equal counts as seen: with last_sequence 41, a packet numbered 41 is ignored and 42 goes on.
  if (h.sequence <= peer.last_sequence) {
    run.ignore(file, sender, "replay: sequence " + std::to_string(h.sequence) + " already seen");
    return;
  }
  // Only a strictly older week is stale, so a higher sequence for the same week replaces what is
  // installed: over 2024-W02, W01 is ignored and W02 goes through. With nothing installed the test
  // is skipped.
  if (const auto installed = installed_week(run.config.door_dir);
      installed && h.week < *installed) {
    run.ignore(file, sender,
               "stale: week " + format_week(h.week) + " is older than the installed " +
                   format_week(*installed));
    return;
  }
  // check_packet fills in the league, week, sequence and time from the header; the board's own
  // identity comes from the configuration.
  standings.board = run.config.address;
  standings.bbs_name = run.config.bbs_name;
  std::string error;
  // On failure last_sequence stays as it was and the file is left in place, so a later run can
  // still take the same packet. The exit code waits in run while the loop goes on to the next
  // file.
  if (!install_standings(run.config.door_dir, standings, true, &error)) {
    run.note(file.filename().string(), sender, "not installed: " + error);
    run.err << "tt_league: " << error << "\n";
    run.exit_code = kExitUsage;
    return;
  }
  peer.last_sequence = h.sequence;
  run.state.received = PacketNote{run.now_s, h.from, h.week, h.sequence, file.filename().string()};
  // Removal may fail quietly: a file that stays behind is no longer above last_sequence, so it
  // would be ignored as a replay.
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  run.note(file.filename().string(), sender,
           "installed: week " + format_week(h.week) + ", sequence " + std::to_string(h.sequence) +
               ", " + std::to_string(standings.own.size()) +
               " of this board's players ranked among " + std::to_string(standings.players));
  run.out << "Installed the standings of week " << format_week(h.week) << ": "
          << standings.own.size() << " of " << standings.players << " players are ours\n";
}

}  // namespace

int run_send(LeagueRun& run) {
  const LeagueWeek week = run.week();
  // The scores are read before next_sequence is called, so an unreadable player file draws no
  // number.
  const BoardScores scores = read_board_scores(run.config.door_dir, week);
  if (!scores.is_read) {
    run.note("-", format_address(run.config.address), "not sent: " + scores.error);
    run.err << "tt_league: " << scores.error << "\n";
    return kExitRejected;
  }
  // The values must follow PacketHeader's field order; swapping the two addresses or the two names
  // would still compile.
  PacketHeader header{PacketKind::Scores,
                      run.config.address,
                      run.config.hub->address,
                      week,
                      run.state.next_sequence(run.now_s),
                      run.now_s,
                      run.config.league,
                      run.config.bbs_name};
  const std::string packet = scores_packet(header, scores.entries, run.key);
  std::string name;
  if (!queue_packet(run, header.to, packet, header.sequence, &name)) {
    return kExitRejected;
  }
  run.state.sent = PacketNote{run.now_s, header.to, week, header.sequence, name};
  // The count reported follows the packet's limit: 100,250 entries are reported as 100,000 sent.
  const std::size_t sent = std::min<std::size_t>(scores.entries.size(), kMaxEntries);
  const std::string what = "queued: " + std::to_string(sent) + " players of week " +
                           format_week(week) + ", sequence " + std::to_string(header.sequence) +
                           ", to " + format_address(header.to);
  run.note(name, format_address(run.config.address), what);
  run.out << "Queued " << name << " for the hub " << format_address(header.to) << ": " << sent
          << " players, week " << format_week(week) << "\n";
  if (scores.entries.size() > kMaxEntries) {
    run.out << "Only the best " << kMaxEntries << " of " << scores.entries.size()
            << " players were sent\n";
  }
  if (scores.left_out > 0) {
    run.out << scores.left_out << " player records were left out (unusable name or money)\n";
  }
  return kExitOk;
}

// Each file is judged against the state the one before it left: once sequence 42 is installed, a
// 41 later in the list is ignored.
int run_receive(LeagueRun& run) {
  const auto files = inbound_packets(run.config.inbound);
  for (const std::filesystem::path& file : files) {
    receive_file(run, file);
  }
  if (files.empty()) {
    run.out << "No standings in " << run.config.inbound.string() << "\n";
  }
  return run.exit_code;
}

}  // namespace league
