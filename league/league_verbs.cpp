// The command line of tt_league and what every verb shares: reading league.cfg (every bad line is
// reported with its number), the spool's lock, the state, the key; and the three fates of an
// inbound file, each logged.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "inbound.h"
#include "league_run.h"
#include "outbound.h"

namespace league {

namespace {

// Takes a command line to an exit code. run_league sends keygen off before any configuration is
// read; the other verbs load it first. status then only reads the state and prints it, without the
// lock, while send, hub and receive go through run_verb, which checks role, key, lock and
// directories, hands the verb a LeagueRun and saves the state it leaves. The functions after
// run_verb are the shared steps for judging, building and queueing packets and for disposing of
// inbound files.
constexpr char kUsage[] =
    "Usage: tt_league keygen KEYFILE\n"
    "       tt_league send [CONFIG]      (node) queue this board's scores to the hub\n"
    "       tt_league hub [CONFIG]       (hub) merge the scores and queue the standings\n"
    "       tt_league receive [CONFIG]   (node) install the hub's standings\n"
    "       tt_league status [CONFIG]\n"
    "CONFIG is league.cfg in the current directory unless given.\n";

// Holds the spool's lock for a run; a second run waits for the first to finish.
class SpoolLock {
 public:
  // flock waits until the other run lets go. A signal only restarts the wait; any other error
  // leaves fd_ at -1, which is_held() reports. The lock belongs to the open descriptor, so it ends
  // with the process even after a crash, and a lock file left on disk blocks nobody.
  explicit SpoolLock(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
      }
    }
  }
  ~SpoolLock() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  // A copy would close the same descriptor, dropping the lock while the first holder still counts
  // on it.
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;
  bool is_held() const { return fd_ >= 0; }

 private:
  int fd_;
};

int keygen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << kUsage;
    return kExitUsage;
  }
  std::string error;
  const auto public_key = create_key_file(args[1], &error);
  if (!public_key) {
    err << "tt_league: " << args[1] << " " << error << "\n";
    return kExitUsage;
  }
  // Only the public key goes to out, so it can be redirected to a file; the advice goes to err.
  out << *public_key << "\n";
  err << "tt_league: secret key written to " << args[1]
      << " (mode 0600). Send the line above to the hub's sysop.\n";
  return kExitOk;
}

std::optional<LeagueConfig> load_config(const std::filesystem::path& path, std::ostream& err) {
  ParsedConfig parsed = read_league_config(path);
  for (const ConfigProblem& p : parsed.problems) {
    err << path.string();
    if (p.line > 0) {
      err << ":" << p.line;
    }
    err << ": " << p.message << "\n";
  }
  // Tested after the loop, so that one run reports all the problems; a single one is enough to
  // refuse the configuration.
  if (!parsed.problems.empty()) {
    return std::nullopt;
  }
  return std::move(parsed.config);
}

// The directories a verb needs must exist (the outbound is made if missing, as mailers do).
bool check_directories(const LeagueConfig& c, std::ostream& err) {
  std::error_code error;
  for (const auto* dir : {&c.inbound, &c.door_dir}) {
    if (!std::filesystem::is_directory(*dir, error)) {
      err << "tt_league: " << dir->string() << " is not a directory\n";
      return false;
    }
  }
  // The error is not looked at here, since the directory test that follows decides.
  std::filesystem::create_directories(c.outbound, error);
  if (!std::filesystem::is_directory(c.outbound, error)) {
    err << "tt_league: the outbound " << c.outbound.string() << " cannot be made\n";
    return false;
  }
  return true;
}

std::string when(std::int64_t at_s) {
  return at_s == 0 ? "never" : format_utc(at_s) + " UTC";
}

std::string note_text(const std::optional<PacketNote>& n, const char* direction) {
  if (!n) {
    return "never";
  }
  return when(n->at_s) + ", " + n->file + " " + direction + " " + format_address(n->peer) +
         ", week " + format_week(n->week) + ", sequence " + std::to_string(n->sequence);
}

void print_status(const LeagueConfig& c, const LeagueState& s, std::int64_t now_s,
                  std::ostream& out) {
  out << "League " << c.league << ", week " << format_week(league_week_of(now_s)) << "\n";
  out << "This board: " << format_address(c.address) << " " << c.bbs_name << " ("
      << (c.role == Role::Hub ? "hub" : "node") << ")\n";
  out << "Last sent:     " << note_text(s.sent, "to") << "\n";
  out << "Last received: " << note_text(s.received, "from") << "\n";
  if (c.role == Role::Node && c.hub) {
    // find_peer, unlike peer(), adds nothing: a hub not yet met gives null and prints as "never".
    const PeerState* hub = s.find_peer(c.hub->address);
    out << "Hub " << format_address(c.hub->address) << ": last heard "
        << when(hub ? hub->heard_s : 0) << "\n";
    return;
  }
  out << "Nodes (" << c.nodes.size() << "):\n";
  for (const Member& m : c.nodes) {
    const PeerState* p = s.find_peer(m.address);
    out << "  " << format_address(m.address) << "  " << m.bbs_name << "  last heard "
        << when(p ? p->heard_s : 0) << "\n";
  }
}

LeagueState load_state(const std::filesystem::path& spool) {
  const auto text = read_whole_file(spool / "state");
  // With no state to read, the run starts empty: no peer has been heard and the sequence is 0,
  // from which next_sequence jumps to the clock.
  return text ? parse_state(*text) : LeagueState{};
}

// The verbs that change things: lock, state and key, then the verb itself, then the state.
int run_verb(const std::string& verb, LeagueConfig config, std::int64_t now_s, std::ostream& out,
             std::ostream& err) {
  const bool wants_hub = verb == "hub";
  // Only "hub" runs on a hub, and the other verbs only on a node. For "send" on a hub, wants_hub
  // is false and the role is Hub, so the two differ and the verb is refused.
  if ((config.role == Role::Hub) != wants_hub) {
    err << "tt_league: " << verb << " is for a " << (wants_hub ? "hub" : "node")
        << "; this league.cfg says Role " << (wants_hub ? "node" : "hub") << "\n";
    return kExitUsage;
  }
  std::string error;
  // Loaded before anything is created or locked, so a bad key file leaves no spool behind and
  // waits for no other run.
  auto key = load_key_file(config.key_file, &error);
  if (!key) {
    err << "tt_league: the key file " << config.key_file.string() << " " << error << "\n";
    return kExitUsage;
  }
  const std::filesystem::path spool = config.config_dir / "league.spool";
  std::error_code ec;
  // ec goes unread: if the spool itself cannot be made, opening the lock file in it fails, and
  // that is reported.
  std::filesystem::create_directories(spool / "out", ec);
  // Taken before load_state and kept until this function returns, after the save. Otherwise two
  // runs could load the same state, use the same sequence number and overwrite each other's peers.
  SpoolLock lock(spool / "lock");
  if (!check_directories(config, err) || !lock.is_held()) {
    if (!lock.is_held()) {
      err << "tt_league: cannot use " << spool.string() << "\n";
    }
    return kExitUsage;
  }
  // Built before config is moved into the run, as config_dir is needed here.
  LeagueLog log(config.config_dir / "league.log");
  LeagueRun run{std::move(config), *key, load_state(spool), std::move(log), spool, now_s, out, err};
  const int code = verb == "send" ? run_send(run) : verb == "hub" ? run_hub(run) : run_receive(run);
  // Saved whatever the verb returned, so that a run with one rejected packet still remembers the
  // rest of its work. A failed save replaces the verb's own code.
  if (!replace_file(spool / "state", format_state(run.state))) {
    err << "tt_league: cannot save " << (spool / "state").string() << "\n";
    return kExitUsage;
  }
  return code;
}

}  // namespace

// Moves the file out of the inbound and records it in both the log and err. The run can go on with
// other files; exit_code keeps the rejection, as nothing here sets it back.
void LeagueRun::reject(const std::filesystem::path& file, std::string_view sender,
                       const std::string& why) {
  const bool moved = move_to_bad(file, config.inbound);
  note(file.filename().string(), sender,
       "rejected: " + why + (moved ? "" : " (could not be moved to bad/)"));
  err << "tt_league: rejected " << file.filename().string() << ": " << why << "\n";
  exit_code = kExitRejected;
}

// Unlike reject(), this deletes the file, writes only to the log and leaves exit_code alone. A
// failed delete goes unreported.
void LeagueRun::ignore(const std::filesystem::path& file, std::string_view sender,
                       const std::string& why) const {
  std::error_code error;
  std::filesystem::remove(file, error);
  note(file.filename().string(), sender, "ignored: " + why);
}

std::string week_window_problem(const LeagueWeek& week, const LeagueWeek& now) {
  // Running week numbers make the turn of the year an ordinary step: 2021-W01 less 2020-W53 is 1,
  // which is still allowed.
  const std::int64_t offset = week_index(week) - week_index(now);
  if (offset > kWeeksAhead) {
    return "week " + format_week(week) + " is too far ahead";
  }
  if (offset < -kWeeksBehind) {
    return "week " + format_week(week) + " is an old week";
  }
  return "";
}

PacketCheck check_packet_file(const std::filesystem::path& file, const KeyLookup& key_for,
                              Standings* standings) {
  PacketCheck failed;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // The size is asked of the open descriptor, not the path, so it belongs to the file that is read
  // even if the name is replaced meanwhile.
  if (fd < 0 || fstat(fd, &info) != 0) {
    if (fd >= 0) {
      ::close(fd);
    }
    failed.reason = "cannot be read";
    return failed;
  }
  FdSource source(fd);
  PacketCheck check =
      check_packet(source, static_cast<std::uint64_t>(info.st_size), key_for, standings);
  ::close(fd);
  return check;
}

std::string scores_packet(const PacketHeader& header, const std::vector<ScoreEntry>& entries,
                          const SecretKey& key) {
  // Takes the first kMaxEntries and does not sort, so the caller must pass the entries best first.
  // The count written ahead of the entries has to match the number appended.
  const std::size_t count = std::min<std::size_t>(entries.size(), kMaxEntries);
  std::string packet;
  append_header(packet, header);
  append_u32(packet, static_cast<std::uint32_t>(count));
  for (std::size_t k = 0; k < count; ++k) {
    append_score(packet, entries[k].cents, entries[k].name);
  }
  // Signed last, once the header, count and entries are all in place.
  sign_packet(packet, key);
  return packet;
}

bool queue_written(LeagueRun& run, const FtnAddress& to, const std::string& file_name) {
  // Absolute, so that the queued path does not depend on the directory this run was started in.
  const std::filesystem::path ours = std::filesystem::absolute(run.out_dir());
  std::string error;
  if (queue_attach(run.config.outbound, run.config.address.zone, to, ours / file_name, ours,
                   &error)) {
    return true;
  }
  // A failure is logged and printed here, but exit_code is left to the caller.
  run.note(file_name, format_address(to), "not queued: " + error);
  run.err << "tt_league: " << error << "\n";
  return false;
}

bool queue_packet(LeagueRun& run, const FtnAddress& to, const std::string& packet,
                  std::uint64_t sequence, std::string* file_name) {
  *file_name = packet_file_name(run.config.address, to, sequence);
  const std::filesystem::path path = run.out_dir() / *file_name;
  // The packet is complete under its final name before it is queued, so the queue never names a
  // half-written file. *file_name is already set, even when this fails.
  if (!replace_file(path, packet)) {
    run.note(*file_name, format_address(to), "not queued: cannot write " + path.string());
    run.err << "tt_league: cannot write " << path.string() << "\n";
    return false;
  }
  return queue_written(run, to, *file_name);
}

int run_league(const std::vector<std::string>& args, std::int64_t now_s, std::ostream& out,
               std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string& verb = args[0];
  if (verb == "keygen") {
    return keygen(args, out, err);
  }
  const bool is_known = verb == "send" || verb == "hub" || verb == "receive" || verb == "status";
  // args counts the verb itself, so two means one CONFIG at most.
  if (!is_known || args.size() > 2) {
    err << kUsage;
    return kExitUsage;
  }
  const std::filesystem::path path = args.size() == 2 ? args[1] : "league.cfg";
  auto config = load_config(path, err);
  if (!config) {
    return kExitUsage;
  }
  // Needs no lock: the state file is replaced by a rename, so this reads either the old one or the
  // new one whole.
  if (verb == "status") {
    print_status(*config, load_state(config->config_dir / "league.spool"), now_s, out);
    return kExitOk;
  }
  return run_verb(verb, std::move(*config), now_s, out, err);
}

}  // namespace league
