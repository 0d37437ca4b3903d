// Real binkd mailers for the league tests: one binkd server per board of a League, each on its own
// free loopback port with its own config, inbound, outbound and session password per link, and
// one-shot polls ("binkd -p -P ADDRESS config"). Every wait has a deadline; every process started
// here is stopped when the Mailers object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "league_fixture.h"

namespace league_test {

// binkd on PATH or in /usr/sbin; "" when it is not installed.
std::string find_binkd();
// The binkd.cfg sample of docs/league.md that follows the marker "<!-- binkd.cfg: which -->", as
// a sysop copies it (the indented block, its indent taken off).
std::string guide_sample(const std::string& which);
// A sample with its Debian paths and host names turned into a test board's: its inbound,
// outbound and log, and 127.0.0.1 with the ports given for each example host.
std::string localised(std::string sample, const Board& board,
                      const std::vector<std::pair<std::string, int>>& hosts);

class Mailers {
 public:
  // Writes binkd.cfg beside each board's league.cfg and starts the servers. from_guide: each
  // board's binkd.cfg is the guide's sample (the second node's made from the first's as the guide
  // says), localised, with the board's port to listen on.
  Mailers(League& league, const std::string& binkd, bool from_guide = false);
  ~Mailers();
  Mailers(const Mailers&) = delete;
  Mailers& operator=(const Mailers&) = delete;

  // Node k calls the hub and both sides send what waits for the other; true when binkd ended
  // well within the deadline.
  bool poll_hub(int node);
  // The same poll, left running; the caller stops it with stop_poll.
  pid_t start_poll_hub(int node);
  void stop_poll(pid_t poll);  // SIGTERM, as a sysop stops binkd, then waits for it
  // Rewrites node k's binkd.cfg, its link to the hub throttled to bytes_per_second (0: not).
  void throttle(int node, int bytes_per_second);
  std::string log(const Board& board) const;

 private:
  std::string config_for(const Board& board, int throttle) const;
  std::string guide_config_for(const Board& board) const;
  pid_t spawn(const std::vector<std::string>& args) const;

  League& league_;
  std::string binkd_;
  bool from_guide_;
  std::vector<int> ports_;  // [0] the hub, then the nodes
  std::vector<pid_t> servers_;
};

}  // namespace league_test
