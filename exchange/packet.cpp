// The packet layout in code: little-endian appenders for the writer, and PacketReader, which reads
// the same fields back from a bounded, buffered source and refuses anything out of range. Nothing
// read here is trusted until finish_and_verify() has checked the signature.
#include "packet.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "league_text.h"

namespace league {

namespace {

// Sends value out lowest byte first by shifting, so the bytes are the same whatever the host's own
// byte order: a 16-bit 1000 (0x03E8) becomes E8 03. take_le and load_le undo this, and all three
// must agree.
template <typename T>
void append_le(std::string& out, T value) {
  using U = std::make_unsigned_t<T>;
  const auto bits = static_cast<U>(value);
  char bytes[sizeof(T)];
  for (std::size_t k = 0; k < sizeof(T); ++k) {
    bytes[k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
  }
  out.append(bytes, sizeof bytes);
}

// The length byte and the text both follow n, so a long text is cut and the next field is still
// found: 40 bytes with most at 36 become a length of 36 and 36 bytes. most must not pass 255, the
// largest length one byte can hold.
void append_string(std::string& out, std::string_view text, std::size_t most) {
  const std::size_t n = std::min(text.size(), most);
  out.push_back(static_cast<char>(n));
  out.append(text.substr(0, n));
}

void append_address(std::string& out, const FtnAddress& a) {
  append_le(out, a.zone);
  append_le(out, a.net);
  append_le(out, a.node);
}

}  // namespace

// Returns -1 when a ranks ahead of b: 500 cents against 300 gives -1, so sorting on a result below
// 0 puts the richest first. Names only settle equal worths, and check_scores refuses a 0 as a
// repeat.
int compare_scores(std::int64_t cents_a, std::string_view name_a, std::int64_t cents_b,
                   std::string_view name_b) {
  if (cents_a != cents_b) {
    return cents_a > cents_b ? -1 : 1;
  }
  return compare_names(name_a, name_b);
}

// The order here is the layout read_header takes apart, so a field moved, added or resized must
// change there too. Nothing is checked on the way out: an empty league name or a zone of 0 is
// written and then refused by the receiver.
void append_header(std::string& out, const PacketHeader& h) {
  out.append(kPacketMagic, sizeof kPacketMagic);
  out.push_back(static_cast<char>(kPacketVersion));
  out.push_back(static_cast<char>(h.kind));
  append_address(out, h.from);
  append_address(out, h.to);
  append_le(out, static_cast<std::uint16_t>(h.week.year));
  out.push_back(static_cast<char>(h.week.month));
  out.push_back(static_cast<char>(h.week.day));
  append_le(out, h.sequence);
  append_le(out, h.created_s);
  append_string(out, h.league, kMaxLeagueName);
  append_string(out, h.bbs_name, kMaxBbsName);
}

void append_u32(std::string& out, std::uint32_t value) {
  append_le(out, value);
}

void append_score(std::string& out, std::int64_t cents, std::string_view name) {
  append_le(out, cents);
  append_string(out, name, kMaxNameBytes);
}

void append_top(std::string& out, const RankedPlayer& p) {
  append_le(out, p.rank);
  append_le(out, p.cents);
  append_address(out, p.board);
  append_string(out, p.bbs_name, kMaxBbsName);
  append_string(out, p.name, kMaxNameBytes);
}

void append_own(std::string& out, std::uint32_t rank, std::int64_t cents, std::string_view name) {
  append_le(out, rank);
  append_le(out, cents);
  append_string(out, name, kMaxNameBytes);
}

void append_member(std::string& out, const MemberBoard& m) {
  append_address(out, m.address);
  append_string(out, m.bbs_name, kMaxBbsName);
}

void append_bytes(std::string& out, std::string_view bytes) {
  out.append(bytes);
}

std::size_t MemorySource::read(std::uint8_t* out, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size());
  std::memcpy(out, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

// An interrupted call is tried again, since a signal does not mean the end of the file. Other
// errors return 0 as the end does, and PacketReader then reports a file that ends early.
std::size_t FdSource::read(std::uint8_t* out, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, out, size);
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      return 0;
    }
  }
}

// source is kept by reference and must outlive the reader. buffer_bytes must be at least the
// largest single field, because take() gathers a whole field in the buffer before copying it out.
PacketReader::PacketReader(ByteSource& source, std::uint64_t body_bytes, std::size_t buffer_bytes,
                           bool hashes)
    : source_(source), body_bytes_(body_bytes), buffer_(buffer_bytes, '\0'), hashes_(hashes) {
  if (hashes_) {
    crypto_sign_init(&hash_);
  }
}

void PacketReader::set_fault(std::string why) {
  // The first fault stays: a bad league name length is noted by take_string, and the broader
  // "damaged header" that read_header sets afterwards does not replace it.
  if (fault_.empty()) {
    fault_ = std::move(why);
  }
}

// Moves what is left in the buffer to its front and reads more body bytes behind it.
bool PacketReader::refill() {
  std::memmove(buffer_.data(), buffer_.data() + at_, held_ - at_);
  held_ -= at_;
  at_ = 0;
  // Reading stops at the body's end, so the signature behind it stays in the source for
  // finish_and_verify() and does not enter the hash.
  const std::uint64_t left = body_bytes_ - fetched_;
  const std::size_t room = std::min<std::uint64_t>(buffer_.size() - held_, left);
  if (room == 0) {
    return false;
  }
  auto* into = reinterpret_cast<std::uint8_t*>(buffer_.data()) + held_;
  const std::size_t n = source_.read(into, room);
  if (n == 0) {
    return false;
  }
  if (hashes_) {
    crypto_sign_update(&hash_, into, n);
  }
  fetched_ += n;
  held_ += n;
  return true;
}

bool PacketReader::take(void* out, std::size_t size) {
  if (!fault_.empty()) {
    return false;
  }
  // A source may return fewer bytes than asked, so one refill need not be enough. When refilling
  // fails, fetched_ tells a source that ran dry from a field that reaches past the body.
  while (held_ - at_ < size) {
    if (!refill()) {
      set_fault(fetched_ < body_bytes_ ? "the file ends early" : "a field runs past the end");
      return false;
    }
  }
  std::memcpy(out, buffer_.data() + at_, size);
  at_ += size;
  consumed_ += size;
  return true;
}

template <typename T>
bool PacketReader::take_le(T* out) {
  std::uint8_t bytes[sizeof(T)];
  if (!take(bytes, sizeof bytes)) {
    return false;
  }
  std::make_unsigned_t<T> value = 0;
  for (std::size_t k = sizeof(T); k-- > 0;) {
    value = static_cast<std::make_unsigned_t<T>>((value << 8) | bytes[k]);
  }
  *out = static_cast<T>(value);
  return true;
}

bool PacketReader::take_string(std::string* out, std::size_t least, std::size_t most,
                               const char* what) {
  std::uint8_t size = 0;
  if (!take_le(&size)) {
    return false;
  }
  if (size < least || size > most) {
    set_fault(std::string("out of range: ") + what + " length");
    return false;
  }
  out->resize(size);
  return take(out->data(), size);
}

namespace {

// Allows 0x21 to 0x7E, so spaces, control characters and bytes above ASCII fail whether char is
// signed or not. An empty name passes here; the least length of 1 in read_header refuses it.
bool is_league_token(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool in_money_range(std::int64_t cents) {
  return cents <= kMaxCents && cents >= -kMaxCents;
}

}  // namespace

bool PacketReader::read_header(PacketHeader* h) {
  char magic[sizeof kPacketMagic];
  std::uint8_t version = 0;
  std::uint8_t kind = 0;
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  if (!take(magic, sizeof magic) || std::memcmp(magic, kPacketMagic, sizeof magic) != 0) {
    set_fault("not a league packet");
    return false;
  }
  if (!take_le(&version) || version != kPacketVersion) {
    set_fault("unknown packet version");
    return false;
  }
  if (!take_le(&kind) || !take_le(&h->from.zone) || !take_le(&h->from.net) ||
      !take_le(&h->from.node) || !take_le(&h->to.zone) || !take_le(&h->to.net) ||
      !take_le(&h->to.node) || !take_le(&year) || !take_le(&month) || !take_le(&day) ||
      !take_le(&h->sequence) || !take_le(&h->created_s) ||
      !take_string(&h->league, 1, kMaxLeagueName, "league name") ||
      !take_string(&h->bbs_name, 0, kMaxBbsName, "BBS name")) {
    set_fault("damaged header");
    return false;
  }
  // The kind must be in range before the cast below, and the 4 must grow with PacketKind. A net or
  // node of 0 is accepted, a zone of 0 is not.
  if (kind < 1 || kind > 4 || h->from.zone == 0 || h->to.zone == 0 ||
      !is_valid_week(year, month, day) || !is_league_token(h->league)) {
    set_fault("out of range: header field");
    return false;
  }
  h->kind = static_cast<PacketKind>(kind);
  h->week = {year, month, day};
  return true;
}

bool PacketReader::read_u32(std::uint32_t* value) {
  return take_le(value);
}

bool PacketReader::read_count(std::uint32_t* count, std::size_t least_bytes_each) {
  if (!take_le(count)) {
    return false;
  }
  // Stops a loop over a count the body cannot hold: 10 entries of at least 10 bytes need 100, so
  // they are refused with 95 bytes left. consumed_ cannot pass body_bytes_, so the subtraction
  // does not wrap.
  if (*count > kMaxEntries ||
      static_cast<std::uint64_t>(*count) * least_bytes_each > body_bytes_ - consumed_) {
    set_fault("out of range: more entries than the packet holds");
    return false;
  }
  return true;
}

bool PacketReader::read_score(ScoreEntry* e) {
  // Nearly every entry lies whole in the buffer: read it in place, without a field at a time.
  const std::size_t ready = held_ - at_;
  const char* p = buffer_.data() + at_;
  // A size of 0 also stands for a length byte not yet in the buffer; both cases go to the slower
  // path, which refills or reports the fault. For "Bob" the quick path needs 9 + 3 = 12 bytes
  // ready.
  const std::size_t size = ready > 8 ? static_cast<std::uint8_t>(p[8]) : 0;
  if (fault_.empty() && size >= 1 && size <= kMaxNameBytes && ready >= 9 + size) {
    e->cents = load_le<std::int64_t>(p);
    e->name.assign(p + 9, size);
    // Both counters must move as take() moves them: at_ finds the next entry, while consumed_
    // feeds at_end() and the limit in read_count.
    at_ += 9 + size;
    consumed_ += 9 + size;
  } else if (!take_le(&e->cents) || !take_string(&e->name, 1, kMaxNameBytes, "player name")) {
    return false;
  }
  if (!in_money_range(e->cents) || e->name.find('\0') != std::string::npos) {
    set_fault("out of range: player entry");
    return false;
  }
  return true;
}

bool PacketReader::read_top(RankedPlayer* p) {
  if (!take_le(&p->rank) || !take_le(&p->cents) || !take_le(&p->board.zone) ||
      !take_le(&p->board.net) || !take_le(&p->board.node) ||
      !take_string(&p->bbs_name, 0, kMaxBbsName, "BBS name") ||
      !take_string(&p->name, 1, kMaxNameBytes, "player name")) {
    return false;
  }
  if (p->rank == 0 || !in_money_range(p->cents) || p->board.zone == 0) {
    set_fault("out of range: leading player");
    return false;
  }
  return true;
}

bool PacketReader::read_own(OwnRank* o) {
  if (!take_le(&o->rank) || !take_le(&o->cents) ||
      !take_string(&o->name, 1, kMaxNameBytes, "player name")) {
    return false;
  }
  if (o->rank == 0 || !in_money_range(o->cents)) {
    set_fault("out of range: ranked player");
    return false;
  }
  return true;
}

bool PacketReader::read_member(MemberBoard* m) {
  if (!take_le(&m->address.zone) || !take_le(&m->address.net) || !take_le(&m->address.node) ||
      !take_string(&m->bbs_name, 0, kMaxBbsName, "BBS name")) {
    return false;
  }
  if (m->address.zone == 0) {
    set_fault("out of range: member address");
    return false;
  }
  return true;
}

bool PacketReader::read_bytes(std::string* out, std::size_t size) {
  out->resize(size);
  return take(out->data(), size);
}

// Works after a fault too, since refill() does not look at fault_ as take() does. It uses up the
// hash state and leaves consumed_ alone, so call it once, after the last read and after asking
// at_end().
bool PacketReader::finish_and_verify(const std::string& public_key) {
  if (!hashes_ || public_key.size() != crypto_sign_PUBLICKEYBYTES) {
    return false;
  }
  // Whatever the parse left unread still counts towards the signature.
  at_ = held_ = 0;
  while (fetched_ < body_bytes_) {
    if (!refill()) {
      set_fault("the file ends early");
      return false;
    }
    // These bytes are hashed already and can go. Left in place they would fill the buffer, and
    // refill() would find no room and fail.
    at_ = held_ = 0;
  }
  std::uint8_t signature[kSignatureBytes];
  std::size_t got = 0;
  while (got < sizeof signature) {
    const std::size_t n = source_.read(signature + got, sizeof signature - got);
    if (n == 0) {
      return false;
    }
    got += n;
  }
  const auto* key = reinterpret_cast<const unsigned char*>(public_key.data());
  return crypto_sign_final_verify(&hash_, signature, key) == 0;
}

}  // namespace league
