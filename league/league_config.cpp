// The league.cfg reader. Each line is split into its keyword and the rest; a table maps keywords to
// the function that takes the value. Problems carry the line number, and a file with any problem is
// not used at all, so a typo never runs a league half-configured.
#include "league_config.h"

#include <algorithm>
#include <cctype>

#include "door.h"
#include "league_text.h"

namespace league {

namespace {

// A league.cfg of a thousand boards is a few hundred kilobytes; a longer file is cut.
constexpr std::size_t kMostConfigBytes = std::size_t{16} << 20;

// The state carried through one parse. problem() stamps whatever line holds at that moment, so
// check_complete sets line before it reports. In hub_line and first_node_line, 0 means no such
// line was seen, which works because the first line is number 1.
struct Reader {
  ParsedConfig out;
  int line = 0;
  std::vector<std::string> seen;  // single-value keywords already given
  int hub_line = 0;
  int first_node_line = 0;
  bool has_role = false;

  void problem(std::string message) { out.problems.push_back({line, std::move(message)}); }
};

// A '\r' is dropped only at the back, so a file with CR LF line ends parses like one with plain
// LF. The result is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Splits off the first blank-separated token.
std::string_view next_token(std::string_view& text) {
  // Both the token and what is left of text come back trimmed: "21:1/100  KEY My Board" yields
  // "21:1/100" and leaves "KEY My Board". An empty text yields an empty token, which the callers'
  // own checks then refuse.
  text = trim(text);
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
    ++end;
  }
  const std::string_view token = text.substr(0, end);
  text = trim(text.substr(end));
  return token;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 0x7F can be.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_league_name(std::string_view name) {
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7F.
  // The size is counted in bytes.
  return !name.empty() && name.size() <= kMaxLeagueName &&
         std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// A name passes only if printable() gives it back unchanged, so node_line later writes exactly the
// name that was read.
bool is_bbs_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxBbsName && printable(name) == name;
}

// Needs config_dir to be set already, which is why parse_league_config fills it in before it takes
// the first line.
std::filesystem::path resolve(const Reader& r, std::string_view value) {
  const std::filesystem::path path{std::string(value)};
  return path.is_absolute() ? path : r.out.config.config_dir / path;
}

void take_role(Reader& r, std::string_view value) {
  const std::string role = lower(value);
  if (role != "node" && role != "hub") {
    r.problem("Role must be node or hub");
    return;
  }
  r.out.config.role = role == "hub" ? Role::Hub : Role::Node;
  // Set only for a valid value. Without it check_complete could not tell a given Node from the
  // default one, and a bad Role line would also draw a complaint about a missing Hub line.
  r.has_role = true;
}

void take_league(Reader& r, std::string_view value) {
  if (!is_league_name(value)) {
    r.problem("League needs one name of 1 to 32 printable characters, no blanks");
    return;
  }
  r.out.config.league = std::string(value);
}

void take_address(Reader& r, std::string_view value) {
  const auto address = parse_address(value);
  if (!address) {
    r.problem("Address must be ZONE:NET/NODE, for example 21:1/100");
    return;
  }
  r.out.config.address = *address;
}

void take_bbs_name(Reader& r, std::string_view value) {
  if (!is_bbs_name(value)) {
    r.problem("BBSName needs 1 to 64 characters");
    return;
  }
  r.out.config.bbs_name = std::string(value);
}

void take_path(Reader& r, std::string_view value, std::filesystem::path* out) {
  // Only an empty value is refused here; whether the directory or file exists is not looked at.
  if (value.empty()) {
    r.problem("a directory or file name is missing");
    return;
  }
  *out = resolve(r, value);
}

// "ADDRESS PUBLICKEY [BBS NAME]" of the Hub and Node lines.
std::optional<Member> take_member(Reader& r, std::string_view value, bool wants_name) {
  // Both tokens are taken off before anything is judged, so value then holds just the text after
  // the key. The chain below reports the first problem only, giving one message per line.
  const auto address = parse_address(next_token(value));
  const auto key = base64_decode(next_token(value));
  if (!address) {
    r.problem("the address must be ZONE:NET/NODE");
  } else if (!key || key->size() != kPublicKeyBytes) {
    r.problem("the public key must be the one token that tt_league keygen printed");
  } else if (wants_name && !is_bbs_name(value)) {
    r.problem("the BBS name (1 to 64 characters) is missing after the key");
  } else if (!wants_name && !value.empty()) {
    r.problem("unexpected text after the public key");
  } else {
    return Member{*address, *key, std::string(value)};
  }
  return std::nullopt;
}

void take_hub(Reader& r, std::string_view value) {
  // Noted before the member is parsed, so a Hub line with a bad key still counts as present when
  // check_complete looks for one in a hub's file.
  r.hub_line = r.line;
  r.out.config.hub = take_member(r, value, false);
}

void take_node(Reader& r, std::string_view value) {
  auto member = take_member(r, value, true);
  if (!member) {
    return;
  }
  // Members are unique by address alone, and the first one listed stays.
  if (find_member(r.out.config, member->address) != nullptr) {
    r.problem("this node is listed twice");
    return;
  }
  // Only the first accepted Node line is remembered, so a node's file with fifty of them gets one
  // complaint from check_complete instead of fifty.
  if (r.first_node_line == 0) {
    r.first_node_line = r.line;
  }
  r.out.config.nodes.push_back(std::move(*member));
}

// The names in the table must be lower case, because take_line lowers the keyword before it
// compares.
struct Keyword {
  const char* name;
  bool is_single;  // may be given only once
  void (*take)(Reader&, std::string_view);
};

const Keyword kKeywords[] = {
    {"role", true, take_role},
    {"league", true, take_league},
    {"address", true, take_address},
    {"bbsname", true, take_bbs_name},
    {"doordir", true,
     [](Reader& r, std::string_view v) {
       take_path(r, v, &r.out.config.door_dir);
       r.out.config.has_door_dir = true;
     }},
    {"keyfile", true,
     [](Reader& r, std::string_view v) { take_path(r, v, &r.out.config.key_file); }},
    {"inbound", true,
     [](Reader& r, std::string_view v) { take_path(r, v, &r.out.config.inbound); }},
    {"outbound", true,
     [](Reader& r, std::string_view v) { take_path(r, v, &r.out.config.outbound); }},
    {"spool", true, [](Reader& r, std::string_view v) { take_path(r, v, &r.out.config.spool); }},
    {"hub", true, take_hub},
    {"node", false, take_node},
};

void take_line(Reader& r, std::string_view text) {
  text = trim(text);
  // A ';' opens a comment only as the first character after the blanks; later in a line it is part
  // of the value.
  if (text.empty() || text.front() == ';') {
    return;
  }
  // This moves text on to the value: "HUB 21:1/1 KEY" gives the keyword "hub" and leaves "21:1/1
  // KEY".
  const std::string keyword = lower(next_token(text));
  for (const Keyword& k : kKeywords) {
    if (keyword != k.name) {
      continue;
    }
    if (k.is_single && std::find(r.seen.begin(), r.seen.end(), keyword) != r.seen.end()) {
      r.problem("this keyword was already given on an earlier line");
      return;
    }
    // Recorded before the value is checked, so a keyword with a bad value is not reported a second
    // time as missing. A further line with the same single-value keyword is still refused.
    r.seen.push_back(keyword);
    k.take(r, text);
    return;
  }
  r.problem("unknown keyword \"" + printable(keyword) + "\"");
}

bool was_given(const Reader& r, const char* keyword) {
  return std::find(r.seen.begin(), r.seen.end(), keyword) != r.seen.end();
}

// What the whole file must hold once every line is read.
void check_complete(Reader& r) {
  LeagueConfig& c = r.out.config;
  r.line = 0;
  for (const char* required :
       {"role", "league", "address", "bbsname", "keyfile", "inbound", "outbound"}) {
    if (!was_given(r, required)) {
      r.problem(std::string("no ") + required + " line");
    }
  }
  if (c.role == Role::Node && r.has_role) {
    if (!was_given(r, "hub")) {
      r.problem("a node needs a Hub line");
    }
    if (r.first_node_line != 0) {
      r.line = r.first_node_line;
      r.problem("Node lines belong in the hub's league.cfg");
    }
  }
  // No has_role test is needed here, since the role is Hub only after a valid Role line.
  if (c.role == Role::Hub && r.hub_line != 0) {
    r.line = r.hub_line;
    r.problem("a Hub line belongs in a node's league.cfg");
  }
  if (find_member(c, c.address) != nullptr) {
    r.problem("a Node line gives this board's own address");
  }
  // has_door_dir stays false when the default is filled in, so a caller can still tell a given
  // DoorDir from this one.
  if (!c.has_door_dir) {
    c.door_dir = c.config_dir;
  }
}

}  // namespace

ParsedConfig parse_league_config(std::string_view text, const std::filesystem::path& config_dir) {
  Reader r;
  r.out.config.config_dir = config_dir;
  while (!text.empty()) {
    ++r.line;
    const std::size_t end = text.find('\n');
    take_line(r, text.substr(0, end));
    // With "Role hub\nLeague X" the line feed is at 8, so 9 bytes go and "League X" is left. A
    // last line without a line feed is taken whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  check_complete(r);
  return std::move(r.out);
}

ParsedConfig read_league_config(const std::filesystem::path& path) {
  const auto text = door::read_plain_file(path.string(), kMostConfigBytes);
  if (!text) {
    ParsedConfig failed;
    failed.problems.push_back({0, "cannot read " + path.string()});
    return failed;
  }
  // Made absolute first, because the parent of a bare "league.cfg" would be an empty path.
  const std::filesystem::path dir = std::filesystem::absolute(path).parent_path();
  ParsedConfig parsed = parse_league_config(*text, dir);
  const std::string stem = config_stem(path);
  // A file named otherwise, such as test.cfg, is still read and uses the stem "league".
  parsed.config.stem = stem.empty() ? "league" : stem;
  parsed.config.config_file = path;
  // The default spool needs the stem, which parse_league_config does not know; a direct caller of
  // that function gets an empty spool when there is no Spool line.
  if (parsed.config.spool.empty()) {
    parsed.config.spool = dir / (parsed.config.stem + ".spool");
  }
  return parsed;
}

std::string config_stem(const std::filesystem::path& config_file) {
  const std::string name = config_file.filename().string();
  if (name == "league.cfg") {
    return "league";
  }
  const std::string_view view(name);
  constexpr std::string_view kPrefix = "league-";
  constexpr std::string_view kSuffix = ".cfg";
  // With "<=" the NAME part has at least one character: "league-.cfg" is exactly 11 long and is
  // refused.
  if (view.size() <= kPrefix.size() + kSuffix.size() || !view.starts_with(kPrefix) ||
      !view.ends_with(kSuffix)) {
    return "";
  }
  // 11 is the prefix's 7 plus the suffix's 4, so "league-foo.cfg" (14) leaves the 3 characters
  // "foo". The return below cuts only the suffix and gives "league-foo".
  const std::string_view league = view.substr(kPrefix.size(), view.size() - 11);
  const bool plain = std::all_of(league.begin(), league.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  });
  return plain && league.size() <= kMaxLeagueName ? std::string(view.substr(0, view.size() - 4))
                                                  : "";
}

std::vector<std::filesystem::path> league_configs(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> configs;
  std::error_code error;
  // A directory that cannot be opened gives an empty list through error, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::error_code kind_error;
    if (!config_stem(entry.path()).empty() && entry.is_regular_file(kind_error)) {
      configs.push_back(entry.path());
    }
  }
  // Directory iteration has no set order, so the name order comes from this sort.
  std::sort(configs.begin(), configs.end());
  return configs;
}

std::string node_line(const Member& member) {
  return "Node " + format_address(member.address) + " " + base64_encode(member.public_key) + " " +
         printable(member.bbs_name);
}

// Searches nodes only, never hub. The pointer goes into config.nodes and is good until that vector
// changes.
const Member* find_member(const LeagueConfig& config, const FtnAddress& address) {
  for (const Member& m : config.nodes) {
    if (m.address == address) {
      return &m;
    }
  }
  return nullptr;
}

}  // namespace league
