// Packets: what a sound packet reads back as, and every way a packet is refused: not signed by the
// sender's key, a bit changed anywhere, cut short, too large, from a stranger, or signed but
// broken inside (order, ranges, counts).
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "door.h"
#include "league_run.h"
#include "packet_check.h"
#include "signing.h"

using namespace league;

namespace {

// Builds signed packets in memory and checks what check_packet makes of them. Keys come from a
// seed filled with one byte, so key_from(1) is the same key each time and key_from(2) a different
// one. Sound packets are made with the normal builders, while raw_scores signs whatever body it is
// given, which lets a test get past the signature and reach the checks on the contents. The last
// test leaves packets aside and covers key files on disk.
SecretKey key_from(unsigned char fill) {
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  seed.fill(fill);
  return SecretKey::from_seed(seed);
}

// The common starting point: tests change the kind or the week on a copy and leave the rest, so
// the read-back values such as sequence 5 hold for standings too.
PacketHeader scores_header() {
  return {PacketKind::Scores, {21, 1, 101}, {21, 1, 100}, {2024, 1, 7}, 5,
          1704888000,         "TTL",        "Second BBS"};
}

// The lookup answers with signer's public key whatever sender the header names, so passing another
// key than the one that signed stands for a forgery. The key text is a local that outlives the
// call, because the lookup hands out a pointer to it.
PacketCheck check(const std::string& packet, const SecretKey& signer, Standings* s = nullptr) {
  MemorySource source(packet);
  const std::string key = signer.public_key();
  return check_packet(
      source, packet.size(), [&](const PacketHeader&) { return &key; }, s);
}

// A signed scores packet whose body is exactly the given entries, in the given order.
std::string raw_scores(const std::vector<ScoreEntry>& entries, const SecretKey& key,
                       std::uint32_t count_field, const std::string& tail = "") {
  // Nothing is sorted or validated here, and count_field is written as given, so it may disagree
  // with the entries. Signing comes last so that the signature covers the count, the entries and
  // the tail.
  std::string packet;
  append_header(packet, scores_header());
  append_u32(packet, count_field);
  for (const ScoreEntry& e : entries) {
    append_score(packet, e.cents, e.name);
  }
  packet += tail;
  sign_packet(packet, key);
  return packet;
}

// In strict packet order. The three entries at 100000 show the tie rules: alice before bob
// regardless of case, then Bob before bob by exact spelling. Dave shows that a debt is allowed.
const std::vector<ScoreEntry> kEntries = {
    {500000, "Carol"}, {100000, "alice"}, {100000, "Bob"}, {100000, "bob"}, {-2500, "Dave"}};

}  // namespace

TEST(LeaguePacket, ScoresAndStandingsReadBack) {
  const SecretKey key = key_from(1);
  const std::string scores = scores_packet(scores_header(), kEntries, key);
  const PacketCheck c = check(scores, key);
  ASSERT_TRUE(c.is_sound) << c.reason;
  EXPECT_EQ(c.entries, 5u);
  EXPECT_EQ(c.header.league, "TTL");
  EXPECT_EQ(c.header.bbs_name, "Second BBS");
  EXPECT_EQ(c.header.sequence, 5u);
  EXPECT_EQ(format_week(c.header.week), "2024-01-07");
  EXPECT_EQ(c.header.from, (FtnAddress{21, 1, 101}));

  PacketHeader h = scores_header();
  h.kind = PacketKind::Standings;
  std::string standings;
  append_header(standings, h);
  // The totals may exceed the lists that follow: 12 players, but only two in the top list and two
  // of the board's own.
  append_u32(standings, 12);  // players
  append_u32(standings, 3);   // boards
  // Each list is preceded by its count, which must match the entries appended after it.
  append_u32(standings, 2);
  append_top(standings, {1, 900, {21, 1, 100}, "Hub", "Zed"});
  append_top(standings, {2, 800, {21, 1, 101}, "Second", "Amy"});
  append_u32(standings, 2);
  append_own(standings, 2, 800, "Amy");
  // Own ranks may have gaps, here 2 then 7, since players of other boards stand between.
  append_own(standings, 7, 100, "Bo");
  append_u32(standings, 2);  // members
  append_member(standings, {{21, 1, 100}, "Hub"});
  append_member(standings, {{21, 1, 101}, "Second"});
  sign_packet(standings, key);
  Standings s;
  const PacketCheck sc = check(standings, key, &s);
  ASSERT_TRUE(sc.is_sound) << sc.reason;
  EXPECT_EQ(s.players, 12u);
  ASSERT_EQ(s.top.size(), 2u);
  EXPECT_EQ(s.top[0].name, "Zed");
  ASSERT_EQ(s.own.size(), 2u);
  EXPECT_EQ(s.own[1].rank, 7u);
  EXPECT_EQ(s.sequence, 5u);
  ASSERT_EQ(s.members.size(), 2u);
  EXPECT_EQ(s.members[1].bbs_name, "Second");

  // A join request is signed by the key it carries; a removal notice has no body.
  h.kind = PacketKind::Join;
  const std::string join = signed_packet(h, key.public_key(), key);
  MemorySource source(join);
  // The lookup knows no key, yet the join is sound, because the check uses the key in the body.
  // For a scores packet the same answer means an unknown sender.
  const PacketCheck jc = check_packet(
      source, join.size(), [](const PacketHeader&) -> const std::string* { return nullptr; },
      nullptr);
  ASSERT_TRUE(jc.is_sound) << jc.reason;
  EXPECT_EQ(jc.join_key, key.public_key());
  h.kind = PacketKind::Removal;
  EXPECT_TRUE(check(signed_packet(h, "", key), key).is_sound);
  EXPECT_FALSE(check(signed_packet(h, "x", key), key).is_sound) << "a removal has no body";
}

TEST(LeaguePacket, ForgedDamagedShortLargeAndStrangersAreRefused) {
  const SecretKey key = key_from(1);
  const std::string packet = scores_packet(scores_header(), kEntries, key);
  EXPECT_EQ(check(packet, key_from(2)).reason, "bad signature") << "signed by another key";

  // One bit changed anywhere: in the header, the entries or the signature itself.
  for (std::size_t at = 0; at < packet.size(); at += 3) {
    std::string damaged = packet;
    damaged[at] = static_cast<char>(damaged[at] ^ (1 << (at % 8)));
    EXPECT_FALSE(check(damaged, key).is_sound) << "bit flipped at byte " << at;
  }
  // Cuts to nothing, to 20 bytes, and to 65 bytes and 1 byte short of the full length.
  for (std::size_t cut : {std::size_t{0}, std::size_t{20}, packet.size() - 65, packet.size() - 1}) {
    EXPECT_FALSE(check(packet.substr(0, cut), key).is_sound) << cut;
  }
  // The source is empty and only the stated size is too large, so the size must be refused before
  // any content is read.
  MemorySource nothing("");
  const std::string k = key.public_key();
  EXPECT_EQ(check_packet(
                nothing, kMaxPacketBytes + 1, [&](const PacketHeader&) { return &k; }, nullptr)
                .reason,
            "larger than 16 MiB");
  MemorySource source(packet);
  const PacketCheck stranger = check_packet(
      source, packet.size(), [](const PacketHeader&) { return nullptr; }, nullptr);
  EXPECT_EQ(stranger.reason, "unknown sender");
  // The header is still handed back with the refusal, so a caller can tell who claimed to send the
  // packet.
  EXPECT_TRUE(stranger.has_header);
  EXPECT_EQ(check(std::string(200, 'x'), key).reason, "not a league packet");
}

TEST(LeaguePacket, SignedButBrokenInsideIsMalformed) {
  const SecretKey key = key_from(1);
  struct Case {
    const char* what;
    std::string packet;
  };
  // Each packet is correctly signed and breaks one rule; what is the text its reason must contain.
  // The name with a zero byte is built with an explicit length of 3, as the literal alone would
  // end at "A".
  const Case cases[] = {
      {"out of order", raw_scores({{100, "Amy"}, {200, "Bob"}}, key, 2)},
      {"out of order", raw_scores({{100, "Amy"}, {100, "Amy"}}, key, 2)},  // a name twice
      {"out of range", raw_scores({{kMaxCents + 1, "Amy"}}, key, 1)},
      {"out of range", raw_scores({{100, std::string("A\0y", 3)}}, key, 1)},
      {"out of range", raw_scores({{100, "Amy"}}, key, kMaxEntries + 1)},
      {"out of range", raw_scores({{100, "Amy"}}, key, 1000)},  // more than the bytes hold
      {"bytes after", raw_scores({{100, "Amy"}}, key, 1, "junk")},
  };
  for (const Case& c : cases) {
    const PacketCheck result = check(c.packet, key);
    EXPECT_FALSE(result.is_sound);
    EXPECT_NE(result.reason.find(c.what), std::string::npos) << c.what << ": " << result.reason;
    // The prefix shows that the refusal came from the contents and not from the signature.
    EXPECT_EQ(result.reason.rfind("malformed: ", 0), 0u) << result.reason;
  }
  // A week that does not exist is out of range even when signed.
  PacketHeader h = scores_header();
  h.week = {2024, 1, 8};  // a Monday
  std::string packet;
  append_header(packet, h);
  // No entries, so the body gives no cause for refusal and only the week can.
  append_u32(packet, 0);
  sign_packet(packet, key);
  EXPECT_FALSE(check(packet, key).is_sound);
}

TEST(LeagueKeys, KeyFileIsPrivateAndNeverReplaced) {
  // libsodium must be initialised before its other functions are used; 0 and 1 both mean success
  // and -1 failure.
  ASSERT_GE(sodium_init(), 0);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "trott-league-keys";
  // The directory name is fixed, so leftovers of an earlier aborted run must go first, or creating
  // the key would be refused.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string error;
  const auto public_text = create_key_file(dir / "k", &error);
  ASSERT_TRUE(public_text) << error;
  // The public key has to be a single word, because it stands between spaces in a Node line of
  // league.cfg.
  EXPECT_EQ(public_text->find_first_of(" \t\n"), std::string::npos);
  // Exactly read and write for the owner: the mask compares all permission bits, so any access for
  // group or others fails.
  EXPECT_EQ(std::filesystem::status(dir / "k").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto before = std::filesystem::last_write_time(dir / "k");
  // A second creation must fail and leave the file alone, since a replaced key would no longer
  // match the public key already given out.
  EXPECT_FALSE(create_key_file(dir / "k", &error));
  EXPECT_EQ(std::filesystem::last_write_time(dir / "k"), before);
  const auto loaded = load_key_file(dir / "k", &error);
  ASSERT_TRUE(loaded);
  // The secret read back from disk must give the same public key that was reported at creation.
  EXPECT_EQ(public_key_text(loaded->public_key()), *public_text);
  // The public key is not in the file, and the secret is not the public text.
  const std::string file = door::read_plain_file((dir / "k").string(), 4096).value_or("");
  EXPECT_EQ(file.find(*public_text), std::string::npos);
  std::filesystem::remove_all(dir);
}
