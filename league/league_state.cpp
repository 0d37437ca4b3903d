// The state file's lines: "Sequence N", "Sent|Received AT PEER WEEK SEQ FILE" and
// "Peer ADDRESS LASTSEQ HEARD". The file name comes last, so it may hold blanks.
#include "league_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <sstream>

#include "league_text.h"

namespace league {

namespace {

// Turns LeagueState into lines of text and back, and puts whole files on disk. parse_state reads
// what format_state writes: split cuts a line at its blanks, the keyword picks the reader, and the
// fields are taken only when their count and form are right. A malformed line raises no error and
// loading goes on. replace_file knows nothing of the format; it takes finished bytes for any path.
std::vector<std::string_view> split(std::string_view line, std::size_t most) {
  std::vector<std::string_view> words;
  while (!line.empty() && words.size() + 1 < most) {
    const std::size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  }
  if (!line.empty()) {
    words.push_back(line);
  }
  return words;
}

// The whole text must be the number: "12x" is refused, where from_chars alone would stop at the x
// and succeed.
template <typename T>
bool number(std::string_view text, T* out) {
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

std::string note_line(const char* keyword, const PacketNote& n) {
  return std::string(keyword) + " " + std::to_string(n.at_s) + " " + format_address(n.peer) + " " +
         format_week(n.week) + " " + std::to_string(n.sequence) + " " + printable(n.file) + "\n";
}

// Any count but six gives nullopt before w is indexed. The sixth word is the rest of the line, so
// a file name with blanks arrives in one piece.
std::optional<PacketNote> parse_note(const std::vector<std::string_view>& w) {
  PacketNote n;
  const auto peer = w.size() == 6 ? parse_address(w[2]) : std::nullopt;
  const auto week = w.size() == 6 ? parse_week(w[3]) : std::nullopt;
  if (!peer || !week || !number(w[1], &n.at_s) || !number(w[4], &n.sequence)) {
    return std::nullopt;
  }
  n.peer = *peer;
  n.week = *week;
  n.file = std::string(w[5]);
  return n;
}

void parse_peer(const std::vector<std::string_view>& w, LeagueState& state) {
  PeerState p;
  const auto address = w.size() == 4 ? parse_address(w[1]) : std::nullopt;
  if (address && number(w[2], &p.last_sequence) && number(w[3], &p.heard_s)) {
    p.address = *address;
    // peer() finds or adds, so of two lines for one address the later wins.
    state.peer(p.address) = p;
  }
}

}  // namespace

PeerState& LeagueState::peer(const FtnAddress& address) {
  for (PeerState& p : peers) {
    if (p.address == address) {
      return p;
    }
  }
  // Growing the vector may move it, so a reference from an earlier call must not be kept across
  // this one.
  peers.push_back({address, 0, 0});
  return peers.back();
}

const PeerState* LeagueState::find_peer(const FtnAddress& address) const {
  for (const PeerState& p : peers) {
    if (p.address == address) {
      return &p;
    }
  }
  return nullptr;
}

std::uint64_t LeagueState::next_sequence(std::int64_t now_s) {
  const auto clock = static_cast<std::uint64_t>(now_s > 0 ? now_s : 0);
  // With 5 stored and the clock at 1000 this gives 1000; a second call within that second gives
  // 1001.
  sequence = sequence + 1 > clock ? sequence + 1 : clock;
  return sequence;
}

std::string format_state(const LeagueState& state) {
  std::string out = "Sequence " + std::to_string(state.sequence) + "\n";
  if (state.sent) {
    out += note_line("Sent", *state.sent);
  }
  if (state.received) {
    out += note_line("Received", *state.received);
  }
  for (const PeerState& p : state.peers) {
    out += "Peer " + format_address(p.address) + " " + std::to_string(p.last_sequence) + " " +
           std::to_string(p.heard_s) + "\n";
  }
  return out;
}

LeagueState parse_state(std::string_view text) {
  LeagueState state;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    const auto w = split(line, 6);
    if (w.empty()) {
      continue;
    }
    if (w[0] == "Sequence" && w.size() == 2) {
      number(w[1], &state.sequence);
    } else if (w[0] == "Sent" || w[0] == "Received") {
      (w[0] == "Sent" ? state.sent : state.received) = parse_note(w);
    } else if (w[0] == "Peer") {
      // Split again at four, so extra words land in the last field, where number() refuses them.
      parse_peer(split(line, 4), state);
    }
  }
  return state;
}

bool replace_file(const std::filesystem::path& path, std::string_view bytes) {
  // Beside the target, so that the rename stays within one file system and swaps the file in one
  // step.
  const std::filesystem::path scratch = path.string() + ".tmp";
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  bool written = true;
  // write() may take fewer bytes than asked, so the loop goes on with the rest; 0 or an error ends
  // it as a failure.
  for (std::string_view rest = bytes; written && !rest.empty();) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    written = n > 0;
    rest.remove_prefix(written ? static_cast<std::size_t>(n) : 0);
  }
  // close() stands first so that it runs even after a failed write; its own error counts as well.
  written = ::close(fd) == 0 && written;
  std::error_code error;
  if (written) {
    std::filesystem::rename(scratch, path, error);
  }
  if (!written || error) {
    std::filesystem::remove(scratch, error);
    return false;
  }
  return true;
}

}  // namespace league
