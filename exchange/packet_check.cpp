// check_packet: the reader's rules for each kind of body. Scores must be strictly in standings
// order (so no name comes twice); standings must number their leaders 1, 2, 3 ... and their own
// players in rising order, within the league's player count, and end with the member list; a
// removal notice has no body; a join request holds the public key that signed it.
#include "packet_check.h"

namespace league {

namespace {

constexpr std::size_t kReadBuffer = 256 * 1024;
// The least size of an entry: 8 bytes of cents, a length byte and a one-letter name make 10.
// read_count uses it to refuse impossible counts, so it must not exceed the smallest entry the
// append functions write.
constexpr std::size_t kLeastScoreBytes = 8 + 1 + 1;
// The board's name may be empty, so it counts only its length byte; the player's name counts two.
constexpr std::size_t kLeastTopBytes = 4 + 8 + 6 + 1 + 1 + 1;
constexpr std::size_t kLeastOwnBytes = 4 + 8 + 1 + 1;
constexpr std::size_t kLeastMemberBytes = 6 + 1;

void check_scores(PacketReader& r, PacketCheck& out) {
  if (!r.read_count(&out.entries, kLeastScoreBytes)) {
    return;
  }
  ScoreEntry previous;
  ScoreEntry entry;
  for (std::uint32_t k = 0; k < out.entries; ++k) {
    if (!r.read_score(&entry)) {
      return;
    }
    // A 0 is refused along with a 1, so an entry repeated whole fails. Comparing neighbours is
    // enough to prove the order of the full list.
    if (k > 0 && compare_scores(previous.cents, previous.name, entry.cents, entry.name) >= 0) {
      r.set_fault("out of order: entry " + std::to_string(k + 1));
      return;
    }
    std::swap(previous, entry);
  }
}

bool check_leaders(PacketReader& r, Standings& s) {
  std::uint32_t count = 0;
  if (!r.read_count(&count, kLeastTopBytes)) {
    return false;
  }
  if (count > kTopCount || count > s.players) {
    r.set_fault("out of range: too many leaders");
    return false;
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    RankedPlayer p;
    if (!r.read_top(&p)) {
      return false;
    }
    // The rank must be the position: 1, 2, 4 fails at the third leader. Equal worths pass, as only
    // a rise in cents is refused.
    if (p.rank != k + 1 || (k > 0 && p.cents > s.top.back().cents)) {
      r.set_fault("out of order: leader " + std::to_string(k + 1));
      return false;
    }
    s.top.push_back(std::move(p));
  }
  return true;
}

void check_own(PacketReader& r, Standings& s, PacketCheck& out) {
  if (!r.read_count(&out.entries, kLeastOwnBytes)) {
    return;
  }
  if (out.entries > s.players) {
    r.set_fault("out of range: more ranked players than the league has");
    return;
  }
  for (std::uint32_t k = 0; k < out.entries; ++k) {
    OwnRank o;
    if (!r.read_own(&o)) {
      return;
    }
    // These are one node's players, so ranks may skip: 2, 5, 9 in a league of 10 passes, while 5,
    // 5 or a rank of 11 fails.
    if (o.rank > s.players ||
        (k > 0 && (o.rank <= s.own.back().rank || o.cents > s.own.back().cents))) {
      r.set_fault("out of order: ranked player " + std::to_string(k + 1));
      return;
    }
    s.own.push_back(std::move(o));
  }
}

void check_members(PacketReader& r, Standings& s) {
  std::uint32_t count = 0;
  if (!r.read_count(&count, kLeastMemberBytes)) {
    return;
  }
  for (std::uint32_t k = 0; k < count && s.members.size() < kMaxMembers; ++k) {
    MemberBoard m;
    if (!r.read_member(&m)) {
      return;
    }
    s.members.push_back(std::move(m));
  }
}

void check_standings(PacketReader& r, PacketCheck& out, Standings& s) {
  if (!r.read_u32(&s.players) || !r.read_u32(&s.boards)) {
    return;
  }
  // 12 players on 13 boards fail, and so do 12 players on none; 0 and 0 is an empty league and
  // passes.
  if (s.boards > s.players || (s.players > 0 && s.boards == 0)) {
    r.set_fault("out of range: board count");
    return;
  }
  if (check_leaders(r, s)) {
    check_own(r, s, out);
  }
  if (r.fault().empty()) {
    check_members(r, s);
  }
}

void check_body(PacketReader& r, PacketCheck& out, Standings& s) {
  switch (out.header.kind) {
    case PacketKind::Scores:
      check_scores(r, out);
      break;
    case PacketKind::Standings:
      check_standings(r, out, s);
      break;
    // Reading nothing is enough: check_packet then refuses a body that goes on past the header.
    case PacketKind::Removal:
      break;
    case PacketKind::Join:
      r.read_bytes(&out.join_key, kPublicKeyBytes);
      break;
  }
}

}  // namespace

PacketCheck check_packet(ByteSource& source, std::uint64_t size, const KeyLookup& key_for,
                         Standings* standings) {
  PacketCheck out;
  if (size > kMaxPacketBytes) {
    out.reason = "larger than 16 MiB";
    return out;
  }
  // Leaves at least one byte of body and keeps the subtraction below from wrapping round.
  if (size <= kSignatureBytes) {
    out.reason = "too short to be a league packet";
    return out;
  }
  PacketReader r(source, size - kSignatureBytes, kReadBuffer, true);
  if (!r.read_header(&out.header)) {
    out.reason = r.fault();
    return out;
  }
  out.has_header = true;
  const bool is_join = out.header.kind == PacketKind::Join;
  // For a join request this points at a string that is still empty; check_body fills it before the
  // key is used. A key from key_for must stay valid until the signature is checked.
  const std::string* key = is_join ? &out.join_key : key_for(out.header);
  if (key == nullptr) {
    out.reason = "unknown sender";
    return out;
  }
  Standings local;
  // The lists are appended to while the signature is still unchecked, so the caller should pass
  // them empty and use them only when is_sound is true.
  Standings& s = standings != nullptr ? *standings : local;
  check_body(r, out, s);
  if (r.fault().empty() && !r.at_end()) {
    r.set_fault("bytes after the last entry");
  }
  const std::string fault = r.fault();
  // A join request too short to hold its key cannot be checked against it.
  const bool has_key = !is_join || out.join_key.size() == kPublicKeyBytes;
  // A bad signature outranks a fault found in the body, so a packet that fails both is reported as
  // "bad signature".
  if (has_key && !r.finish_and_verify(*key)) {
    out.reason = "bad signature";
  } else if (!fault.empty() || !has_key) {
    out.reason = "malformed: " + fault;
  } else {
    out.is_sound = true;
    s.league = out.header.league;
    s.week = out.header.week;
    s.sequence = out.header.sequence;
    s.updated_s = out.header.created_s;
  }
  return out;
}

}  // namespace league
