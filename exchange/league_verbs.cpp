// The command line of tt_league and what every verb shares: reading the config (every bad line is
// reported with its number), the spool's lock, the state, the key; the three fates of an inbound
// file, each logged; and the checked reading and the queuing of packets.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "inbound.h"
#include "league_run.h"
#include "league_text.h"
#include "outbound.h"
#include "trott_version.h"

namespace league {

namespace {

constexpr char kUsage[] =
    "Usage: tt_league [-v] VERB [CONFIG]\n"
    "  keygen KEYFILE     make this board's secret key and print its public key\n"
    "  pubkey KEYFILE     print the public key of a key file again\n"
    "  send [CONFIG]      (node) queue this board's scores to the hub\n"
    "  receive [CONFIG]   (node) install the hub's standings\n"
    "  join [CONFIG]      (node) queue a request to join, with this board's public key\n"
    "  hub [CONFIG]       (hub) merge the scores and queue the standings\n"
    "  approve ADDRESS [CONFIG]  (hub) add the board that asked to join\n"
    "  status [CONFIG]    what was sent, received and heard, and the league's members\n"
    "CONFIG is league.cfg in the current directory unless given; league-NAME.cfg is another\n"
    "league. -v tells what a verb did; without it a verb that goes well prints nothing.\n";

// Holds the spool's lock for a run; a second run of the same league waits for the first.
class SpoolLock {
 public:
  explicit SpoolLock(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)) {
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
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;
  bool is_held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A byte source that also writes every byte it hands out to a new file.
class CopyingSource final : public ByteSource {
 public:
  CopyingSource(ByteSource& from, NewFile& to) : from_(from), to_(to) {}
  std::size_t read(std::uint8_t* out, std::size_t size) override {
    const std::size_t n = from_.read(out, size);
    to_.write({reinterpret_cast<const char*>(out), n});
    return n;
  }

 private:
  ByteSource& from_;
  NewFile& to_;
};

struct Command {
  bool verbose = false;
  std::vector<std::string> words;  // the verb and its arguments
};

Command parse_command(const std::vector<std::string>& args) {
  Command c;
  for (const std::string& a : args) {
    if (a == "-v" || a == "--verbose") {
      c.verbose = true;
    } else {
      c.words.push_back(a);
    }
  }
  return c;
}

int key_verb(const Command& c, std::ostream& out, std::ostream& err) {
  if (c.words.size() != 2) {
    err << kUsage;
    return kExitUsage;
  }
  std::string error;
  if (c.words[0] == "pubkey") {
    const auto key = load_key_file(c.words[1], &error);
    if (!key) {
      err << "tt_league: " << c.words[1] << " " << error << "\n";
      return kExitUsage;
    }
    out << public_key_text(key->public_key()) << "\n";
    return kExitOk;
  }
  const auto public_key = create_key_file(c.words[1], &error);
  if (!public_key) {
    err << "tt_league: " << c.words[1] << " " << error << "\n";
    return kExitUsage;
  }
  out << *public_key << "\n";
  if (c.verbose) {
    out << "Secret key written to " << c.words[1] << " (mode 0600). Send the line above to the "
        << "hub's sysop, or use tt_league join.\n";
  }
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
  if (!make_directory(c.outbound)) {
    err << "tt_league: the outbound " << c.outbound.string() << " cannot be made\n";
    return false;
  }
  return true;
}

// The spool's out/ is shared with the mailer, which deletes what it has sent: it takes the spool's
// group write permission, so a mailer running as a user of the BBS's group may.
void make_out_directory(const std::filesystem::path& spool) {
  make_directory(spool / "out");
  struct stat info {};
  struct stat out {};
  if (::stat(spool.c_str(), &info) == 0 && (info.st_mode & S_IWGRP) != 0 &&
      ::stat((spool / "out").c_str(), &out) == 0 && (out.st_mode & S_IWGRP) == 0) {
    ::chmod((spool / "out").c_str(), (out.st_mode & 07777) | S_IWGRP | S_ISGID);
  }
}

LeagueState load_state(const std::filesystem::path& spool) {
  const auto text = read_file(spool / "state", 64 * 1024 * 1024);
  return text ? parse_state(*text) : LeagueState{};
}

bool is_hub_verb(const std::string& verb) {
  return verb == "hub" || verb == "approve";
}

int dispatch(LeagueRun& run, const Command& c) {
  const std::string& verb = c.words[0];
  if (verb == "send") {
    return run_send(run);
  }
  if (verb == "receive") {
    return run_receive(run);
  }
  if (verb == "join") {
    return run_join(run);
  }
  if (verb == "approve") {
    return run_approve(run, c.words[1]);
  }
  return run_hub(run);
}

// The verbs that change things: lock, state and key, then the verb itself, then the state.
int run_verb(const Command& c, LeagueConfig config, std::int64_t now_s, std::ostream& out,
             std::ostream& err) {
  const std::string& verb = c.words[0];
  const bool wants_hub = is_hub_verb(verb);
  if ((config.role == Role::Hub) != wants_hub) {
    err << "tt_league: " << verb << " is for a " << (wants_hub ? "hub" : "node")
        << "; this league.cfg says Role " << (wants_hub ? "node" : "hub") << "\n";
    return kExitUsage;
  }
  std::string error;
  auto key = load_key_file(config.key_file, &error);
  if (!key) {
    err << "tt_league: the key file " << config.key_file.string() << " " << error << "\n";
    return kExitUsage;
  }
  const std::filesystem::path spool = config.spool;
  make_out_directory(spool);
  SpoolLock lock(spool / "lock");
  if (!check_directories(config, err) || !lock.is_held()) {
    if (!lock.is_held()) {
      err << "tt_league: cannot use " << spool.string() << "\n";
    }
    return kExitUsage;
  }
  LeagueLog log(config.config_dir / (config.stem + ".log"));
  LeagueRun run{
      std::move(config), *key, load_state(spool), std::move(log), spool, now_s, c.verbose, out, err,
      kExitOk,           {}};
  const int code = dispatch(run, c);
  if (!run.save_state()) {
    return kExitUsage;
  }
  run.remove_handled();
  return code;
}

}  // namespace

std::ostream& LeagueRun::say() const {
  static std::ostream nowhere(nullptr);
  return verbose ? out : nowhere;
}

void LeagueRun::reject(const std::filesystem::path& file, std::string_view sender,
                       const std::string& why) {
  const bool moved = move_to_bad(file, config.inbound);
  note(file.filename().string(), sender,
       "rejected: " + why + (moved ? "" : " (could not be moved to bad/)"));
  err << "tt_league: rejected " << printable(file.filename().string()) << ": " << why << "\n";
  exit_code = kExitRejected;
}

void LeagueRun::ignore(const std::filesystem::path& file, std::string_view sender,
                       const std::string& why) const {
  remove_path(file);
  note(file.filename().string(), sender, "ignored: " + why);
}

bool LeagueRun::save_state() {
  state.forget_before(week_from_index(week_index(week()) - kWeeksBehind - 1));
  // What the state records must be on the disk before it: files written to be synced later.
  for (const std::filesystem::path* dir : {&spool, &config.outbound, &config.door_dir}) {
    sync_file_system(*dir);
  }
  std::string error;
  if (!write_file(spool / "state", format_state(state), &error)) {
    err << "tt_league: cannot save the state: " << error << "\n";
    return false;
  }
  return true;
}

void LeagueRun::remove_handled() {
  for (const std::filesystem::path& file : handled) {
    remove_path(file);
  }
  handled.clear();
}

std::string week_window_problem(const LeagueWeek& week, const LeagueWeek& now) {
  const std::int64_t offset = week_index(week) - week_index(now);
  if (offset > kWeeksAhead) {
    return "week " + format_week(week) + " is too far ahead";
  }
  if (offset < -kWeeksBehind) {
    return "week " + format_week(week) + " is an old week";
  }
  return "";
}

std::string clock_problem(std::int64_t created_s, std::int64_t now_s) {
  if (created_s - now_s > kClockSlackS) {
    return "built " + format_difference(created_s - now_s) +
           " ahead of this board's clock (more than 3 h): one of the two clocks is wrong";
  }
  return "";
}

PacketCheck check_packet_file(const std::filesystem::path& file, const KeyLookup& key_for,
                              Standings* standings, NewFile* keep) {
  PacketCheck failed;
  std::string why;
  const ReadOnlyFile opened = ReadOnlyFile::open(file, &why);
  if (!opened) {
    failed.reason = why;
    return failed;
  }
  FdSource source(opened.fd());
  if (keep == nullptr) {
    return check_packet(source, opened.size(), key_for, standings);
  }
  CopyingSource copying(source, *keep);
  return check_packet(copying, opened.size(), key_for, standings);
}

std::optional<PacketHeader> packet_header_of(const std::filesystem::path& file) {
  std::string why;
  const ReadOnlyFile opened = ReadOnlyFile::open(file, &why);
  if (!opened || opened.size() <= kSignatureBytes) {
    return std::nullopt;
  }
  FdSource source(opened.fd());
  PacketReader reader(source, opened.size() - kSignatureBytes, 512, false);
  PacketHeader header;
  return reader.read_header(&header) ? std::optional<PacketHeader>(header) : std::nullopt;
}

std::string signed_packet(const PacketHeader& header, std::string_view body, const SecretKey& key) {
  std::string packet;
  append_header(packet, header);
  append_bytes(packet, body);
  sign_packet(packet, key);
  return packet;
}

PacketHeader next_header(LeagueRun& run, PacketKind kind, const FtnAddress& to,
                         const LeagueWeek& week) {
  return {kind,
          run.config.address,
          to,
          week,
          run.state.next_sequence(run.now_s),
          run.now_s,
          run.config.league,
          run.config.bbs_name};
}

std::string scores_packet(const PacketHeader& header, const std::vector<ScoreEntry>& entries,
                          const SecretKey& key) {
  const std::size_t count = std::min<std::size_t>(entries.size(), kMaxEntries);
  std::string body;
  append_u32(body, static_cast<std::uint32_t>(count));
  for (std::size_t k = 0; k < count; ++k) {
    append_score(body, entries[k].cents, entries[k].name);
  }
  return signed_packet(header, body, key);
}

std::string attach_written(const LeagueRun& run, const PacketHeader& header,
                           const std::string& file_name, Sync sync) {
  const std::filesystem::path ours = std::filesystem::absolute(run.out_dir());
  const auto replaces = [&](const std::filesystem::path& queued) {
    const auto h = packet_header_of(queued);
    return !h || (h->kind == header.kind && h->week == header.week);
  };
  std::string error;
  queue_attach(run.config.outbound, run.config.address.zone, header.to, ours / file_name, ours,
               replaces, &error, sync);
  return error;
}

bool queue_written(LeagueRun& run, const PacketHeader& header, const std::string& file_name,
                   Sync sync) {
  const std::string error = attach_written(run, header, file_name, sync);
  if (error.empty()) {
    return true;
  }
  run.note(file_name, format_address(header.to), "not queued: " + error);
  run.err << "tt_league: " << error << "\n";
  return false;
}

bool queue_packet(LeagueRun& run, const PacketHeader& header, const std::string& packet,
                  std::string* file_name) {
  *file_name = packet_file_name(run.config.address, header.to, header.sequence);
  const std::filesystem::path path = run.out_dir() / *file_name;
  std::string error;
  if (!write_file(path, packet, &error)) {
    run.note(*file_name, format_address(header.to), "not queued: " + error);
    run.err << "tt_league: " << error << "\n";
    return false;
  }
  return queue_written(run, header, *file_name);
}

int run_league(const std::vector<std::string>& args, std::int64_t now_s, std::ostream& out,
               std::ostream& err) {
  const Command c = parse_command(args);
  if (c.words.size() == 1 && c.words[0] == "--version") {
    out << "tt_league (Trottarine) " << kTrottVersion << "\n";
    return kExitOk;
  }
  if (c.words.size() == 1 && (c.words[0] == "--help" || c.words[0] == "-h")) {
    out << kUsage;
    return kExitOk;
  }
  if (c.words.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  const std::string& verb = c.words[0];
  if (verb == "keygen" || verb == "pubkey") {
    return key_verb(c, out, err);
  }
  const bool is_known = verb == "send" || verb == "hub" || verb == "receive" || verb == "status" ||
                        verb == "join" || verb == "approve";
  const std::size_t first_config = verb == "approve" ? 2 : 1;
  if (!is_known || c.words.size() < first_config || c.words.size() > first_config + 1) {
    err << kUsage;
    return kExitUsage;
  }
  const std::filesystem::path path =
      c.words.size() > first_config ? c.words[first_config] : "league.cfg";
  auto config = load_config(path, err);
  if (!config) {
    return kExitUsage;
  }
  if (verb == "status") {
    const std::filesystem::path spool = config->spool;
    LeagueRun run{std::move(*config),
                  {},
                  load_state(spool),
                  LeagueLog(""),
                  spool,
                  now_s,
                  c.verbose,
                  out,
                  err,
                  kExitOk,
                  {}};
    print_status(run);
    return kExitOk;
  }
  return run_verb(c, std::move(*config), now_s, out, err);
}

}  // namespace league
