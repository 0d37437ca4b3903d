// The packets that boards exchange, version 2: a scores packet (node to hub: this board's players
// and their net worths for one week, best first), a standings packet (hub to node: the league's top
// ten, the ranks of that node's players and the league's member list), a removal notice (hub to a
// node it no longer lists) and a join request (a new node to the hub, carrying its public key).
// Every number is little-endian; strings carry a one-byte length. The last 64 bytes are an
// Ed25519ph signature of everything before them. This file holds the layout: the writer's appenders
// and the reader that takes a packet apart field by field.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "ftn_address.h"
#include "league_config.h"
#include "league_dat.h"
#include "league_week.h"

namespace league {

// The little-endian number of type T stored at p, as packets hold their numbers.
template <typename T>
T load_le(const char* p) {
  std::make_unsigned_t<T> value = 0;
  for (std::size_t k = sizeof(T); k-- > 0;) {
    value = static_cast<std::make_unsigned_t<T>>((value << 8) | static_cast<std::uint8_t>(p[k]));
  }
  return static_cast<T>(value);
}

inline constexpr char kPacketMagic[8] = {'T', 'T', 'L', 'E', 'A', 'G', 'U', 'E'};
inline constexpr std::uint8_t kPacketVersion = 2;
inline constexpr std::uint64_t kMaxPacketBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kMaxNameBytes = 36;  // a player's name, as player.dat holds it
// Players in one packet: a board with more sends its best this many.
inline constexpr std::uint32_t kMaxEntries = 100'000;
// Net worths beyond ten trillion dollars are out of range: the game cannot reach them.
inline constexpr std::int64_t kMaxCents = 1'000'000'000'000'000;

enum class PacketKind : std::uint8_t { Scores = 1, Standings = 2, Removal = 3, Join = 4 };

struct PacketHeader {
  PacketKind kind = PacketKind::Scores;
  FtnAddress from;
  FtnAddress to;
  LeagueWeek week;             // the week's Sunday, as the sender's clock has it
  std::uint64_t sequence = 0;  // per sender, rising with every packet it sends
  std::int64_t created_s = 0;  // when it was built, by the sender's clock
  std::string league;
  std::string bbs_name;  // the sender's
};

// One player of a scores packet.
struct ScoreEntry {
  std::int64_t cents = 0;
  std::string name;
};

// Scores order: net worth from highest, then name (case ignored, then bytes). -1, 0 or 1.
int compare_scores(std::int64_t cents_a, std::string_view name_a, std::int64_t cents_b,
                   std::string_view name_b);

// --- Writing: each appends its field group to out.
void append_header(std::string& out, const PacketHeader& header);
void append_u32(std::string& out, std::uint32_t value);
void append_score(std::string& out, std::int64_t cents, std::string_view name);
void append_top(std::string& out, const RankedPlayer& player);
void append_own(std::string& out, std::uint32_t rank, std::int64_t cents, std::string_view name);
void append_member(std::string& out, const MemberBoard& member);
void append_bytes(std::string& out, std::string_view bytes);  // raw, no length

// --- Reading. A source of bytes in order; read returns 0 at the end or on an error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(std::uint8_t* out, std::size_t size) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(std::uint8_t* out, std::size_t size) override;

 private:
  std::string_view bytes_;
};

// Reads an open descriptor from its current position; does not own it.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(std::uint8_t* out, std::size_t size) override;

 private:
  int fd_;
};

// Takes a packet's body apart: exactly body_bytes bytes of source, buffered, each field checked
// for range as it is read. With hashing on, every body byte also goes into the Ed25519ph state, so
// verify() can check the signature that follows the body. A failed read sets fault() and every
// later read fails too.
class PacketReader {
 public:
  PacketReader(ByteSource& source, std::uint64_t body_bytes, std::size_t buffer_bytes, bool hashes);
  bool read_header(PacketHeader* header);
  bool read_count(std::uint32_t* count, std::size_t least_bytes_each);  // an entry count that fits
  bool read_score(ScoreEntry* entry);
  bool read_top(RankedPlayer* player);
  bool read_own(OwnRank* own);
  bool read_member(MemberBoard* member);
  bool read_bytes(std::string* out, std::size_t size);  // exactly size raw bytes
  bool read_u32(std::uint32_t* value);
  bool at_end() const { return consumed_ == body_bytes_; }
  std::uint64_t consumed() const { return consumed_; }  // body bytes read so far
  // Hashes the rest of the body unread, reads the signature and checks it against public_key.
  bool finish_and_verify(const std::string& public_key);
  const std::string& fault() const { return fault_; }
  void set_fault(std::string why);

 private:
  bool take(void* out, std::size_t size);
  bool take_string(std::string* out, std::size_t least, std::size_t most, const char* what);
  template <typename T>
  bool take_le(T* out);
  bool refill();

  ByteSource& source_;
  std::uint64_t body_bytes_;
  std::uint64_t consumed_ = 0;  // body bytes handed out
  std::uint64_t fetched_ = 0;   // body bytes read from the source
  std::string buffer_;
  std::size_t at_ = 0;    // next unread byte of buffer_
  std::size_t held_ = 0;  // valid bytes of buffer_
  bool hashes_;
  crypto_sign_state hash_;
  std::string fault_;
};

}  // namespace league
