// binkd set-up and process handling for the mailer tests. Ports are found by binding port 0 on
// 127.0.0.1 and reading the number back; the servers only listen on 127.0.0.1.
#include "mailers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

// Runs a test league's binkd servers and its one-shot polls. The constructor picks the ports,
// writes the configs and only then spawns the servers, because a config names the ports of other
// boards as well as its own. Index 0 of ports_ is the hub and 1 + k is node k, and the config
// builders rely on that. Processes are spawned as group leaders, so signals go to the negative
// pid, while wait_for reaps the leader by its plain pid.
extern char** environ;

namespace league_test {

namespace {

constexpr int kPollDeadlineMs = 20000;
constexpr int kServerStartMs = 5000;

// Returns 0 when bind or getsockname fails, which callers do not tell apart from a real port. The
// socket is closed again because binkd itself has to bind the number.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// Probes by a real TCP connect, so a listening server sees a short connection that sends nothing.
bool accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Waits for the process to end; its exit status, or -1 after the deadline (it is then killed).
int wait_for(pid_t pid, int deadline_ms) {
  // Time is counted in 10 ms sleeps, not read from a clock: a deadline of 20000 gives 2000 tries.
  // A process ended by a signal yields 128, so it can't pass for a clean exit.
  for (int waited = 0; waited < deadline_ms; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    poll(nullptr, 0, 10);
  }
  // The whole group is killed, then the leader is reaped so that no zombie stays behind.
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Address 21:1/101 gives "pw101". Hub and node configs both derive the password from the node's
// address, never the hub's, so the two ends of a link agree.
std::string password(const Board& node) {
  return "pw" + node.address.substr(node.address.find('/') + 1);
}

}  // namespace

std::string find_binkd() {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // Appended last, so a binkd found in a PATH directory wins over the one in these two.
  path += ":/usr/sbin:/usr/local/sbin";
  for (std::size_t start = 0; start <= path.size();) {
    // Without a further colon find gives npos, and min turns that into the end of the string;
    // start then becomes size + 1 and the loop ends.
    const std::size_t end = std::min(path.find(':', start), path.size());
    const fs::path candidate = fs::path(path.substr(start, end - start)) / "binkd";
    // An empty PATH element (end equal to start) is skipped; otherwise it would look for a binkd
    // in the current directory.
    if (end > start && access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
    start = end + 1;
  }
  return "";
}

std::string guide_sample(const std::string& which) {
  std::istringstream lines(slurp(TROTT_LEAGUE_GUIDE));
  std::string sample;
  // Lines before the marker are ignored, and so are unindented lines between marker and block.
  // Once the sample has text, the first line without four leading spaces ends it, even an empty
  // one. A missing marker gives an empty string.
  bool is_after_marker = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "<!-- binkd.cfg: " + which + " -->") {
      is_after_marker = true;
    } else if (is_after_marker && line.rfind("    ", 0) == 0) {
      sample += line.substr(4) + "\n";
    } else if (is_after_marker && !sample.empty()) {
      break;
    }
  }
  return sample;
}

std::string localised(std::string sample, const Board& board,
                      const std::vector<std::pair<std::string, int>>& hosts) {
  const auto replace = [&](const std::string& from, const std::string& to) {
    // Searches from the start after each replacement, so the new text must not contain the text it
    // replaces, or the loop would not end.
    for (std::size_t at; (at = sample.find(from)) != std::string::npos;) {
      sample.replace(at, from.size(), to);
    }
  };
  fs::create_directories(board.dir / "insecure");
  replace("/var/log/binkd/binkd", (board.dir / "binkd.log").string());
  replace("/var/spool/ftn/outb", board.outbound().string());
  replace("/var/spool/ftn/inb", board.inbound().string());
  replace("/var/spool/ftn/insecure", (board.dir / "insecure").string());
  for (const auto& [host, port] : hosts) {
    replace(host + ":24554", "127.0.0.1:" + std::to_string(port));
  }
  return sample;
}

Mailers::Mailers(League& league, const std::string& binkd, bool from_guide)
    : league_(league), binkd_(binkd), from_guide_(from_guide) {
  const int boards = 1 + static_cast<int>(league.nodes());
  // All ports are drawn before the first config is written, since the hub's config lists the
  // nodes' ports and each node's config the hub's.
  for (int k = 0; k < boards; ++k) {
    ports_.push_back(free_port());
  }
  spit(league.hub().dir / "binkd.cfg", config_for(league.hub(), 0));
  for (int k = 0; k + 1 < boards; ++k) {
    spit(league.node(k).dir / "binkd.cfg", config_for(league.node(k), 0));
  }
  for (int k = 0; k < boards; ++k) {
    const Board& b = k == 0 ? league.hub() : league.node(k - 1);
    servers_.push_back(spawn({binkd_, "-s", (b.dir / "binkd.cfg").string()}));
  }
  for (int port : ports_) {
    // Each port gets up to 5 seconds. A server that never answers is not reported here; the polls
    // made later would show it.
    for (int waited = 0; !accepts(port) && waited < kServerStartMs; waited += 10) {
      poll(nullptr, 0, 10);
    }
  }
}

Mailers::~Mailers() {
  // All servers are told to stop before any is waited for, so they shut down side by side and not
  // one after another.
  for (pid_t pid : servers_) {
    kill(-pid, SIGTERM);
  }
  for (pid_t pid : servers_) {
    wait_for(pid, 5000);
    kill(-pid, SIGKILL);  // a session child that outlived its server
  }
}

std::string Mailers::guide_config_for(const Board& board) const {
  // Guide mode needs at least one node, as ports_[1] is read unconditionally. With a single node
  // the third host gets port 0.
  const std::vector<std::pair<std::string, int>> hosts = {
      {"hub.example.com", ports_[0]},
      {"second.example.org", ports_[1]},
      {"paddock.example.net", ports_.size() > 2 ? ports_[2] : 0}};
  const bool is_hub = board.address == league_.hub().address;
  std::string sample = guide_sample(is_hub ? "hub" : "node");
  int port = ports_[0];
  if (board.address == "21:1/102") {
    // The second node: the first's sample with its own address, name and password.
    const auto replace = [&](const std::string& from, const std::string& to) {
      // Replaces the first occurrence only. If the guide no longer holds the text, find gives npos
      // and replace throws std::out_of_range, so a reworded sample shows up at once.
      sample.replace(sample.find(from), from.size(), to);
    };
    replace("address 21:1/101@fidonet", "address 21:1/102@fidonet");
    replace("The Second Furlong BBS", "Paddock Online");
    replace("SecretOne", "SecretTwo");
    port = ports_[2];
  } else if (!is_hub) {
    port = ports_[1];
  }
  // These settings are added after the sample, which keeps the guide's own text free of test-only
  // lines.
  return localised(sample, board, hosts) + "conlog 0\ntry 0\nbindaddr 127.0.0.1\niport " +
         std::to_string(port) + "\n";
}

// In guide mode the throttle value is ignored. Otherwise the board's port is looked up by address,
// and the hub, matching no node, keeps ports_[0].
std::string Mailers::config_for(const Board& board, int throttle) const {
  if (from_guide_) {
    return guide_config_for(board);
  }
  const bool is_hub = board.address == league_.hub().address;
  int own_port = ports_[0];
  for (std::size_t k = 0; k < league_.nodes(); ++k) {
    if (league_.node(static_cast<int>(k)).address == board.address) {
      own_port = ports_[1 + k];
    }
  }
  const fs::path d = board.dir;
  std::string text =
      "log " + (d / "binkd.log").string() + "\nloglevel 4\nconlog 0\n" + "domain fidonet " +
      board.outbound().string() + " 21\naddress " + board.address + "@fidonet\nsysname \"" +
      board.bbs_name + "\"\nsysop \"Test\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n" +
      "bindaddr 127.0.0.1\niport " + std::to_string(own_port) + "\ninbound " +
      board.inbound().string() + "\ninbound-nonsecure " + (d / "insecure").string() + "\ntry 0\n";
  fs::create_directories(d / "insecure");
  if (is_hub) {
    for (std::size_t k = 0; k < league_.nodes(); ++k) {
      const Board& n = league_.node(static_cast<int>(k));
      text += "node " + n.address + "@fidonet 127.0.0.1:" + std::to_string(ports_[1 + k]) + " " +
              password(n) + "\n";
    }
  } else {
    // Only the node's side of the link carries the limit; the hub's node lines have none.
    const std::string bw = throttle > 0 ? " -bw " + std::to_string(throttle) : "";
    text += "node " + league_.hub().address + "@fidonet" + bw +
            " 127.0.0.1:" + std::to_string(ports_[0]) + " " + password(board) + "\n";
  }
  return text;
}

pid_t Mailers::spawn(const std::vector<std::string>& args) const {
  // The pointers refer into args, which must stay alive until posix_spawn returns. The cast is
  // needed because posix_spawn takes non-const char pointers.
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Each binkd leads a process group of its own: its sessions run in children, and stopping it
  // must stop them too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid, which is what makes kill(-pid)
  // reach binkd and its children.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so binkd_ has to be a usable path such as find_binkd
  // returns.
  posix_spawn(&pid, binkd_.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

pid_t Mailers::start_poll_hub(int node) {
  const Board& b = league_.node(node);
  return spawn({binkd_, "-p", "-P", league_.hub().address, (b.dir / "binkd.cfg").string()});
}

// The process is already reaped when this returns, so its pid is never handed to stop_poll.
bool Mailers::poll_hub(int node) {
  const pid_t pid = start_poll_hub(node);
  return pid > 0 && wait_for(pid, kPollDeadlineMs) == 0;
}

void Mailers::stop_poll(pid_t pid) {
  kill(-pid, SIGTERM);
  wait_for(pid, 5000);
  // The session child ends with its group; wait until it has let go of the outbound.
  for (int waited = 0; kill(-pid, 0) == 0 && waited < 5000; waited += 10) {
    poll(nullptr, 0, 10);
  }
  kill(-pid, SIGKILL);
}

// Replaces the whole config file, so call it before starting the poll that should run at the new
// speed; 0 removes the limit again.
void Mailers::throttle(int node, int bytes_per_second) {
  const Board& b = league_.node(node);
  spit(b.dir / "binkd.cfg", config_for(b, bytes_per_second));
}

std::string Mailers::log(const Board& board) const {
  return slurp(board.dir / "binkd.log");
}

}  // namespace league_test
