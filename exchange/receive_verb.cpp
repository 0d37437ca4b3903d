// A node's receive. Each standings packet in the inbound meets the checks in turn; those that pass
// go into league.dat week by week (a late update of last week's final standings too), and once
// every file is handled the four standings files are written for the board's current week, so
// that on Monday the bulletins show last week's winners. A packet of another league (a board in
// several leagues shares one inbound) is left for that league's run. A removal notice from the hub
// takes the standings down.
#include "receive_verb.h"

#include <algorithm>
#include <iostream>

#include "inbound.h"
#include "standings_files.h"

namespace league {

namespace {

struct Receiving {
  LeagueFile file;
  bool has_changed = false;
};

// What a sound standings packet must also be before it is installed; "" when it is.
std::string standings_problem(const LeagueRun& run, const PacketHeader& h) {
  if (h.kind != PacketKind::Standings) {
    return "not a standings packet";
  }
  if (h.to != run.config.address) {
    run.warn("the hub addressed standings to " + format_address(h.to) + ", not to this board " +
             format_address(run.config.address) + ": its Node line for this board may be mistyped");
    return "addressed to " + format_address(h.to) + ", not this board";
  }
  return "";
}

void take_removal(LeagueRun& run, Receiving& r, const std::filesystem::path& file,
                  const std::string& sender) {
  run.state.removed_s = run.now_s;
  remove_standings_files(run.config.door_dir, run.config.stem);
  r.file = LeagueFile{};
  r.has_changed = false;
  run.handled.push_back(file);
  run.note(file.filename().string(), sender,
           "removed: the hub no longer lists this board; the standings are taken down");
  run.err << "tt_league: the hub " << sender << " has removed this board from the league "
          << run.config.league << "; its standings are no longer shown\n";
}

void take_standings(LeagueRun& run, Receiving& r, const std::filesystem::path& file,
                    Standings standings, const PacketHeader& h) {
  const std::string sender = format_address(h.from);
  standings.board = run.config.address;
  standings.bbs_name = run.config.bbs_name;
  const bool listed = std::any_of(standings.members.begin(), standings.members.end(),
                                  [&](const MemberBoard& m) { return m.address == h.to; });
  if (!standings.members.empty() && !listed) {
    run.warn("the hub's member list does not hold this board's address " +
             format_address(run.config.address) + "; ask its sysop to check the Node line");
  }
  const std::size_t own = standings.own.size();
  const std::uint32_t players = standings.players;
  install_week(r.file, std::move(standings), run.week());
  r.has_changed = true;
  run.state.removed_s = 0;
  run.state.peer(h.from).accept(h.week, h.sequence);
  run.state.received = PacketNote{run.now_s, h.from, h.week, h.sequence, file.filename().string()};
  run.handled.push_back(file);
  run.note(file.filename().string(), sender,
           "installed: week " + format_week(h.week) + ", sequence " + std::to_string(h.sequence) +
               ", " + std::to_string(own) + " of this board's players ranked among " +
               std::to_string(players));
  run.say() << "Installed the standings of week " << format_week(h.week) << ": " << own << " of "
            << players << " players are ours\n";
}

// The fate of one inbound file: left alone, rejected, ignored or installed.
void receive_file(LeagueRun& run, Receiving& r, const std::filesystem::path& file) {
  const Member& hub = *run.config.hub;
  Standings standings;
  const PacketCheck check = check_packet_file(
      file,
      [&](const PacketHeader& h) {
        return h.from == hub.address && h.league == run.config.league ? &hub.public_key : nullptr;
      },
      &standings);
  if (check.has_header && check.header.league != run.config.league) {
    return;  // another league's: its own run takes it
  }
  const std::string sender = check.has_header ? format_address(check.header.from) : "";
  if (!check.is_sound) {
    if (check.reason == "unknown sender") {
      const PacketCheck again = check_packet_file(
          file, [&](const PacketHeader&) { return &hub.public_key; }, nullptr);
      if (again.is_sound) {
        run.warn("a packet signed with the hub's key came from " + sender + ", not from " +
                 format_address(hub.address) + ": is the Hub address in " + run.config.stem +
                 ".cfg mistyped?");
      }
    }
    run.reject(file, sender, check.reason);
    return;
  }
  const PacketHeader& h = check.header;
  run.state.peer(hub.address).heard_s = run.now_s;
  if (const std::string problem = clock_problem(h.created_s, run.now_s); !problem.empty()) {
    run.reject(file, sender, problem);
  } else if (h.kind == PacketKind::Removal && h.to == run.config.address) {
    take_removal(run, r, file, sender);
  } else if (const std::string wrong = standings_problem(run, h); !wrong.empty()) {
    run.reject(file, sender, wrong);
  } else if (const std::string old = week_window_problem(h.week, run.week()); !old.empty()) {
    run.ignore(file, sender, old);
  } else if (h.sequence <= run.state.peer(hub.address).last_sequence(h.week)) {
    run.ignore(file, sender, "replay: sequence " + std::to_string(h.sequence) + " already seen");
  } else {
    take_standings(run, r, file, std::move(standings), h);
  }
}

}  // namespace

int run_receive(LeagueRun& run) {
  const auto files = inbound_packets(run.config.inbound);
  Receiving r;
  const auto installed = installed_file(run.config.door_dir, run.config.stem);
  if (installed) {
    r.file = *installed;
  }
  for (const std::filesystem::path& file : files) {
    receive_file(run, r, file);
  }
  if (files.empty()) {
    run.say() << "No standings in " << run.config.inbound.string() << "\n";
  }
  // Written when standings came, and at every run while some are installed, so that a new week
  // shows last week's winners even before the hub sends anything for it.
  if ((r.has_changed || installed) && run.state.removed_s == 0) {
    std::string error;
    if (!write_standings_files(run.config.door_dir, run.config.stem, r.file, run.week(), true,
                               &error)) {
      run.note("-", format_address(run.config.address), "not installed: " + error);
      run.err << "tt_league: " << error << "\n";
      run.handled.clear();
      return kExitUsage;
    }
  }
  return run.exit_code;
}

}  // namespace league
