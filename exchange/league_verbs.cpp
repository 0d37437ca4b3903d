// The command line of tt_league: reading the config (every bad line is reported with its number),
// the spool's lock, the state and the key, then the verb, then the state saved.
#include "league_verbs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "hub_verb.h"
#include "league_run.h"
#include "league_text.h"
#include "member_verbs.h"
#include "node_verbs.h"
#include "receive_verb.h"
#include "trott_version.h"

namespace league {

namespace {

// Printed to out when --help or -h asks for it, and to err with kExitUsage when the command line
// does not fit. The argument counts it shows are enforced in run_league, so the two must change
// together.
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
  // The file's content is never read or written; only the flock on its descriptor counts.
  // O_NOFOLLOW makes the open fail if the lock's name is a symbolic link, which leaves fd_
  // negative.
  explicit SpoolLock(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)) {
    // flock blocks until the other run lets go. A signal can end the wait with EINTR, and then it
    // is tried again; any other error closes the file and sets fd_ to -1, which ends the loop and
    // makes is_held false.
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
      }
    }
  }
  // Closing the descriptor releases the lock. The file itself stays, so that runs waiting on it
  // and runs that open it later all lock the same file.
  ~SpoolLock() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  // A copy would close the same descriptor a second time and could release the lock while the run
  // still needs it.
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;
  bool is_held() const { return fd_ >= 0; }

 private:
  int fd_;
};

struct Command {
  bool verbose = false;
  std::vector<std::string> words;  // the verb and its arguments
};

// The flag may stand anywhere: "-v send x.cfg" and "send -v x.cfg" both give the words send,
// x.cfg. Other words with a dash are kept, which is how run_league gets to see --help and
// --version.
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

// Needs neither config nor lock. run_league passes only keygen and pubkey here, so whatever is not
// pubkey makes a new key.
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

// Prints every problem before giving up, so one run shows them all; a single one is enough to
// return nullopt. A problem whose line is 0 belongs to no line and is printed with the path alone.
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
  // With an error_code, is_directory does not throw; a path that cannot be examined counts as no
  // directory.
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
  // Changed only when the spool is group-writable and out/ is not yet. Mode 0755, for example,
  // becomes 02775; the set-group-ID bit makes new files in out/ take the directory's group.
  if (::stat(spool.c_str(), &info) == 0 && (info.st_mode & S_IWGRP) != 0 &&
      ::stat((spool / "out").c_str(), &out) == 0 && (out.st_mode & S_IWGRP) == 0) {
    ::chmod((spool / "out").c_str(), (out.st_mode & 07777) | S_IWGRP | S_ISGID);
  }
}

// Without a readable state the run starts from an empty LeagueState, as a board's first run does.
LeagueState load_state(const std::filesystem::path& spool) {
  const auto text = read_file(spool / "state", 64 * 1024 * 1024);
  return text ? parse_state(*text) : LeagueState{};
}

bool is_hub_verb(const std::string& verb) {
  return verb == "hub" || verb == "approve";
}

// Relies on the checks in run_league: the verb is a known one, so what is left at the end is hub,
// and approve has its address in words[1].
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
  // Both sides are true for a hub verb on a hub and false for a node verb on a node. With send on
  // a hub they differ, and the message names the role opposite to the wanted one as the config's.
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
  // A copy, because config is moved into run below while the spool's path is still needed there.
  const std::filesystem::path spool = config.spool;
  make_out_directory(spool);
  // Held until the function returns, so reading the state, the verb, saving the state and removing
  // handled files form one unit that a second run cannot interleave with.
  SpoolLock lock(spool / "lock");
  // check_directories reports its own failure; the message inside is only for the lock, and both
  // can appear.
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
  // The state is saved even when the verb returned a failure code. Handled files are removed only
  // after that, so a failed save leaves them in place, and its kExitUsage replaces the verb's
  // code.
  if (!run.save_state()) {
    return kExitUsage;
  }
  run.remove_handled();
  return code;
}

}  // namespace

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
  // The index where CONFIG may stand. approve has its address first, so it takes 2 or 3 words; the
  // other verbs take 1 or 2, and "send a.cfg b.cfg" gets the usage text.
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
  // status only reads: it takes no lock, loads no key and saves nothing, so it does not wait for a
  // running hub or send, and it works for either role.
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
