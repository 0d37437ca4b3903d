// The league's members as the sysops see them: tt_league approve, which turns a kept join request
// into a Node line of the hub's config, and tt_league status, which says what this board sent (and
// whether the mailer has taken it yet), received and heard, and who the league's members are.
#include "member_verbs.h"

#include <iostream>

#include "league_text.h"
#include "standings_files.h"

namespace league {

namespace {

// Zero is how the state marks a thing that has not happened, so it must not be formatted as a
// date.
std::string when(std::int64_t at_s) {
  return at_s == 0 ? "never" : format_utc(at_s) + " UTC";
}

void print_notes(const LeagueRun& run) {
  const LeagueState& s = run.state;
  if (s.sent.empty()) {
    run.out << "Last sent:     never\n";
  }
  for (const PacketNote& n : s.sent) {
    std::error_code error;
    // A packet counts as sent once its file has left the out directory. The check does not throw;
    // a file that cannot be examined is reported as sent too.
    const bool waits = std::filesystem::exists(run.out_dir() / n.file, error);
    run.out << "Week " << format_week(n.week) << ": " << n.file << " to " << format_address(n.peer)
            << ", sequence " << n.sequence << ", "
            << (waits ? "queued at " : "sent (the mailer took it); queued at ") << when(n.at_s)
            << "\n";
  }
  if (s.received) {
    run.out << "Last received: " << when(s.received->at_s) << ", " << s.received->file << " from "
            << format_address(s.received->peer) << ", week " << format_week(s.received->week)
            << ", sequence " << s.received->sequence << "\n";
  } else {
    run.out << "Last received: never\n";
  }
}

void print_node_status(const LeagueRun& run) {
  const LeagueConfig& c = run.config;
  // find_peer gives null for a hub not met yet, which is shown as "never", like a heard_s of 0.
  const PeerState* hub = run.state.find_peer(c.hub->address);
  run.out << "Hub " << format_address(c.hub->address) << ": last heard "
          << when(hub ? hub->heard_s : 0) << "\n";
  if (run.state.removed_s != 0) {
    run.out << "The hub removed this board from the league on " << when(run.state.removed_s)
            << "; no standings are shown\n";
  }
  // A node's own config is not asked for the members; the list comes from the standings installed
  // in the door's directory, so it is as old as those.
  const auto file = installed_file(c.door_dir, c.stem);
  if (!file || file->members.empty()) {
    run.out << "Members: not known yet (the hub's standings bring the list)\n";
    return;
  }
  run.out << "Members (" << file->members.size() << "), as the hub last sent them:\n";
  for (const MemberBoard& m : file->members) {
    run.out << "  " << format_address(m.address) << "  " << printable(m.bbs_name)
            << (m.address == c.address ? "  (this board)" : "") << "\n";
  }
}

// The members come from the config and the times from the state, so a node just approved is listed
// as "never" heard.
void print_hub_status(const LeagueRun& run) {
  const LeagueConfig& c = run.config;
  run.out << "Nodes (" << c.nodes.size() << "):\n";
  for (const Member& m : c.nodes) {
    const PeerState* p = run.state.find_peer(m.address);
    run.out << "  " << format_address(m.address) << "  " << m.bbs_name << "  last heard "
            << when(p ? p->heard_s : 0) << "\n";
  }
  std::error_code error;
  // Without a joins directory the error_code form yields an empty range, and nothing is printed.
  for (const auto& e : std::filesystem::directory_iterator(run.spool / "joins", error)) {
    const auto line = read_file(e.path(), 4096);
    if (line) {
      run.out << "Asks to join: " << printable(*line) << "\n";
    }
  }
}

}  // namespace

void print_status(const LeagueRun& run) {
  const LeagueConfig& c = run.config;
  run.out << "League " << c.league << " (" << c.config_file.filename().string() << "), week of "
          << format_week(run.week()) << "\n";
  run.out << "This board: " << format_address(c.address) << " " << c.bbs_name << " ("
          << (c.role == Role::Hub ? "hub" : "node") << ")\n";
  print_notes(run);
  // print_node_status dereferences c.hub, so the test for it must stay.
  if (c.role == Role::Node && c.hub) {
    print_node_status(run);
  } else {
    print_hub_status(run);
  }
}

// The kept request already holds the text of a Node line; approving appends it to the config file.
// run.config is not changed, so the new member counts from the next run that reads the config.
int run_approve(LeagueRun& run, const std::string& address_text) {
  const auto address = parse_address(address_text);
  if (!address) {
    run.err << "tt_league: " << address_text << " is not an address (ZONE:NET/NODE)\n";
    return kExitUsage;
  }
  // The file name is built from the parsed address, not from the text as typed.
  const std::filesystem::path request =
      run.spool / "joins" / (address_file_name(*address) + ".txt");
  const auto line = read_file(request, 4096);
  if (!line) {
    run.err << "tt_league: no request to join from " << address_text << " has come in\n";
    return kExitUsage;
  }
  // The leftover request is dropped here, so status stops listing it. This also clears up after a
  // run killed between writing the config and removing the request.
  if (find_member(run.config, *address) != nullptr) {
    remove_path(request);
    run.err << "tt_league: " << address_text << " is a member already\n";
    return kExitUsage;
  }
  const auto text = read_file(run.config.config_file, 16 * 1024 * 1024);
  // An unreadable config becomes an empty string only for the moment; the !text test below refuses
  // to write, so the file is not replaced by the one new line.
  std::string updated = text.value_or("");
  // Without this, a last line lacking its newline would run together with the added one.
  if (!updated.empty() && updated.back() != '\n') {
    updated += "\n";
  }
  updated += *line;
  // The new line must read as a Node line of this config before it is written.
  const ParsedConfig check = parse_league_config(updated, run.config.config_dir);
  std::string error;
  // The tests run left to right, so the file is written only after the updated text parsed without
  // a problem. error stays empty unless the write was tried, and the message then ends at the
  // path.
  if (!text || !check.problems.empty() || !write_file(run.config.config_file, updated, &error)) {
    run.err << "tt_league: cannot add the Node line to " << run.config.config_file.string()
            << (error.empty() ? "" : ": " + error) << "\n";
    return kExitUsage;
  }
  // Only now, with the config written, may the request go; on the failure above it stays and
  // approve can be run again.
  remove_path(request);
  run.note("-", address_text, "approved: " + printable(*line));
  run.say() << "Added to " << run.config.config_file.string() << ": " << printable(*line) << "\n";
  return kExitOk;
}

}  // namespace league
