// The hub's verb. It checks every packet in the inbound (several at a time), each read once from a
// descriptor opened without following a link, and the bytes it verified are what it keeps: the
// newest scores packet of each node and week goes to STEM.spool/weeks/WEEK/. A join request is kept
// for the sysop to approve. For every changed week the kept packets are checked again, merged, and
// signed standings (with the member list) go to every node; nodes the config no longer lists get
// a removal notice once. The inbound files are removed only once the state recording all this is
// saved, after everything written is on the disk, so a run killed at any point leaves the next one
// to take the same packets again and finish.
#include "hub_verb.h"

#include <iostream>

#include "hub_standings.h"
#include "inbound.h"
#include "league_text.h"
#include "player_scores.h"
#include "signing.h"
#include "workers.h"

namespace league {

namespace {

struct Checked {
  std::filesystem::path file;
  std::filesystem::path kept;  // the verified bytes, in the spool; empty unless sound
  PacketCheck check;
};

std::filesystem::path incoming_dir(const LeagueRun& run) {
  return run.spool / "incoming";
}

// Checks every inbound packet of this league, keeping a copy of each sound one.
std::vector<Checked> check_all(const LeagueRun& run) {
  std::vector<Checked> checked;
  for (const std::filesystem::path& file : inbound_packets(run.config.inbound)) {
    checked.push_back({file, {}, {}});
  }
  const KeyLookup key_for = [&](const PacketHeader& h) -> const std::string* {
    const Member* m = h.league == run.config.league ? find_member(run.config, h.from) : nullptr;
    return m != nullptr ? &m->public_key : nullptr;
  };
  run_jobs(checked.size(), [&](std::size_t k) {
    const std::filesystem::path kept = incoming_dir(run) / (std::to_string(k) + ".tlg");
    NewFile copy(kept, 0644, Sync::Later);
    checked[k].check = check_packet_file(checked[k].file, key_for, nullptr, &copy);
    if (checked[k].check.is_sound && copy.finish()) {
      checked[k].kept = kept;
    }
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
  return "";
}

// Last week's packets are taken until its grace period ends.
std::string closed_problem(const LeagueRun& run, const LeagueWeek& week) {
  if (std::string problem = week_window_problem(week, run.week()); !problem.empty()) {
    return problem;
  }
  const bool is_last_week = week_index(week) < week_index(run.week());
  if (is_last_week && run.now_s >= local_week_start_s(run.week()) + kHubGraceS) {
    return "week " + format_week(week) + " is closed: its final standings are out";
  }
  return "";
}

// A join request from a board not yet a member: kept for tt_league approve.
void take_join(LeagueRun& run, const Checked& c) {
  const PacketHeader& h = c.check.header;
  const std::string sender = format_address(h.from);
  const Member request{h.from, c.check.join_key, printable(h.bbs_name)};
  std::string error;
  make_directory(run.spool / "joins");
  if (request.bbs_name.empty() ||
      !write_file(run.spool / "joins" / (address_file_name(h.from) + ".txt"),
                  node_line(request) + "\n", &error)) {
    run.reject(
        c.file, sender,
        request.bbs_name.empty() ? "a join request without a BBS name" : "not kept: " + error);
    return;
  }
  run.handled.push_back(c.file);
  run.note(c.file.filename().string(), sender,
           "join request from " + sender + " (" + request.bbs_name + "): tt_league approve " +
               sender + " " + run.config.stem + ".cfg adds it");
  run.say() << "A request to join from " << sender << " (" << request.bbs_name
            << "): tt_league approve " << sender << "\n";
}

void accept(LeagueRun& run, const Checked& c) {
  const PacketHeader& h = c.check.header;
  const std::string sender = format_address(h.from);
  make_directory(week_dir(run, h.week));
  if (!rename_path(c.kept, run_file(run, h.week, h.from), Sync::Later)) {
    run.note(c.file.filename().string(), sender, "not accepted: cannot keep it in the spool");
    run.exit_code = kExitRejected;
    return;
  }
  run.state.peer(h.from).accept(h.week, h.sequence);
  run.state.received = PacketNote{run.now_s, h.from, h.week, h.sequence, c.file.filename()};
  run.state.mark_dirty(h.week);
  run.fresh.push_back(run_file(run, h.week, h.from));
  run.handled.push_back(c.file);
  run.note(c.file.filename().string(), sender,
           "accepted: " + std::to_string(c.check.entries) + " players of week " +
               format_week(h.week) + ", sequence " + std::to_string(h.sequence));
}

// The fate of one checked inbound packet.
void take_packet(LeagueRun& run, const Checked& c) {
  const PacketHeader& h = c.check.header;
  if (c.check.has_header && h.league != run.config.league) {
    return;  // another league's, in a shared inbound: its own run takes it
  }
  const std::string sender = c.check.has_header ? format_address(h.from) : "";
  if (!c.check.is_sound) {
    run.reject(c.file, sender, c.check.reason);
    return;
  }
  if (h.kind == PacketKind::Join && find_member(run.config, h.from) == nullptr) {
    take_join(run, c);
    return;
  }
  run.state.peer(h.from).heard_s = run.now_s;
  if (const std::string clock = clock_problem(h.created_s, run.now_s); !clock.empty()) {
    run.reject(c.file, sender, clock);
  } else if (const std::string problem = scores_problem(run, h); !problem.empty()) {
    run.reject(c.file, sender, problem);
  } else if (const std::string old = closed_problem(run, h.week); !old.empty()) {
    run.ignore(c.file, sender, old);
  } else if (h.sequence <= run.state.peer(h.from).last_sequence(h.week)) {
    run.ignore(c.file, sender, "replay: sequence " + std::to_string(h.sequence) + " already seen");
  } else {
    accept(run, c);
  }
}

// The hub's own board: its scores for a week, kept like a node's when they changed.
void take_own_scores(LeagueRun& run, const LeagueWeek& week, const BoardScores& scores) {
  if (!scores.is_read) {
    run.note("player.dat", format_address(run.config.address), "not read: " + scores.error);
    run.err << "tt_league: " << scores.error << "\n";
    run.exit_code = kExitRejected;
    return;
  }
  // Sequence and time stay 0, so the same players give the same bytes and no needless merge.
  const PacketHeader header{PacketKind::Scores, run.config.address, run.config.address, week, 0, 0,
                            run.config.league,  run.config.bbs_name};
  std::string body;
  append_u32(body, static_cast<std::uint32_t>(scores.entries.size()));
  for (const CompactScore& e : scores.entries) {
    append_score(body, e.cents, e.name_view());
  }
  const std::string packet = signed_packet(header, body, run.key);
  const std::filesystem::path file = run_file(run, week, run.config.address);
  if (read_file(file, kMaxPacketBytes) == packet) {
    return;
  }
  make_directory(week_dir(run, week));
  if (write_file(file, packet, nullptr)) {
    run.state.mark_dirty(week);
  }
}

void take_own_board(LeagueRun& run) {
  const OpenWeeks open = read_open_weeks(run.config.door_dir, run.now_s, kGraceS);
  if (open.has_last) {
    take_own_scores(run, open.last, open.final_scores);
  }
  take_own_scores(run, open.week, open.current);
}

}  // namespace

int run_hub(LeagueRun& run) {
  std::error_code error;
  std::filesystem::remove_all(incoming_dir(run), error);  // copies a killed run left
  make_directory(incoming_dir(run));
  if (run.config.has_door_dir) {
    take_own_board(run);
  }
  for (const Checked& c : check_all(run)) {
    take_packet(run, c);
  }
  std::filesystem::remove_all(incoming_dir(run), error);
  // The inbound files stay until the state, saved at the end of the run once everything written
  // is on the disk, says which weeks changed: a run killed before that takes them in again.
  send_removal_notices(run);
  const std::vector<std::int64_t> dirty = run.state.dirty;
  for (const std::int64_t index : dirty) {
    send_week_standings(run, week_from_index(index));
  }
  if (dirty.empty()) {
    run.say() << "Nothing new: no standings changed\n";
  }
  prune_spool(run);
  return run.exit_code;
}

}  // namespace league
