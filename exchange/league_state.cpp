// The state file's lines: "Sequence N", "Sent|Received AT PEER WEEK SEQ FILE", "Peer ADDRESS
// HEARD", "Seen ADDRESS WEEK SEQ", "Dirty WEEK", "Told ADDRESS", "Removed AT" and "FirstSent AT".
// The file name comes last, so it may hold blanks.
#include "league_state.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "league_text.h"

namespace league {

namespace {

// Cuts the line at single blanks into at most `most` words, the last keeping the rest with its
// blanks. The words are views into the line and must not outlive it. Two blanks in a row give an
// empty word.
std::vector<std::string_view> split(std::string_view line, std::size_t most) {
  std::vector<std::string_view> words;
  // With most = 6, "Sent 5 A W 7 my file.tlg" stops cutting after five words, and the sixth is "my
  // file.tlg".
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

template <typename T>
bool number(std::string_view text, T* out) {
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // True only if the whole text is the number: "12" passes, while "12x", an empty text and a value
  // too large for T do not.
  return error == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// The order of the words must match the positions parse_note reads. The file name must not be
// empty: the line would then split into five words and be dropped on reading.
std::string note_line(const char* keyword, const PacketNote& n) {
  return std::string(keyword) + " " + std::to_string(n.at_s) + " " + format_address(n.peer) + " " +
         format_week(n.week) + " " + std::to_string(n.sequence) + " " + printable(n.file) + "\n";
}

std::optional<PacketNote> parse_note(const std::vector<std::string_view>& w) {
  PacketNote n;
  // The size is tested before any word is used; with fewer than six, peer stays empty and the test
  // below stops before it reaches w[1] or w[4].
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

// Lines with an unknown keyword or too few words are skipped, so a damaged line does not stop the
// rest from loading.
void parse_line(std::string_view line, LeagueState& state) {
  const auto w = split(line, 6);
  if (w.size() < 2) {
    return;
  }
  // Tried on every line, though only Peer, Seen and Told use it; for the others an empty result
  // does not matter.
  const auto address = parse_address(w[1]);
  if (w[0] == "Sequence") {
    number(w[1], &state.sequence);
  } else if (w[0] == "Sent" || w[0] == "Received") {
    if (auto note = parse_note(w)) {
      if (w[0] == "Sent") {
        // Appended as read, because format_state writes the list newest first; note_sent would put
        // each in front and turn the order round.
        state.sent.push_back(std::move(*note));
      } else {
        state.received = std::move(*note);
      }
    }
  } else if (w[0] == "Peer" && address && w.size() == 3) {
    number(w[2], &state.peer(*address).heard_s);
  } else if (w[0] == "Seen" && address && w.size() == 4) {
    const auto week = parse_week(w[2]);
    std::uint64_t sequence = 0;
    if (week && number(w[3], &sequence)) {
      // Goes through accept, so if a week is listed twice for a peer the higher sequence wins.
      state.peer(*address).accept(*week, sequence);
    }
  } else if (w[0] == "Dirty") {
    if (const auto week = parse_week(w[1])) {
      state.mark_dirty(*week);
    }
  } else if (w[0] == "Told" && address) {
    state.told_removed.push_back(*address);
  } else if (w[0] == "Removed") {
    number(w[1], &state.removed_s);
  } else if (w[0] == "FirstSent") {
    number(w[1], &state.first_sent_s);
  }
}

}  // namespace

std::uint64_t PeerState::last_sequence(const LeagueWeek& week) const {
  const std::int64_t index = week_index(week);
  for (const auto& [w, sequence] : seen) {
    if (w == index) {
      return sequence;
    }
  }
  // 0 stands for nothing seen. The hub takes only sequences above this value, so the first packet
  // of a week needs at least 1.
  return 0;
}

void PeerState::accept(const LeagueWeek& week, std::uint64_t sequence) {
  const std::int64_t index = week_index(week);
  for (auto& [w, s] : seen) {
    if (w == index) {
      // Never goes back: accepting 7 and then 5 leaves 7, so an older packet cannot reopen the way
      // for a replay.
      s = std::max(s, sequence);
      return;
    }
  }
  seen.emplace_back(index, sequence);
}

// Adds a peer, never heard from, when the address is new; use find_peer to look without adding.
// Use the reference at once, since a later call can add to the list.
PeerState& LeagueState::peer(const FtnAddress& address) {
  for (PeerState& p : peers) {
    if (p.address == address) {
      return p;
    }
  }
  peers.push_back({address, 0, {}});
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
  // Takes the clock or one more than the last number, whichever is higher. From 100 at time 1000
  // it gives 1000, then 1001 within the same second, and 1002 even if the clock falls back to 900.
  // Following the clock also lets a board that lost its state start above its old numbers, unless
  // those had run ahead of it.
  sequence = sequence + 1 > clock ? sequence + 1 : clock;
  return sequence;
}

void LeagueState::note_sent(PacketNote note) {
  // One note is kept for each week, so sending a week again replaces its earlier note.
  std::erase_if(sent, [&](const PacketNote& n) { return n.week == note.week; });
  sent.push_back(std::move(note));
  std::rotate(sent.begin(), sent.end() - 1, sent.end());  // newest first
}

void LeagueState::mark_dirty(const LeagueWeek& week) {
  const std::int64_t index = week_index(week);
  // Kept sorted and without duplicates, so the hub merges a week once however many packets changed
  // it, and the oldest week first.
  if (std::find(dirty.begin(), dirty.end(), index) == dirty.end()) {
    dirty.push_back(index);
    std::sort(dirty.begin(), dirty.end());
  }
}

// The week given is itself kept. Peers stay even when they have no weeks left, and so does the
// time they were last heard.
void LeagueState::forget_before(const LeagueWeek& oldest) {
  const std::int64_t first = week_index(oldest);
  std::erase_if(sent, [&](const PacketNote& n) { return week_index(n.week) < first; });
  std::erase_if(dirty, [&](std::int64_t w) { return w < first; });
  for (PeerState& p : peers) {
    std::erase_if(p.seen, [&](const auto& entry) { return entry.first < first; });
  }
}

// Writes what parse_line reads, so a new field needs a change in both. Weeks go out in their text
// form, not as indexes.
std::string format_state(const LeagueState& state) {
  std::string out = "Sequence " + std::to_string(state.sequence) + "\n";
  for (const PacketNote& n : state.sent) {
    out += note_line("Sent", n);
  }
  if (state.received) {
    out += note_line("Received", *state.received);
  }
  for (const PeerState& p : state.peers) {
    out += "Peer " + format_address(p.address) + " " + std::to_string(p.heard_s) + "\n";
    for (const auto& [week, sequence] : p.seen) {
      out += "Seen " + format_address(p.address) + " " + format_week(week_from_index(week)) + " " +
             std::to_string(sequence) + "\n";
    }
  }
  for (const std::int64_t week : state.dirty) {
    out += "Dirty " + format_week(week_from_index(week)) + "\n";
  }
  for (const FtnAddress& a : state.told_removed) {
    out += "Told " + format_address(a) + "\n";
  }
  // A time of 0 means it never happened, and its line is left out.
  if (state.removed_s != 0) {
    out += "Removed " + std::to_string(state.removed_s) + "\n";
  }
  if (state.first_sent_s != 0) {
    out += "FirstSent " + std::to_string(state.first_sent_s) + "\n";
  }
  return out;
}

LeagueState parse_state(std::string_view text) {
  LeagueState state;
  std::istringstream in{std::string(text)};
  // Empty text gives a fresh state, and a last line without a newline is still read.
  for (std::string line; std::getline(in, line);) {
    parse_line(line, state);
  }
  return state;
}

}  // namespace league
