// league.cfg: who this board is in the league and where the mailer's directories are. One
// "Keyword value" per line, keywords in any letter case, ';' at the start of a comment line.
// Parsing is pure (text in, struct and problems out); relative paths are taken from the
// directory of the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn_address.h"

namespace league {

enum class Role { Node, Hub };

inline constexpr std::size_t kMaxLeagueName = 32;  // bytes of the one-token league name
inline constexpr std::size_t kMaxBbsName = 64;     // bytes of a BBS name
inline constexpr std::size_t kPublicKeyBytes = 32;

// A board this one trusts: the hub (on a node) or a member (on a hub).
struct Member {
  FtnAddress address;
  std::string public_key;  // 32 raw bytes
  std::string bbs_name;    // members only
};

struct LeagueConfig {
  Role role = Role::Node;
  // The name the league's own files take after the config's: "league" for league.cfg (league.dat,
  // league.log, league.spool ...), "league-NAME" for league-NAME.cfg.
  std::string stem = "league";
  std::string league;
  FtnAddress address;
  std::string bbs_name;
  std::filesystem::path config_file;  // the file itself, as it was named
  std::filesystem::path config_dir;   // where league.cfg, league.log and league.spool live
  std::filesystem::path door_dir;     // player.dat read here; league.dat and bulletins written
  bool has_door_dir = false;          // DoorDir given: on a hub, it is then a board too
  std::filesystem::path key_file;
  std::filesystem::path inbound;
  std::filesystem::path outbound;
  std::filesystem::path spool;  // STEM.spool beside the config unless a Spool line says where
  std::optional<Member> hub;    // a node's hub
  std::vector<Member> nodes;    // a hub's members
};

struct ConfigProblem {
  int line = 0;  // 1-based; 0 for something missing from the whole file
  std::string message;
};

struct ParsedConfig {
  LeagueConfig config;
  std::vector<ConfigProblem> problems;  // empty when the file is usable
};

ParsedConfig parse_league_config(std::string_view text, const std::filesystem::path& config_dir);
// Reads and parses the file; a file that cannot be read is one problem at line 0.
ParsedConfig read_league_config(const std::filesystem::path& path);
const Member* find_member(const LeagueConfig& config, const FtnAddress& address);  // hub's nodes
// league.cfg and every league-NAME.cfg in dir, each a league of its own, in name order.
std::vector<std::filesystem::path> league_configs(const std::filesystem::path& dir);
// "league" for league.cfg, "league-NAME" for league-NAME.cfg; "" for a name that is neither.
std::string config_stem(const std::filesystem::path& config_file);
// One line for league.cfg: "Node ADDRESS PUBLICKEY BBS NAME".
std::string node_line(const Member& member);

}  // namespace league
